#include "settings/AppSettings.h"

#include "platform/AppNotifications.h"
#include "platform/Bookmark.h"
#include "platform/EventBus.h"
#include "platform/JsonCodec.h"
#include "platform/LoginItem.h"
#include "platform/SecretStore.h"
#include "platform/TaskbarPolicy.h"
#include "platform/UserDefaults.h"
#include "settings/InputMonitoring.h"
#include "settings/PasswordGenerator.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

AppSettings* g_shared = nullptr;

const QString kShowAllKey = QStringLiteral("customShowAllCombo");
const QString kNewShelfKey = QStringLiteral("customNewShelfCombo");
const QString kTuckLeftKey = QStringLiteral("customTuckLeftCombo");
const QString kTuckRightKey = QStringLiteral("customTuckRightCombo");
const QString kGlobalCombosKey = QStringLiteral("customGlobalCombos_json");
const QString kShelfCombosKey = QStringLiteral("customShelfCombos_json");
const QString kShelfHotkeysKey = QStringLiteral("shelfHotkeys_json");
const QString kColorsKey = QStringLiteral("savedCustomColors_json");
const QString kScreenshotFolderKey = QStringLiteral("screenshotFolderBookmark");
const QString kConvFolderKey = QStringLiteral("convDefaultOutputFolder");
const QString kConvFolderBookmarkKey = QStringLiteral("convDefaultOutputFolderBookmark");
const QString kLegacyPasswordKey = QStringLiteral("archivePassword");

std::optional<KeyCombo> legacyGlobalCombo(GlobalShortcut shortcut) {
    switch (shortcut) {
    case GlobalShortcut::optionSpace:
        return KeyCombo{49, KeyCombo::optionFlag};
    case GlobalShortcut::optionD:
        return KeyCombo{2, KeyCombo::optionFlag};
    case GlobalShortcut::ctrlOptionD:
        return KeyCombo{2, KeyCombo::controlFlag | KeyCombo::optionFlag};
    case GlobalShortcut::none:
        break;
    }
    return std::nullopt;
}

std::optional<KeyCombo> legacyShelfCombo(const QString& slotName) {
    // The digit keys 1 … 9 of the main row.
    static constexpr std::array<quint32, 9> digitKeys{18, 19, 20, 21, 23, 22, 26, 28, 25};
    const auto slot = enumFromRaw<ShelfHotkeySlot>(slotName);
    if (!slot || *slot == ShelfHotkeySlot::none)
        return std::nullopt;
    return KeyCombo{digitKeys[std::size_t(*slot) - std::size_t(ShelfHotkeySlot::ctrl1)],
                    KeyCombo::controlFlag};
}

std::optional<QJsonDocument> decodeJson(const std::optional<QByteArray>& data) {
    if (!data)
        return std::nullopt;
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// The record behind "customGlobalCombos_json": a member that is present must be a valid combination.
struct StoredCustomGlobalCombos {
    std::optional<KeyCombo> showAll, newShelf, tuckLeft, tuckRight;

    static std::optional<StoredCustomGlobalCombos> fromJson(const QJsonDocument& document) {
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        StoredCustomGlobalCombos record;
        const std::pair<const char*, std::optional<KeyCombo>*> members[] = {
            {"showAll", &record.showAll},
            {"newShelf", &record.newShelf},
            {"tuckLeft", &record.tuckLeft},
            {"tuckRight", &record.tuckRight},
        };
        for (const auto& [name, field] : members) {
            const QJsonValue value = object.value(QLatin1String(name));
            if (value.isUndefined())
                continue;
            auto combo = KeyCombo::fromJson(value);
            if (!combo)
                return std::nullopt;
            *field = combo;
        }
        return record;
    }

    QByteArray toJsonData() const {
        QJsonObject object;
        if (showAll)
            object.insert(QStringLiteral("showAll"), showAll->toJson());
        if (newShelf)
            object.insert(QStringLiteral("newShelf"), newShelf->toJson());
        if (tuckLeft)
            object.insert(QStringLiteral("tuckLeft"), tuckLeft->toJson());
        if (tuckRight)
            object.insert(QStringLiteral("tuckRight"), tuckRight->toJson());
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
};

} // namespace

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    load();
}

AppSettings& AppSettings::shared() {
    if (g_shared)
        return *g_shared;
    // Never destroyed: it lives as long as the process.
    static AppSettings* settings = new AppSettings(UserDefaults::standard());
    return *settings;
}

void AppSettings::setShared(AppSettings* settings) {
    g_shared = settings;
}

QString AppSettings::archivePasswordService() {
    return QStringLiteral("Brimvale");
}

QString AppSettings::archivePasswordAccount() {
    return QStringLiteral("archivePassword");
}

QString AppSettings::shelfKey(const QUuid& id) {
    return JsonCodec::uuidString(id);
}

// ---- Reading rules ----

bool AppSettings::readStoredBool(const QString& key, bool fallback) const {
    const QVariant value = m_defaults.object(key);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        if (value.toLongLong() == 0 || value.toLongLong() == 1)
            return value.toLongLong() == 1;
        return fallback;
    case QMetaType::Double:
        if (value.toDouble() == 0.0 || value.toDouble() == 1.0)
            return value.toDouble() == 1.0;
        return fallback;
    default:
        return fallback;
    }
}

std::optional<qint64> AppSettings::readWholeNumber(const QString& key) const {
    const QVariant value = m_defaults.object(key);
    if (value.metaType().id() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.metaType().id() == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<QUuid> AppSettings::readUuid(const QString& key) const {
    const std::optional<QString> text = m_defaults.string(key);
    if (!text)
        return std::nullopt;
    return JsonCodec::parseUuid(*text);
}

QUrl AppSettings::readBookmarkedFolder(const QString& bookmarkKey) const {
    const std::optional<QByteArray> data = m_defaults.data(bookmarkKey);
    if (!data)
        return {};
    const auto resolved = Bookmark::resolve(*data);
    return resolved ? QUrl::fromLocalFile(resolved->path) : QUrl();
}

template <typename E> E AppSettings::readEnum(const QString& key, E fallback) const {
    const std::optional<QString> raw = m_defaults.string(key);
    if (!raw)
        return fallback;
    return enumFromRaw<E>(*raw).value_or(fallback);
}

void AppSettings::writeBool(const QString& key, bool value) {
    m_defaults.setBool(key, value);
}

void AppSettings::writeInteger(const QString& key, qint64 value) {
    m_defaults.setInteger(key, value);
}

void AppSettings::writeString(const QString& key, const QString& value) {
    m_defaults.setString(key, value);
}

template <typename E> void AppSettings::writeRaw(const QString& key, E value) {
    m_defaults.setString(key, rawValue(value));
}

void AppSettings::writeUuid(const QString& key, const std::optional<QUuid>& value) {
    m_defaults.setString(key, value ? shelfKey(*value) : QString());
}

// ---- Loading ----

void AppSettings::load() {
    m_initialized = false;

    m_dragMode = readEnum(QStringLiteral("dragMode"), DragMode::copy);
    m_closeWhenEmpty = m_defaults.boolean(QStringLiteral("closeWhenEmpty"));
    m_maxFilesPerShelf = m_defaults.integer(QStringLiteral("maxFilesPerShelf"));
    m_theme = readEnum(QStringLiteral("theme"), AppTheme::system);
    m_shelfLayout = readEnum(QStringLiteral("shelfLayout"), ShelfLayout::list);
    m_shelfSize = readEnum(QStringLiteral("shelfSize"), ShelfSize::compact);
    m_screenshotEnabled = readStoredBool(QStringLiteral("screenshotEnabled"), false);
    m_screenshotUseTempShelf = readStoredBool(QStringLiteral("screenshotUseTempShelf"), true);
    m_shelfHotkeysEnabled = readStoredBool(QStringLiteral("shelfHotkeysEnabled"), false);
    if (auto doc = decodeJson(m_defaults.data(kShelfHotkeysKey)); doc && doc->isObject()) {
        const QJsonObject object = doc->object();
        const bool allText =
            std::all_of(object.begin(), object.end(), [](const QJsonValue& v) { return v.isString(); });
        if (allText) {
            for (auto it = object.begin(); it != object.end(); ++it)
                m_shelfHotkeys.insert(it.key(), it.value().toString());
        }
    }
    m_screenshotShelfID = readUuid(QStringLiteral("screenshotShelfID"));
    m_screenshotFolder = readBookmarkedFolder(kScreenshotFolderKey);
    m_globalShortcut = readEnum(QStringLiteral("globalShortcut"), GlobalShortcut::none);
    m_newShelfShortcut = readEnum(QStringLiteral("newShelfShortcut"), GlobalShortcut::none);

    m_inputMonitoringGranted = InputMonitoring::preflight();

    m_showInDock = readStoredBool(QStringLiteral("showInDock"), false);
    m_automaticUpdateChecks = readStoredBool(QStringLiteral("automaticUpdateChecks"), true);
    m_useNightlyChannel = readStoredBool(QStringLiteral("useNightlyChannel"), false);
    m_showZipFeature = readStoredBool(QStringLiteral("showZipFeature"), true);
    m_showBatchRenameFeature = readStoredBool(QStringLiteral("showBatchRenameFeature"), true);
    m_showSendToShelfFeature = readStoredBool(QStringLiteral("showSendToShelfFeature"), true);
    m_showFlattenFeature = readStoredBool(QStringLiteral("showFlattenFeature"), true);
    m_showConvertFeature = readStoredBool(QStringLiteral("showConvertFeature"), true);
    m_clearShelfAfterConversion = readStoredBool(QStringLiteral("clearShelfAfterConversion"), false);
    m_createConvertedShelf = readStoredBool(QStringLiteral("createConvertedShelf"), true);

    // Conversion defaults. The folder: the bookmark when there is one (even one that no longer
    // resolves), else the plain path.
    if (m_defaults.data(kConvFolderBookmarkKey)) {
        m_convDefaultOutputFolder = readBookmarkedFolder(kConvFolderBookmarkKey);
    } else {
        const QString path = m_defaults.string(kConvFolderKey).value_or(QString());
        m_convDefaultOutputFolder = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    }
    m_convDefaultOutputMode =
        readEnum(QStringLiteral("convDefaultOutputMode"), ConversionOutputMode::flatFolder);
    m_convDefaultVideoFormat = readEnum(QStringLiteral("convDefaultVideoFormat"), VideoOutputFormat::prores);
    m_convDefaultProResProfile = readEnum(QStringLiteral("convDefaultProResProfile"), ProResProfile::p422hq);
    m_convDefaultVideoCRF = readEnum(QStringLiteral("convDefaultVideoCRF"), VideoQualityCRF::high);
    m_convDefaultAudioFormat = readEnum(QStringLiteral("convDefaultAudioFormat"), AudioOutputFormat::wav);
    m_convDefaultSampleRate = readEnum(QStringLiteral("convDefaultSampleRate"), AudioSampleRate::original);
    m_convDefaultChannels = readEnum(QStringLiteral("convDefaultChannels"), AudioChannels::original);
    m_convDefaultVideoChannels =
        readEnum(QStringLiteral("convDefaultVideoChannels"), AudioChannels::original);
    m_convDefaultFrameRate = readEnum(QStringLiteral("convDefaultFrameRate"), VideoFrameRate::original);
    m_convDefaultBurnSubtitles = readStoredBool(QStringLiteral("convDefaultBurnSubtitles"), true);
    {
        const auto stored = m_defaults.string(QStringLiteral("convDefaultImageFormat"));
        m_convDefaultImageFormat = stored ? enumFromRaw<ImageOutputFormat>(*stored) : std::nullopt;
    }
    m_convDefaultImageQuality =
        std::clamp<qint64>(readWholeNumber(QStringLiteral("convDefaultImageQuality")).value_or(90), 0, 100);
    {
        const auto stored = m_defaults.string(QStringLiteral("convDefaultImageDimensions"));
        m_convDefaultImageDimensions = (stored ? imageDimensionsFromStoredValue(*stored) : std::nullopt)
                                           .value_or(ImageDimensionsPreset::original);
    }
    m_convDefaultPreserveImageMetadata =
        readStoredBool(QStringLiteral("convDefaultPreserveImageMetadata"), true);
    m_convDefaultRemoveImageBackground =
        readStoredBool(QStringLiteral("convDefaultRemoveImageBackground"), false);

    // Flatten defaults.
    {
        const QString path =
            m_defaults.string(QStringLiteral("flattenDefaultDestination")).value_or(QString());
        m_flattenDefaultDestination = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    }
    m_flattenDuplicateMode =
        readEnum(QStringLiteral("flattenDuplicateMode"), FlattenDuplicateMode::keepForReview);
    m_flattenOperation = readEnum(QStringLiteral("flattenOperation"), FlattenOperation::copy);

    m_sendToFinderEnabled = readStoredBool(QStringLiteral("sendToFinderEnabled"), true);
    m_defaultShelfID = readUuid(QStringLiteral("defaultShelfID"));
    m_hotkeyPinEnabled = readStoredBool(QStringLiteral("hotkeyPinEnabled"), true);
    m_hotkeyHoldUntilHotkey = readStoredBool(QStringLiteral("hotkeyHoldUntilHotkey"), false);

    // Archive settings.
    m_archiveFormat = readEnum(QStringLiteral("archiveFormat"), ArchiveFormat::zip);
    m_compressionLevel = readEnum(QStringLiteral("compressionLevel"), CompressionLevel::normal);
    m_archivePasswordEnabled = readStoredBool(QStringLiteral("archivePasswordEnabled"), false);

    loadGlobalCombos();
    if (auto doc = decodeJson(m_defaults.data(kShelfCombosKey)); doc && doc->isObject()) {
        QMap<QString, KeyCombo> map;
        bool whole = true;
        const QJsonObject object = doc->object();
        for (auto it = object.begin(); it != object.end() && whole; ++it) {
            const auto combo = KeyCombo::fromJson(it.value());
            whole = combo.has_value();
            if (combo)
                map.insert(it.key(), *combo);
        }
        if (whole)
            m_customShelfCombos = map;
    }

    // Password generator.
    {
        const qint64 length = m_defaults.integer(QStringLiteral("pwGenLength"));
        m_pwGenLength = length > 0 ? length : 16;
    }
    m_pwGenUppercase = readStoredBool(QStringLiteral("pwGenUppercase"), true);
    m_pwGenLowercase = readStoredBool(QStringLiteral("pwGenLowercase"), true);
    m_pwGenNumbers = readStoredBool(QStringLiteral("pwGenNumbers"), true);
    m_pwGenSymbols = readStoredBool(QStringLiteral("pwGenSymbols"), false);
    m_pwGenSymbolSet =
        m_defaults.string(QStringLiteral("pwGenSymbolSet")).value_or(QStringLiteral("!@#$%^&*"));
    m_pwGenExcludeChars = m_defaults.string(QStringLiteral("pwGenExcludeChars")).value_or(QString());
    m_pwGenMinUppercase = readWholeNumber(QStringLiteral("pwGenMinUppercase")).value_or(1);
    m_pwGenMinLowercase = readWholeNumber(QStringLiteral("pwGenMinLowercase")).value_or(1);
    m_pwGenMinNumbers = readWholeNumber(QStringLiteral("pwGenMinNumbers")).value_or(1);
    m_pwGenMinSymbols = readWholeNumber(QStringLiteral("pwGenMinSymbols")).value_or(0);
    if (auto doc = decodeJson(m_defaults.data(kColorsKey)); doc && doc->isArray()) {
        QList<QList<double>> colors;
        bool whole = true;
        for (const QJsonValue& entry : doc->array()) {
            if (!entry.isArray()) {
                whole = false;
                break;
            }
            QList<double> components;
            for (const QJsonValue& c : entry.toArray()) {
                whole = whole && c.isDouble();
                components.append(c.toDouble());
            }
            colors.append(components);
        }
        if (whole)
            m_savedCustomColors = colors;
    }

    m_launchAtLogin = LoginItem::forThisProgram().isEnabled();

    migrateLegacyShortcuts();
    m_initialized = true;
}

void AppSettings::loadGlobalCombos() {
    if (auto doc = decodeJson(m_defaults.data(kGlobalCombosKey))) {
        if (auto record = StoredCustomGlobalCombos::fromJson(*doc)) {
            m_customShowAllCombo = record->showAll;
            m_customNewShelfCombo = record->newShelf;
            m_customTuckLeftCombo = record->tuckLeft;
            m_customTuckRightCombo = record->tuckRight;
            return;
        }
    }
    auto older = [this](const QString& key) -> std::optional<KeyCombo> {
        const auto data = m_defaults.data(key);
        return data ? KeyCombo::fromJsonData(*data) : std::nullopt;
    };
    m_customShowAllCombo = older(kShowAllKey);
    m_customNewShelfCombo = older(kNewShelfKey);
    m_customTuckLeftCombo = older(kTuckLeftKey);
    m_customTuckRightCombo = older(kTuckRightKey);
}

ImageOutputFormat AppSettings::convDefaultImageFormat() const {
    if (!m_convDefaultImageFormat) {
        const QList<ImageOutputFormat> available = availableImageFormats();
        m_convDefaultImageFormat = available.isEmpty() ? ImageOutputFormat::png : available.first();
    }
    return *m_convDefaultImageFormat;
}

const QString& AppSettings::archivePassword() const {
    if (!m_archivePasswordLoaded)
        loadArchivePassword();
    return m_archivePassword;
}

void AppSettings::loadArchivePassword() const {
    m_archivePasswordLoaded = true;
    if (const auto secret = SecretStore::shared().read(archivePasswordService(), archivePasswordAccount()))
        m_archivePassword = *secret;
    else
        m_archivePassword = m_defaults.string(kLegacyPasswordKey).value_or(QString());
}

void AppSettings::migrateArchivePassword() {
    const std::optional<QString> older = m_defaults.string(kLegacyPasswordKey);
    if (!older)
        return;
    SecretStore& store = SecretStore::shared();
    // Without a keychain that keeps it, the older copy is the only one that survives this session.
    if (!store.isPersistent())
        return;
    const bool kept = store.read(archivePasswordService(), archivePasswordAccount()).has_value() ||
                      store.writePersistently(archivePasswordService(), archivePasswordAccount(), *older);
    if (kept)
        m_defaults.remove(kLegacyPasswordKey);
}

// ---- Setters ----

// Setters whose only side effect is writing the value under the setting's own name.
#define BRIMVALE_STORED_SETTING(Type, name, Name, write)                                                     \
    void AppSettings::set##Name(Type value) {                                                                \
        m_##name = value;                                                                                    \
        Q_EMIT name##Changed();                                                                              \
        write(QStringLiteral(#name), value);                                                                 \
    }

BRIMVALE_STORED_SETTING(DragMode, dragMode, DragMode, writeRaw)
BRIMVALE_STORED_SETTING(bool, closeWhenEmpty, CloseWhenEmpty, writeBool)
BRIMVALE_STORED_SETTING(qint64, maxFilesPerShelf, MaxFilesPerShelf, writeInteger)
BRIMVALE_STORED_SETTING(AppTheme, theme, Theme, writeRaw)
BRIMVALE_STORED_SETTING(ShelfLayout, shelfLayout, ShelfLayout, writeRaw)
BRIMVALE_STORED_SETTING(const std::optional<QUuid>&, screenshotShelfID, ScreenshotShelfID, writeUuid)
BRIMVALE_STORED_SETTING(bool, screenshotUseTempShelf, ScreenshotUseTempShelf, writeBool)
BRIMVALE_STORED_SETTING(bool, shelfHotkeysEnabled, ShelfHotkeysEnabled, writeBool)
BRIMVALE_STORED_SETTING(GlobalShortcut, globalShortcut, GlobalShortcut, writeRaw)
BRIMVALE_STORED_SETTING(GlobalShortcut, newShelfShortcut, NewShelfShortcut, writeRaw)
BRIMVALE_STORED_SETTING(bool, automaticUpdateChecks, AutomaticUpdateChecks, writeBool)
BRIMVALE_STORED_SETTING(bool, hotkeyPinEnabled, HotkeyPinEnabled, writeBool)
BRIMVALE_STORED_SETTING(bool, hotkeyHoldUntilHotkey, HotkeyHoldUntilHotkey, writeBool)
BRIMVALE_STORED_SETTING(bool, sendToFinderEnabled, SendToFinderEnabled, writeBool)
BRIMVALE_STORED_SETTING(const std::optional<QUuid>&, defaultShelfID, DefaultShelfID, writeUuid)
BRIMVALE_STORED_SETTING(bool, showZipFeature, ShowZipFeature, writeBool)
BRIMVALE_STORED_SETTING(bool, showBatchRenameFeature, ShowBatchRenameFeature, writeBool)
BRIMVALE_STORED_SETTING(bool, showSendToShelfFeature, ShowSendToShelfFeature, writeBool)
BRIMVALE_STORED_SETTING(bool, showFlattenFeature, ShowFlattenFeature, writeBool)
BRIMVALE_STORED_SETTING(bool, showConvertFeature, ShowConvertFeature, writeBool)
BRIMVALE_STORED_SETTING(bool, clearShelfAfterConversion, ClearShelfAfterConversion, writeBool)
BRIMVALE_STORED_SETTING(bool, createConvertedShelf, CreateConvertedShelf, writeBool)
BRIMVALE_STORED_SETTING(ConversionOutputMode, convDefaultOutputMode, ConvDefaultOutputMode, writeRaw)
BRIMVALE_STORED_SETTING(VideoOutputFormat, convDefaultVideoFormat, ConvDefaultVideoFormat, writeRaw)
BRIMVALE_STORED_SETTING(ProResProfile, convDefaultProResProfile, ConvDefaultProResProfile, writeRaw)
BRIMVALE_STORED_SETTING(VideoQualityCRF, convDefaultVideoCRF, ConvDefaultVideoCRF, writeRaw)
BRIMVALE_STORED_SETTING(AudioOutputFormat, convDefaultAudioFormat, ConvDefaultAudioFormat, writeRaw)
BRIMVALE_STORED_SETTING(AudioSampleRate, convDefaultSampleRate, ConvDefaultSampleRate, writeRaw)
BRIMVALE_STORED_SETTING(AudioChannels, convDefaultChannels, ConvDefaultChannels, writeRaw)
BRIMVALE_STORED_SETTING(AudioChannels, convDefaultVideoChannels, ConvDefaultVideoChannels, writeRaw)
BRIMVALE_STORED_SETTING(VideoFrameRate, convDefaultFrameRate, ConvDefaultFrameRate, writeRaw)
BRIMVALE_STORED_SETTING(bool, convDefaultBurnSubtitles, ConvDefaultBurnSubtitles, writeBool)
BRIMVALE_STORED_SETTING(ImageOutputFormat, convDefaultImageFormat, ConvDefaultImageFormat, writeRaw)
BRIMVALE_STORED_SETTING(qint64, convDefaultImageQuality, ConvDefaultImageQuality, writeInteger)
BRIMVALE_STORED_SETTING(ImageDimensionsPreset, convDefaultImageDimensions, ConvDefaultImageDimensions,
                        writeRaw)
BRIMVALE_STORED_SETTING(bool, convDefaultPreserveImageMetadata, ConvDefaultPreserveImageMetadata, writeBool)
BRIMVALE_STORED_SETTING(bool, convDefaultRemoveImageBackground, ConvDefaultRemoveImageBackground, writeBool)
BRIMVALE_STORED_SETTING(FlattenDuplicateMode, flattenDuplicateMode, FlattenDuplicateMode, writeRaw)
BRIMVALE_STORED_SETTING(FlattenOperation, flattenOperation, FlattenOperation, writeRaw)
BRIMVALE_STORED_SETTING(ArchiveFormat, archiveFormat, ArchiveFormat, writeRaw)
BRIMVALE_STORED_SETTING(CompressionLevel, compressionLevel, CompressionLevel, writeRaw)
BRIMVALE_STORED_SETTING(bool, archivePasswordEnabled, ArchivePasswordEnabled, writeBool)
BRIMVALE_STORED_SETTING(qint64, pwGenLength, PwGenLength, writeInteger)
BRIMVALE_STORED_SETTING(bool, pwGenUppercase, PwGenUppercase, writeBool)
BRIMVALE_STORED_SETTING(bool, pwGenLowercase, PwGenLowercase, writeBool)
BRIMVALE_STORED_SETTING(bool, pwGenNumbers, PwGenNumbers, writeBool)
BRIMVALE_STORED_SETTING(bool, pwGenSymbols, PwGenSymbols, writeBool)
BRIMVALE_STORED_SETTING(const QString&, pwGenSymbolSet, PwGenSymbolSet, writeString)
BRIMVALE_STORED_SETTING(const QString&, pwGenExcludeChars, PwGenExcludeChars, writeString)
BRIMVALE_STORED_SETTING(qint64, pwGenMinUppercase, PwGenMinUppercase, writeInteger)
BRIMVALE_STORED_SETTING(qint64, pwGenMinLowercase, PwGenMinLowercase, writeInteger)
BRIMVALE_STORED_SETTING(qint64, pwGenMinNumbers, PwGenMinNumbers, writeInteger)
BRIMVALE_STORED_SETTING(qint64, pwGenMinSymbols, PwGenMinSymbols, writeInteger)

#undef BRIMVALE_STORED_SETTING

void AppSettings::setInputMonitoringGranted(bool value) {
    m_inputMonitoringGranted = value;
    Q_EMIT inputMonitoringGrantedChanged();
}

void AppSettings::setShelfSize(ShelfSize value) {
    m_shelfSize = value;
    Q_EMIT shelfSizeChanged();
    m_defaults.setString(QStringLiteral("shelfSize"), rawValue(value));
    EventBus::shared().post(AppNotifications::shelfSizeChanged);
}

void AppSettings::setUseNightlyChannel(bool value) {
    m_useNightlyChannel = value;
    Q_EMIT useNightlyChannelChanged();
    m_defaults.setBool(QStringLiteral("useNightlyChannel"), value);
    EventBus::shared().post(AppNotifications::updateChannelChanged);
}

void AppSettings::setScreenshotEnabled(bool value) {
    m_screenshotEnabled = value;
    Q_EMIT screenshotEnabledChanged();
    m_defaults.setBool(QStringLiteral("screenshotEnabled"), value);
    Q_EMIT screenshotCaptureSwitched(value);
}

void AppSettings::setScreenshotFolder(const QUrl& value) {
    m_screenshotFolder = value;
    Q_EMIT screenshotFolderChanged();
    const auto bookmark = value.isEmpty() ? std::nullopt : Bookmark::create(value.toLocalFile());
    if (bookmark)
        m_defaults.setData(kScreenshotFolderKey, *bookmark);
    else
        m_defaults.remove(kScreenshotFolderKey);
    if (m_screenshotEnabled)
        Q_EMIT screenshotFolderMoved();
}

void AppSettings::setShelfHotkeys(const QMap<QString, QString>& value) {
    m_shelfHotkeys = value;
    Q_EMIT shelfHotkeysChanged();
    QJsonObject object;
    for (auto it = value.begin(); it != value.end(); ++it)
        object.insert(it.key(), it.value());
    m_defaults.setData(kShelfHotkeysKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void AppSettings::setConvDefaultOutputFolder(const QUrl& value) {
    m_convDefaultOutputFolder = value;
    Q_EMIT convDefaultOutputFolderChanged();
    m_defaults.setString(kConvFolderKey, value.isEmpty() ? QString() : value.toLocalFile());
    const auto bookmark = value.isEmpty() ? std::nullopt : Bookmark::create(value.toLocalFile());
    if (bookmark)
        m_defaults.setData(kConvFolderBookmarkKey, *bookmark);
    else
        m_defaults.remove(kConvFolderBookmarkKey);
}

void AppSettings::setFlattenDefaultDestination(const QUrl& value) {
    m_flattenDefaultDestination = value;
    Q_EMIT flattenDefaultDestinationChanged();
    m_defaults.setString(QStringLiteral("flattenDefaultDestination"),
                         value.isEmpty() ? QString() : value.toLocalFile());
}

void AppSettings::setArchivePassword(const QString& value) {
    m_archivePasswordLoaded = true;
    m_archivePassword = value;
    Q_EMIT archivePasswordChanged();
    // The running program keeps the value even when the keychain refuses it.
    if (SecretStore::shared().writePersistently(archivePasswordService(), archivePasswordAccount(), value))
        m_defaults.remove(kLegacyPasswordKey);
}

void AppSettings::setCustomShowAllCombo(const std::optional<KeyCombo>& value) {
    setGlobalCombo(value, GlobalCombo::showAll);
}

void AppSettings::setCustomNewShelfCombo(const std::optional<KeyCombo>& value) {
    setGlobalCombo(value, GlobalCombo::newShelf);
}

void AppSettings::setCustomTuckLeftCombo(const std::optional<KeyCombo>& value) {
    setGlobalCombo(value, GlobalCombo::tuckLeft);
}

void AppSettings::setCustomTuckRightCombo(const std::optional<KeyCombo>& value) {
    setGlobalCombo(value, GlobalCombo::tuckRight);
}

void AppSettings::setGlobalCombo(const std::optional<KeyCombo>& combo, GlobalCombo which) {
    switch (which) {
    case GlobalCombo::showAll:
        m_customShowAllCombo = combo;
        Q_EMIT customShowAllComboChanged();
        break;
    case GlobalCombo::newShelf:
        m_customNewShelfCombo = combo;
        Q_EMIT customNewShelfComboChanged();
        break;
    case GlobalCombo::tuckLeft:
        m_customTuckLeftCombo = combo;
        Q_EMIT customTuckLeftComboChanged();
        break;
    case GlobalCombo::tuckRight:
        m_customTuckRightCombo = combo;
        Q_EMIT customTuckRightComboChanged();
        break;
    }
    if (!m_initialized)
        return;
    persistCustomGlobalCombos();
    Q_EMIT hotkeyCombosStored();
}

void AppSettings::setCustomShelfCombos(const QMap<QString, KeyCombo>& value) {
    m_customShelfCombos = value;
    Q_EMIT customShelfCombosChanged();
    if (!m_initialized)
        return;
    persistCustomShelfCombos();
    m_defaults.synchronize();
    Q_EMIT hotkeyCombosStored();
}

void AppSettings::setSavedCustomColors(const QList<QList<double>>& value) {
    m_savedCustomColors = value;
    Q_EMIT savedCustomColorsChanged();
    QJsonArray array;
    for (const QList<double>& color : value) {
        QJsonArray components;
        for (double c : color) {
            // A non-finite component cannot be written; the stored list stays as it was.
            if (!std::isfinite(c))
                return;
            components.append(c);
        }
        array.append(components);
    }
    m_defaults.setData(kColorsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void AppSettings::setShowInDock(bool value) {
    m_showInDock = value;
    Q_EMIT showInDockChanged();
    m_defaults.setBool(QStringLiteral("showInDock"), value);
    if (m_initialized)
        applyTaskbarPolicy();
}

// ---- Operations ----

void AppSettings::persistCustomGlobalCombos() {
    const StoredCustomGlobalCombos record{m_customShowAllCombo, m_customNewShelfCombo, m_customTuckLeftCombo,
                                          m_customTuckRightCombo};
    m_defaults.setData(kGlobalCombosKey, record.toJsonData());
    const std::pair<const QString&, const std::optional<KeyCombo>&> older[] = {
        {kShowAllKey, m_customShowAllCombo},
        {kNewShelfKey, m_customNewShelfCombo},
        {kTuckLeftKey, m_customTuckLeftCombo},
        {kTuckRightKey, m_customTuckRightCombo},
    };
    for (const auto& [key, combo] : older) {
        if (combo)
            m_defaults.setData(key, combo->toJsonData());
        else
            m_defaults.remove(key);
    }
    m_defaults.synchronize();
}

void AppSettings::persistCustomShelfCombos() {
    QJsonObject object;
    for (auto it = m_customShelfCombos.begin(); it != m_customShelfCombos.end(); ++it)
        object.insert(it.key(), it.value().toJson());
    m_defaults.setData(kShelfCombosKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void AppSettings::storeShelfMap(const QMap<QString, KeyCombo>& map) {
    setCustomShelfCombos(map);
}

void AppSettings::storeShelfHotkeys(const QMap<QString, QString>& map) {
    setShelfHotkeys(map);
}

void AppSettings::setShowAllCombo(const std::optional<KeyCombo>& combo) {
    if (m_globalShortcut != GlobalShortcut::none)
        setGlobalShortcut(GlobalShortcut::none);
    setCustomShowAllCombo(combo);
}

void AppSettings::setNewShelfCombo(const std::optional<KeyCombo>& combo) {
    if (m_newShelfShortcut != GlobalShortcut::none)
        setNewShelfShortcut(GlobalShortcut::none);
    setCustomNewShelfCombo(combo);
}

void AppSettings::setShelfCombo(const std::optional<KeyCombo>& combo, const QUuid& shelfID) {
    const QString key = shelfKey(shelfID);
    QMap<QString, KeyCombo> map = m_customShelfCombos;
    if (combo)
        map.insert(key, *combo);
    else
        map.remove(key);
    storeShelfMap(map);
    if (m_shelfHotkeys.contains(key)) {
        QMap<QString, QString> slotMap = m_shelfHotkeys;
        slotMap.remove(key);
        storeShelfHotkeys(slotMap);
    }
}

void AppSettings::removeShelfHotkeys(const QUuid& shelfID) {
    const QString key = shelfKey(shelfID);
    if (m_customShelfCombos.contains(key)) {
        QMap<QString, KeyCombo> map = m_customShelfCombos;
        map.remove(key);
        storeShelfMap(map);
    }
    if (m_shelfHotkeys.contains(key)) {
        QMap<QString, QString> slotMap = m_shelfHotkeys;
        slotMap.remove(key);
        storeShelfHotkeys(slotMap);
    }
}

void AppSettings::pruneShelfHotkeys(const QSet<QUuid>& existingShelfIDs) {
    QSet<QString> keys;
    for (const QUuid& id : existingShelfIDs)
        keys.insert(shelfKey(id));
    QMap<QString, KeyCombo> combos;
    for (auto it = m_customShelfCombos.begin(); it != m_customShelfCombos.end(); ++it) {
        if (keys.contains(it.key()))
            combos.insert(it.key(), it.value());
    }
    if (combos != m_customShelfCombos)
        storeShelfMap(combos);
    QMap<QString, QString> slotMap;
    for (auto it = m_shelfHotkeys.begin(); it != m_shelfHotkeys.end(); ++it) {
        if (keys.contains(it.key()))
            slotMap.insert(it.key(), it.value());
    }
    if (slotMap != m_shelfHotkeys)
        storeShelfHotkeys(slotMap);
}

void AppSettings::resetShortcutsToDefaults() {
    setGlobalShortcut(GlobalShortcut::none);
    setNewShelfShortcut(GlobalShortcut::none);
    setShelfHotkeysEnabled(false);
    setShelfHotkeys({});
    setCustomShowAllCombo(KeyCombo{2, KeyCombo::controlFlag | KeyCombo::optionFlag});
    setCustomNewShelfCombo(KeyCombo{2, KeyCombo::optionFlag});
    setCustomTuckLeftCombo(std::nullopt);
    setCustomTuckRightCombo(std::nullopt);
    storeShelfMap({});
}

void AppSettings::migrateLegacyShortcuts() {
    QMap<QString, KeyCombo> working = m_customShelfCombos;
    bool converted = false;
    if (!m_customShowAllCombo) {
        if (const auto combo = legacyGlobalCombo(m_globalShortcut)) {
            setCustomShowAllCombo(combo);
            converted = true;
        }
    }
    if (!m_customNewShelfCombo) {
        if (const auto combo = legacyGlobalCombo(m_newShelfShortcut)) {
            setCustomNewShelfCombo(combo);
            converted = true;
        }
    }
    for (auto it = m_shelfHotkeys.begin(); it != m_shelfHotkeys.end(); ++it) {
        if (working.contains(it.key()))
            continue;
        if (const auto combo = legacyShelfCombo(it.value())) {
            working.insert(it.key(), *combo);
            converted = true;
        }
    }
    if (!converted && m_globalShortcut == GlobalShortcut::none &&
        m_newShelfShortcut == GlobalShortcut::none && m_shelfHotkeys.isEmpty() && !m_shelfHotkeysEnabled)
        return;

    setCustomShelfCombos(working);
    setGlobalShortcut(GlobalShortcut::none);
    setNewShelfShortcut(GlobalShortcut::none);
    setShelfHotkeysEnabled(false);
    setShelfHotkeys({});
    persistCustomGlobalCombos();
    persistCustomShelfCombos();
    m_defaults.setString(QStringLiteral("globalShortcut"), rawValue(GlobalShortcut::none));
    m_defaults.setString(QStringLiteral("newShelfShortcut"), rawValue(GlobalShortcut::none));
    m_defaults.setBool(QStringLiteral("shelfHotkeysEnabled"), false);
    m_defaults.synchronize();
}

void AppSettings::addCustomColor(const QColor& color) {
    if (!color.isValid())
        return;
    const QColor rgb = color.toRgb();
    const QList<double> entry{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    QList<QList<double>> colors = m_savedCustomColors;
    colors.removeAll(entry);
    colors.prepend(entry);
    if (colors.size() >= 6)
        colors.resize(5);
    setSavedCustomColors(colors);
}

void AppSettings::applyTaskbarPolicy() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            this, [this] { applyTaskbarPolicy(); }, Qt::QueuedConnection);
        return;
    }
    TaskbarPolicy::apply(m_showInDock);
}

void AppSettings::setLaunchAtLogin(bool enable) {
    LoginItem item = LoginItem::forThisProgram();
    if (!item.setEnabled(enable))
        return;
    m_launchAtLogin = item.isEnabled();
    Q_EMIT launchAtLoginChanged();
}

std::optional<QString> AppSettings::generatePassword() const {
    PasswordGenerator::Options options;
    options.length = m_pwGenLength;
    options.uppercase = m_pwGenUppercase;
    options.lowercase = m_pwGenLowercase;
    options.numbers = m_pwGenNumbers;
    options.symbols = m_pwGenSymbols;
    options.symbolSet = m_pwGenSymbolSet;
    options.excludeChars = m_pwGenExcludeChars;
    options.minUppercase = m_pwGenMinUppercase;
    options.minLowercase = m_pwGenMinLowercase;
    options.minNumbers = m_pwGenMinNumbers;
    options.minSymbols = m_pwGenMinSymbols;
    return PasswordGenerator::generate(options);
}
