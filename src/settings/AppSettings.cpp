/*
 * Holds the program's preferences in memory over a UserDefaults store, with the archive password
 * kept in a SecretStore. Construction runs load, which fills the members from the store, converts
 * older shortcut settings and sets m_initialized at its end; until then the combo setters store
 * nothing and the task bar policy is not applied. Setters update the member first, then signal,
 * then write, so a directly connected slot already reads the new value. The password has its own
 * path: it is read asynchronously on first use, callers can wait for it, and a value assigned in
 * the meantime wins.
 */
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
#include "settings/SettingCodecs.h"
#include "settings/StoredShortcuts.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <cmath>

namespace {

// Set through setShared; while it is null, shared() serves the process-wide instance instead.
AppSettings* g_shared = nullptr;

const QString kColorsKey = QStringLiteral("savedCustomColors_json");
const QString kScreenshotFolderKey = QStringLiteral("screenshotFolderBookmark");
const QString kConvFolderKey = QStringLiteral("convDefaultOutputFolder");
const QString kConvFolderBookmarkKey = QStringLiteral("convDefaultOutputFolderBookmark");
// A UserDefaults key that is read and removed here but not written: new passwords go to the
// SecretStore.
const QString kLegacyPasswordKey = QStringLiteral("archivePassword");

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

// Service and account together name the password's entry in the SecretStore. Reading, storing and
// migrating share this pair, so a change to either text would leave an already stored password
// unfound.
QString AppSettings::archivePasswordService() {
    return QStringLiteral("Brimvale");
}

QString AppSettings::archivePasswordAccount() {
    return QStringLiteral("archivePassword");
}

// The key of a shelf in both m_shelfHotkeys and m_customShelfCombos. Lookups compare the text, so
// a key spelled another way would not match.
QString AppSettings::shelfKey(const QUuid& id) {
    return JsonCodec::uuidString(id);
}

// ---- Loading ----

QUrl AppSettings::readBookmarkedFolder(const QString& bookmarkKey) const {
    // An empty URL stands for two cases, no bookmark stored and one that no longer resolves. For
    // the conversion folder, load looks at the key itself to tell them apart.
    const std::optional<QByteArray> data = m_defaults.data(bookmarkKey);
    if (!data)
        return {};
    const auto resolved = Bookmark::resolve(*data);
    return resolved ? QUrl::fromLocalFile(resolved->path) : QUrl();
}

void AppSettings::load() {
    m_initialized = false;

// The member's name is also its storage key, so renaming an entry of the list would orphan the
// value stored under the old name. Assigning the members directly sends no signal and writes
// nothing back.
#define BRIMVALE_SETTING_LOAD(Type, name, Name, rule, fallback, effect)                                      \
    m_##name = SettingCodecs::rule::read(m_defaults, QStringLiteral(#name), Type(fallback));
    BRIMVALE_PLAIN_SETTINGS(BRIMVALE_SETTING_LOAD)
#undef BRIMVALE_SETTING_LOAD

    if (auto slotNames = StoredShortcuts::readShelfSlots(m_defaults))
        m_shelfHotkeys = *slotNames;
    m_screenshotFolder = readBookmarkedFolder(kScreenshotFolderKey);

    m_inputMonitoringGranted = InputMonitoring::preflight();

    // The conversion folder: the bookmark when there is one (even one that no longer resolves), else the
    // plain path.
    if (m_defaults.data(kConvFolderBookmarkKey)) {
        m_convDefaultOutputFolder = readBookmarkedFolder(kConvFolderBookmarkKey);
    } else {
        m_convDefaultOutputFolder = SettingCodecs::FolderPath::read(m_defaults, kConvFolderKey, QUrl());
    }
    {
        // Left empty when nothing is stored; convDefaultImageFormat() then picks a format at the
        // first request.
        const auto stored = m_defaults.string(QStringLiteral("convDefaultImageFormat"));
        m_convDefaultImageFormat = stored ? enumFromRaw<ImageOutputFormat>(*stored) : std::nullopt;
    }

    const StoredShortcuts::GlobalCombos combos = StoredShortcuts::readGlobalCombos(m_defaults);
    m_customShowAllCombo = combos.showAll;
    m_customNewShelfCombo = combos.newShelf;
    m_customTuckLeftCombo = combos.tuckLeft;
    m_customTuckRightCombo = combos.tuckRight;
    if (auto shelfCombos = StoredShortcuts::readShelfCombos(m_defaults))
        m_customShelfCombos = *shelfCombos;

    // The list is taken whole or not at all: [[1,0,0,1],[0,0,1,1]] gives two colors, while
    // [[1,0,0,1],["x"]] fails at the string and leaves m_savedCustomColors as it was.
    if (auto doc = SettingCodecs::storedJson(m_defaults, kColorsKey); doc && doc->isArray()) {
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

    // Needs the shortcuts, slots and combos read above. It runs while m_initialized is still
    // false, so the combo setters it calls change members without writing them.
    migrateLegacyShortcuts();
    m_initialized = true;
}

// The fallback is remembered in the member but not written to the store, so a later start chooses
// anew from the formats available then.
ImageOutputFormat AppSettings::convDefaultImageFormat() const {
    if (!m_convDefaultImageFormat) {
        const QList<ImageOutputFormat> available = availableImageFormats();
        m_convDefaultImageFormat = available.isEmpty() ? ImageOutputFormat::png : available.first();
    }
    return *m_convDefaultImageFormat;
}

// The first call starts the keychain read and returns what is known so far, which may be the older
// copy or an empty string. A caller that needs the settled value uses readArchivePassword or
// listens for archivePasswordChanged.
const QString& AppSettings::archivePassword() const {
    if (!m_archivePasswordAsked)
        loadArchivePassword();
    return m_archivePassword;
}

// Calls done at once when the password is settled; otherwise queues it for archivePasswordRead,
// which skips a waiter whose context is null by then.
void AppSettings::readArchivePassword(const QObject* context, std::function<void(const QString&)> done) {
    if (!m_archivePasswordAsked)
        loadArchivePassword();
    if (m_archivePasswordKnown)
        return done(m_archivePassword);
    m_archivePasswordWaiters.emplace_back(context, std::move(done));
}

// The flag goes up first, so later requests do not start a second read. The copy under the older
// key serves until the answer comes.
void AppSettings::loadArchivePassword() const {
    m_archivePasswordAsked = true;
    m_archivePassword = m_defaults.string(kLegacyPasswordKey).value_or(QString());
    auto* self = const_cast<AppSettings*>(this);
    SecretStore::shared().readAsync(archivePasswordService(), archivePasswordAccount(), self,
                                    [self](const SecretRead& read) { self->archivePasswordRead(read); });
}

// Settles the password, either with the store's answer or with a value assigned before it, which
// editArchivePassword passes in as found. The first to arrive counts. A read that found nothing or
// failed keeps what m_archivePassword already holds, and the waiters get that.
void AppSettings::archivePasswordRead(const SecretRead& read) {
    // Only a write tells that a password is kept; a store found away tells that none can be.
    if (!SecretStore::shared().isPersistent())
        noteSecretStorage(false);
    // A password assigned meanwhile is newer than the keychain's.
    if (m_archivePasswordKnown)
        return;
    m_archivePasswordKnown = true;
    if (read.outcome == SecretRead::Outcome::found && read.secret != m_archivePassword) {
        m_archivePassword = read.secret;
        Q_EMIT archivePasswordChanged();
    }
    for (auto& [context, done] : std::exchange(m_archivePasswordWaiters, {})) {
        if (context)
            done(m_archivePassword);
    }
}

void AppSettings::noteSecretStorage(bool persisted) {
    if (m_archivePasswordSessionOnly == !persisted)
        return;
    m_archivePasswordSessionOnly = !persisted;
    Q_EMIT archivePasswordSessionOnlyChanged();
}

// Moves the password from the older key into the keychain. The older copy is removed in two cases:
// the keychain already holds a password, or the write of this one is reported as persisted. A
// failed read changes nothing, because it cannot tell whether a password is there.
void AppSettings::migrateArchivePassword() {
    if (!m_defaults.string(kLegacyPasswordKey))
        return;
    SecretStore::shared().readAsync(
        archivePasswordService(), archivePasswordAccount(), this, [this](const SecretRead& read) {
            // Read again, since storeArchivePassword may have removed the key while the keychain
            // was being asked.
            const std::optional<QString> older = m_defaults.string(kLegacyPasswordKey);
            if (!older || read.outcome == SecretRead::Outcome::failed)
                return;
            if (read.outcome == SecretRead::Outcome::found)
                return m_defaults.remove(kLegacyPasswordKey);
            // Without a keychain that keeps it, the older copy is the only one that survives this session.
            if (!SecretStore::shared().isPersistent())
                return;
            SecretStore::shared().writePersistentlyAsync(
                archivePasswordService(), archivePasswordAccount(), *older, this,
                [this](bool persisted) {
                    if (persisted)
                        m_defaults.remove(kLegacyPasswordKey);
                },
                SecretStore::AtQuit::leave);
        });
}

// ---- Setters ----

#define BRIMVALE_SETTING_SETTER(Type, name, Name, rule, fallback, effect)                                    \
    void AppSettings::set##Name(SettingArg<Type> value) {                                                    \
        m_##name = value;                                                                                    \
        Q_EMIT name##Changed();                                                                              \
        SettingCodecs::rule::write(m_defaults, QStringLiteral(#name), value);                                \
        runSideEffect(SideEffect::effect);                                                                   \
    }
// The order inside the generated setters matters: the member is set before the side effect, which
// reads members such as m_screenshotEnabled and m_showInDock. Equal values are not filtered out,
// so setting the same one again signals and writes again.
BRIMVALE_PLAIN_SETTINGS(BRIMVALE_SETTING_SETTER)
#undef BRIMVALE_SETTING_SETTER

void AppSettings::runSideEffect(SideEffect effect) {
    switch (effect) {
    case SideEffect::none:
        break;
    case SideEffect::shelfSizeNotice:
        EventBus::shared().post(AppNotifications::shelfSizeChanged);
        break;
    case SideEffect::updateChannelNotice:
        EventBus::shared().post(AppNotifications::updateChannelChanged);
        break;
    case SideEffect::screenshotCapture:
        Q_EMIT screenshotCaptureSwitched(m_screenshotEnabled);
        break;
    case SideEffect::taskbarPolicy:
        if (m_initialized)
            applyTaskbarPolicy();
        break;
    }
}

void AppSettings::setConvDefaultImageFormat(ImageOutputFormat value) {
    m_convDefaultImageFormat = value;
    Q_EMIT convDefaultImageFormatChanged();
    SettingCodecs::Choice::write(m_defaults, QStringLiteral("convDefaultImageFormat"), value);
}

void AppSettings::setInputMonitoringGranted(bool value) {
    m_inputMonitoringGranted = value;
    Q_EMIT inputMonitoringGrantedChanged();
}

void AppSettings::setScreenshotFolder(const QUrl& value) {
    m_screenshotFolder = value;
    Q_EMIT screenshotFolderChanged();
    // With no folder, or one for which no bookmark can be made, the key is removed and the next
    // load finds an empty URL; the running program keeps the value given.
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
    StoredShortcuts::writeShelfSlots(m_defaults, value);
}

void AppSettings::setConvDefaultOutputFolder(const QUrl& value) {
    m_convDefaultOutputFolder = value;
    Q_EMIT convDefaultOutputFolderChanged();
    SettingCodecs::FolderPath::write(m_defaults, kConvFolderKey, value);
    // An old bookmark left in place would win over the new path in load, so it is removed when no
    // new one can be made; load then reads the plain path.
    const auto bookmark = value.isEmpty() ? std::nullopt : Bookmark::create(value.toLocalFile());
    if (bookmark)
        m_defaults.setData(kConvFolderBookmarkKey, *bookmark);
    else
        m_defaults.remove(kConvFolderBookmarkKey);
}

void AppSettings::setArchivePassword(const QString& value) {
    editArchivePassword(value);
    storeArchivePassword();
}

// Changes the password in memory without storing it. The call to archivePasswordRead settles it:
// the secret equals the member already, so no second change signal goes out, the waiters get this
// value, and a keychain answer still under way is ignored when it comes.
void AppSettings::editArchivePassword(const QString& value) {
    m_archivePasswordAsked = true;
    m_archivePassword = value;
    m_archivePasswordEdited = true;
    Q_EMIT archivePasswordChanged();
    if (!m_archivePasswordKnown)
        archivePasswordRead({SecretRead::Outcome::found, value});
}

// Writes only after an edit: the flag is cleared as it is tested, so a second call in a row does
// nothing. The copy under the older key stays until a write is reported as persisted.
void AppSettings::storeArchivePassword() {
    if (!std::exchange(m_archivePasswordEdited, false))
        return;
    // The running program keeps the value even when the keychain refuses it.
    SecretStore::shared().writePersistentlyAsync(archivePasswordService(), archivePasswordAccount(),
                                                 m_archivePassword, this, [this](bool persisted) {
                                                     noteSecretStorage(persisted);
                                                     if (persisted)
                                                         m_defaults.remove(kLegacyPasswordKey);
                                                 });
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

// The four global combos share this path, and a change to one rewrites all four together. Before
// m_initialized is set only the member and its signal change; migrateLegacyShortcuts does the
// writing then.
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
    // persistCustomShelfCombos does not synchronize, unlike its global counterpart, so it is done
    // here, before listeners are told that the combos are stored.
    m_defaults.synchronize();
    Q_EMIT hotkeyCombosStored();
}

void AppSettings::setSavedCustomColors(const QList<QList<double>>& value) {
    m_savedCustomColors = value;
    Q_EMIT savedCustomColorsChanged();
    // One array of numbers per color, for example [[1,0,0,1]], the form load reads back. An empty
    // list is stored as [] rather than removed.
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

// ---- Operations ----

void AppSettings::persistCustomGlobalCombos() {
    StoredShortcuts::writeGlobalCombos(m_defaults, {m_customShowAllCombo, m_customNewShelfCombo,
                                                    m_customTuckLeftCombo, m_customTuckRightCombo});
    m_defaults.synchronize();
}

void AppSettings::persistCustomShelfCombos() {
    StoredShortcuts::writeShelfCombos(m_defaults, m_customShelfCombos);
}

void AppSettings::storeShelfMap(const QMap<QString, KeyCombo>& map) {
    setCustomShelfCombos(map);
}

void AppSettings::storeShelfHotkeys(const QMap<QString, QString>& map) {
    setShelfHotkeys(map);
}

// Retires the older shortcut choice along with setting the combo. Were it left set, clearing the
// combo might not last: migrateLegacyShortcuts would find no combo at the next load and could turn
// the older choice into one again.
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
    // A slot left behind could likewise come back as a combo at the next load, after the shelf's
    // combo was cleared.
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

// Keeps the entries of the shelves given and drops the rest, so an empty set clears both maps.
// With combos for shelves A, B and C and only A and C given, B goes in a single store. A map that
// loses nothing is not stored again.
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

// Not a single store: once initialized, the four global combos and the shelf map each write and
// send hotkeyCombosStored, five signals in all. Clearing the older settings as well leaves the
// next load nothing to convert.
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

// Turns the older shortcut settings into custom combos, then clears them. A combo already set wins
// over the older choice: a shelf with both a combo and a slot keeps its combo.
void AppSettings::migrateLegacyShortcuts() {
    QMap<QString, KeyCombo> working = m_customShelfCombos;
    bool converted = false;
    if (!m_customShowAllCombo) {
        if (const auto combo = StoredShortcuts::comboForLegacyShortcut(m_globalShortcut)) {
            setCustomShowAllCombo(combo);
            converted = true;
        }
    }
    if (!m_customNewShelfCombo) {
        if (const auto combo = StoredShortcuts::comboForLegacyShortcut(m_newShelfShortcut)) {
            setCustomNewShelfCombo(combo);
            converted = true;
        }
    }
    for (auto it = m_shelfHotkeys.begin(); it != m_shelfHotkeys.end(); ++it) {
        if (working.contains(it.key()))
            continue;
        if (const auto combo = StoredShortcuts::comboForLegacySlot(it.value())) {
            working.insert(it.key(), *combo);
            converted = true;
        }
    }
    // Nothing to convert and nothing to clear: a store already migrated leaves here without a
    // write.
    if (!converted && m_globalShortcut == GlobalShortcut::none &&
        m_newShelfShortcut == GlobalShortcut::none && m_shelfHotkeys.isEmpty() && !m_shelfHotkeysEnabled)
        return;

    setCustomShelfCombos(working);
    setGlobalShortcut(GlobalShortcut::none);
    setNewShelfShortcut(GlobalShortcut::none);
    setShelfHotkeysEnabled(false);
    setShelfHotkeys({});
    // Called from load, the setters above have not written the combos. Without these two calls the
    // converted ones would be gone at the next start, with the older settings already cleared.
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
    // A color already in the list moves to the front instead of appearing twice.
    colors.removeAll(entry);
    colors.prepend(entry);
    // At most five stay: with five saved, a new color makes six and the last one is dropped.
    // Picking one of the five again makes five, so none is lost.
    if (colors.size() >= 6)
        colors.resize(5);
    setSavedCustomColors(colors);
}

void AppSettings::applyTaskbarPolicy() {
    QCoreApplication* app = QCoreApplication::instance();
    // From another thread the call is queued to this object's thread and runs there later, with
    // m_showInDock as it stands by then.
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
    // Asked again rather than taken from the argument, so the member holds what the login item
    // reports. After a failed change the member keeps its value and no signal is sent.
    m_launchAtLogin = item.isEnabled();
    Q_EMIT launchAtLoginChanged();
}

std::optional<QString> AppSettings::generatePassword() const {
    // Built from the current settings at each call. The result is not kept here, and an empty
    // optional from the generator is passed on to the caller.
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
