#pragma once

#include "settings/AppTheme.h"
#include "settings/ConversionOptions.h"
#include "settings/FlattenOptions.h"
#include "settings/KeyCombo.h"
#include "settings/SettingEnums.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

class UserDefaults;

// Every user setting of the program. Loaded once from the user defaults, without side effects; from then
// on every assignment, also of an equal value, announces the change, writes the setting's key at once and
// runs the setting's side effect. Folders are file URLs (empty for none). Main thread only, except
// applyTaskbarPolicy().
class AppSettings final : public QObject {
    Q_OBJECT
public:
    // Loads from `defaults`; tests make their own instance over a test store.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);

    // The program's settings over UserDefaults::standard(), made on first use (or the test's instance).
    static AppSettings& shared();
    // Makes shared() return `settings` (not owned); nullptr returns to the program's own.
    static void setShared(AppSettings* settings);

    // False while loading; side effects that loading could trigger check it.
    bool initialized() const { return m_initialized; }

    DragMode dragMode() const { return m_dragMode; }
    bool closeWhenEmpty() const { return m_closeWhenEmpty; }
    qint64 maxFilesPerShelf() const { return m_maxFilesPerShelf; }
    AppTheme theme() const { return m_theme; }
    ShelfLayout shelfLayout() const { return m_shelfLayout; }
    ShelfSize shelfSize() const { return m_shelfSize; }
    bool screenshotEnabled() const { return m_screenshotEnabled; }
    const std::optional<QUuid>& screenshotShelfID() const { return m_screenshotShelfID; }
    bool screenshotUseTempShelf() const { return m_screenshotUseTempShelf; }
    const QUrl& screenshotFolder() const { return m_screenshotFolder; }
    bool shelfHotkeysEnabled() const { return m_shelfHotkeysEnabled; }
    const QMap<QString, QString>& shelfHotkeys() const { return m_shelfHotkeys; }
    GlobalShortcut globalShortcut() const { return m_globalShortcut; }
    GlobalShortcut newShelfShortcut() const { return m_newShelfShortcut; }
    bool inputMonitoringGranted() const { return m_inputMonitoringGranted; }
    bool automaticUpdateChecks() const { return m_automaticUpdateChecks; }
    bool useNightlyChannel() const { return m_useNightlyChannel; }
    bool hotkeyPinEnabled() const { return m_hotkeyPinEnabled; }
    bool hotkeyHoldUntilHotkey() const { return m_hotkeyHoldUntilHotkey; }
    bool sendToFinderEnabled() const { return m_sendToFinderEnabled; }
    const std::optional<QUuid>& defaultShelfID() const { return m_defaultShelfID; }
    bool showZipFeature() const { return m_showZipFeature; }
    bool showBatchRenameFeature() const { return m_showBatchRenameFeature; }
    bool showSendToShelfFeature() const { return m_showSendToShelfFeature; }
    bool showFlattenFeature() const { return m_showFlattenFeature; }
    bool showConvertFeature() const { return m_showConvertFeature; }
    bool clearShelfAfterConversion() const { return m_clearShelfAfterConversion; }
    bool createConvertedShelf() const { return m_createConvertedShelf; }
    const QUrl& convDefaultOutputFolder() const { return m_convDefaultOutputFolder; }
    ConversionOutputMode convDefaultOutputMode() const { return m_convDefaultOutputMode; }
    VideoOutputFormat convDefaultVideoFormat() const { return m_convDefaultVideoFormat; }
    ProResProfile convDefaultProResProfile() const { return m_convDefaultProResProfile; }
    VideoQualityCRF convDefaultVideoCRF() const { return m_convDefaultVideoCRF; }
    AudioOutputFormat convDefaultAudioFormat() const { return m_convDefaultAudioFormat; }
    AudioSampleRate convDefaultSampleRate() const { return m_convDefaultSampleRate; }
    AudioChannels convDefaultChannels() const { return m_convDefaultChannels; }
    AudioChannels convDefaultVideoChannels() const { return m_convDefaultVideoChannels; }
    VideoFrameRate convDefaultFrameRate() const { return m_convDefaultFrameRate; }
    bool convDefaultBurnSubtitles() const { return m_convDefaultBurnSubtitles; }
    // Without a stored choice, the first writable format; asking the image writers loads their plugins,
    // so that waits until someone needs the answer.
    ImageOutputFormat convDefaultImageFormat() const;
    qint64 convDefaultImageQuality() const { return m_convDefaultImageQuality; }
    ImageDimensionsPreset convDefaultImageDimensions() const { return m_convDefaultImageDimensions; }
    bool convDefaultPreserveImageMetadata() const { return m_convDefaultPreserveImageMetadata; }
    bool convDefaultRemoveImageBackground() const { return m_convDefaultRemoveImageBackground; }
    const QUrl& flattenDefaultDestination() const { return m_flattenDefaultDestination; }
    FlattenDuplicateMode flattenDuplicateMode() const { return m_flattenDuplicateMode; }
    FlattenOperation flattenOperation() const { return m_flattenOperation; }
    ArchiveFormat archiveFormat() const { return m_archiveFormat; }
    CompressionLevel compressionLevel() const { return m_compressionLevel; }
    // Read from the keychain on first use: the secret service can take tens of milliseconds to answer,
    // which start-up should not wait for. Without a keychain item, the copy older versions kept in the
    // user defaults.
    const QString& archivePassword() const;
    bool archivePasswordEnabled() const { return m_archivePasswordEnabled; }
    const std::optional<KeyCombo>& customShowAllCombo() const { return m_customShowAllCombo; }
    const std::optional<KeyCombo>& customNewShelfCombo() const { return m_customNewShelfCombo; }
    const std::optional<KeyCombo>& customTuckLeftCombo() const { return m_customTuckLeftCombo; }
    const std::optional<KeyCombo>& customTuckRightCombo() const { return m_customTuckRightCombo; }
    const QMap<QString, KeyCombo>& customShelfCombos() const { return m_customShelfCombos; }
    const QList<QList<double>>& savedCustomColors() const { return m_savedCustomColors; }
    qint64 pwGenLength() const { return m_pwGenLength; }
    bool pwGenUppercase() const { return m_pwGenUppercase; }
    bool pwGenLowercase() const { return m_pwGenLowercase; }
    bool pwGenNumbers() const { return m_pwGenNumbers; }
    bool pwGenSymbols() const { return m_pwGenSymbols; }
    const QString& pwGenSymbolSet() const { return m_pwGenSymbolSet; }
    const QString& pwGenExcludeChars() const { return m_pwGenExcludeChars; }
    qint64 pwGenMinUppercase() const { return m_pwGenMinUppercase; }
    qint64 pwGenMinLowercase() const { return m_pwGenMinLowercase; }
    qint64 pwGenMinNumbers() const { return m_pwGenMinNumbers; }
    qint64 pwGenMinSymbols() const { return m_pwGenMinSymbols; }
    bool showInDock() const { return m_showInDock; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    void setDragMode(DragMode value);
    void setCloseWhenEmpty(bool value);
    void setMaxFilesPerShelf(qint64 value);
    void setTheme(AppTheme value);
    void setShelfLayout(ShelfLayout value);
    void setShelfSize(ShelfSize value);
    void setScreenshotEnabled(bool value);
    void setScreenshotShelfID(const std::optional<QUuid>& value);
    void setScreenshotUseTempShelf(bool value);
    void setScreenshotFolder(const QUrl& value);
    void setShelfHotkeysEnabled(bool value);
    void setShelfHotkeys(const QMap<QString, QString>& value);
    void setGlobalShortcut(GlobalShortcut value);
    void setNewShelfShortcut(GlobalShortcut value);
    void setInputMonitoringGranted(bool value);
    void setAutomaticUpdateChecks(bool value);
    void setUseNightlyChannel(bool value);
    void setHotkeyPinEnabled(bool value);
    void setHotkeyHoldUntilHotkey(bool value);
    void setSendToFinderEnabled(bool value);
    void setDefaultShelfID(const std::optional<QUuid>& value);
    void setShowZipFeature(bool value);
    void setShowBatchRenameFeature(bool value);
    void setShowSendToShelfFeature(bool value);
    void setShowFlattenFeature(bool value);
    void setShowConvertFeature(bool value);
    void setClearShelfAfterConversion(bool value);
    void setCreateConvertedShelf(bool value);
    void setConvDefaultOutputFolder(const QUrl& value);
    void setConvDefaultOutputMode(ConversionOutputMode value);
    void setConvDefaultVideoFormat(VideoOutputFormat value);
    void setConvDefaultProResProfile(ProResProfile value);
    void setConvDefaultVideoCRF(VideoQualityCRF value);
    void setConvDefaultAudioFormat(AudioOutputFormat value);
    void setConvDefaultSampleRate(AudioSampleRate value);
    void setConvDefaultChannels(AudioChannels value);
    void setConvDefaultVideoChannels(AudioChannels value);
    void setConvDefaultFrameRate(VideoFrameRate value);
    void setConvDefaultBurnSubtitles(bool value);
    void setConvDefaultImageFormat(ImageOutputFormat value);
    void setConvDefaultImageQuality(qint64 value);
    void setConvDefaultImageDimensions(ImageDimensionsPreset value);
    void setConvDefaultPreserveImageMetadata(bool value);
    void setConvDefaultRemoveImageBackground(bool value);
    void setFlattenDefaultDestination(const QUrl& value);
    void setFlattenDuplicateMode(FlattenDuplicateMode value);
    void setFlattenOperation(FlattenOperation value);
    void setArchiveFormat(ArchiveFormat value);
    void setCompressionLevel(CompressionLevel value);
    void setArchivePassword(const QString& value);
    void setArchivePasswordEnabled(bool value);
    void setCustomShowAllCombo(const std::optional<KeyCombo>& value);
    void setCustomNewShelfCombo(const std::optional<KeyCombo>& value);
    void setCustomTuckLeftCombo(const std::optional<KeyCombo>& value);
    void setCustomTuckRightCombo(const std::optional<KeyCombo>& value);
    void setCustomShelfCombos(const QMap<QString, KeyCombo>& value);
    void setSavedCustomColors(const QList<QList<double>>& value);
    void setPwGenLength(qint64 value);
    void setPwGenUppercase(bool value);
    void setPwGenLowercase(bool value);
    void setPwGenNumbers(bool value);
    void setPwGenSymbols(bool value);
    void setPwGenSymbolSet(const QString& value);
    void setPwGenExcludeChars(const QString& value);
    void setPwGenMinUppercase(qint64 value);
    void setPwGenMinLowercase(qint64 value);
    void setPwGenMinNumbers(qint64 value);
    void setPwGenMinSymbols(qint64 value);
    void setShowInDock(bool value);

    // The setter shared by the four application-wide combinations.
    enum class GlobalCombo { showAll, newShelf, tuckLeft, tuckRight };
    void setGlobalCombo(const std::optional<KeyCombo>& combo, GlobalCombo which);
    void persistCustomGlobalCombos();
    void persistCustomShelfCombos();

    // Hot-key combination operations.
    void setShowAllCombo(const std::optional<KeyCombo>& combo);
    void setNewShelfCombo(const std::optional<KeyCombo>& combo);
    void setShelfCombo(const std::optional<KeyCombo>& combo, const QUuid& shelfID);
    void removeShelfHotkeys(const QUuid& shelfID);
    void pruneShelfHotkeys(const QSet<QUuid>& existingShelfIDs);
    void resetShortcutsToDefaults();
    void migrateLegacyShortcuts();

    // Puts `color` at the front of savedCustomColors, without exact duplicates, at most 5.
    void addCustomColor(const QColor& color);
    // Makes the task-bar presence follow showInDock. Any thread; off the main thread it runs there later.
    void applyTaskbarPolicy();
    // Registers or unregisters the login item; on failure nothing changes.
    void setLaunchAtLogin(bool enable);
    // No value when no character is left to choose from.
    std::optional<QString> generatePassword() const;

    // Moves the archive password that older versions kept in the user defaults into the keychain, and
    // removes that copy once the keychain keeps the password beyond this session. Run once at start-up.
    void migrateArchivePassword();
    // The keychain item of the archive password.
    static QString archivePasswordService();
    static QString archivePasswordAccount();
    // The canonical upper-case form in which shelf UUIDs are stored and used as map keys.
    static QString shelfKey(const QUuid& id);

Q_SIGNALS:
    void dragModeChanged();
    void closeWhenEmptyChanged();
    void maxFilesPerShelfChanged();
    void themeChanged();
    void shelfLayoutChanged();
    void shelfSizeChanged();
    void screenshotEnabledChanged();
    void screenshotShelfIDChanged();
    void screenshotUseTempShelfChanged();
    void screenshotFolderChanged();
    void shelfHotkeysEnabledChanged();
    void shelfHotkeysChanged();
    void globalShortcutChanged();
    void newShelfShortcutChanged();
    void inputMonitoringGrantedChanged();
    void automaticUpdateChecksChanged();
    void useNightlyChannelChanged();
    void hotkeyPinEnabledChanged();
    void hotkeyHoldUntilHotkeyChanged();
    void sendToFinderEnabledChanged();
    void defaultShelfIDChanged();
    void showZipFeatureChanged();
    void showBatchRenameFeatureChanged();
    void showSendToShelfFeatureChanged();
    void showFlattenFeatureChanged();
    void showConvertFeatureChanged();
    void clearShelfAfterConversionChanged();
    void createConvertedShelfChanged();
    void convDefaultOutputFolderChanged();
    void convDefaultOutputModeChanged();
    void convDefaultVideoFormatChanged();
    void convDefaultProResProfileChanged();
    void convDefaultVideoCRFChanged();
    void convDefaultAudioFormatChanged();
    void convDefaultSampleRateChanged();
    void convDefaultChannelsChanged();
    void convDefaultVideoChannelsChanged();
    void convDefaultFrameRateChanged();
    void convDefaultBurnSubtitlesChanged();
    void convDefaultImageFormatChanged();
    void convDefaultImageQualityChanged();
    void convDefaultImageDimensionsChanged();
    void convDefaultPreserveImageMetadataChanged();
    void convDefaultRemoveImageBackgroundChanged();
    void flattenDefaultDestinationChanged();
    void flattenDuplicateModeChanged();
    void flattenOperationChanged();
    void archiveFormatChanged();
    void compressionLevelChanged();
    void archivePasswordChanged();
    void archivePasswordEnabledChanged();
    void customShowAllComboChanged();
    void customNewShelfComboChanged();
    void customTuckLeftComboChanged();
    void customTuckRightComboChanged();
    void customShelfCombosChanged();
    void savedCustomColorsChanged();
    void pwGenLengthChanged();
    void pwGenUppercaseChanged();
    void pwGenLowercaseChanged();
    void pwGenNumbersChanged();
    void pwGenSymbolsChanged();
    void pwGenSymbolSetChanged();
    void pwGenExcludeCharsChanged();
    void pwGenMinUppercaseChanged();
    void pwGenMinLowercaseChanged();
    void pwGenMinNumbersChanged();
    void pwGenMinSymbolsChanged();
    void showInDockChanged();
    void launchAtLoginChanged();

    // The side effects, announced once the key is written; the application connects the services that
    // carry them out. After the screenshot switch was assigned: the watcher runs exactly while it is on.
    void screenshotCaptureSwitched(bool on);
    // After a new screenshot folder was assigned while capture is on: the watch moves there.
    void screenshotFolderMoved();
    // After a hot-key combination was stored, once loading is over: every hot key is registered again.
    void hotkeyCombosStored();

private:
    void load();
    void loadGlobalCombos();
    void loadArchivePassword() const;
    bool readStoredBool(const QString& key, bool fallback) const;
    std::optional<qint64> readWholeNumber(const QString& key) const;
    std::optional<QUuid> readUuid(const QString& key) const;
    QUrl readBookmarkedFolder(const QString& bookmarkKey) const;
    template <typename E> E readEnum(const QString& key, E fallback) const;
    void writeBool(const QString& key, bool value);
    void writeInteger(const QString& key, qint64 value);
    void writeString(const QString& key, const QString& value);
    template <typename E> void writeRaw(const QString& key, E value);
    void writeUuid(const QString& key, const std::optional<QUuid>& value);
    void storeShelfMap(const QMap<QString, KeyCombo>& map);
    void storeShelfHotkeys(const QMap<QString, QString>& map);

    UserDefaults& m_defaults;
    bool m_initialized = false;
    DragMode m_dragMode = DragMode::copy;
    bool m_closeWhenEmpty = false;
    qint64 m_maxFilesPerShelf = 0;
    AppTheme m_theme = AppTheme::system;
    ShelfLayout m_shelfLayout = ShelfLayout::list;
    ShelfSize m_shelfSize = ShelfSize::compact;
    bool m_screenshotEnabled = false;
    std::optional<QUuid> m_screenshotShelfID{};
    bool m_screenshotUseTempShelf = true;
    QUrl m_screenshotFolder{};
    bool m_shelfHotkeysEnabled = false;
    QMap<QString, QString> m_shelfHotkeys{};
    GlobalShortcut m_globalShortcut = GlobalShortcut::none;
    GlobalShortcut m_newShelfShortcut = GlobalShortcut::none;
    bool m_inputMonitoringGranted = false;
    bool m_automaticUpdateChecks = true;
    bool m_useNightlyChannel = false;
    bool m_hotkeyPinEnabled = true;
    bool m_hotkeyHoldUntilHotkey = false;
    bool m_sendToFinderEnabled = true;
    std::optional<QUuid> m_defaultShelfID{};
    bool m_showZipFeature = true;
    bool m_showBatchRenameFeature = true;
    bool m_showSendToShelfFeature = true;
    bool m_showFlattenFeature = true;
    bool m_showConvertFeature = true;
    bool m_clearShelfAfterConversion = false;
    bool m_createConvertedShelf = true;
    QUrl m_convDefaultOutputFolder{};
    ConversionOutputMode m_convDefaultOutputMode = ConversionOutputMode::flatFolder;
    VideoOutputFormat m_convDefaultVideoFormat = VideoOutputFormat::prores;
    ProResProfile m_convDefaultProResProfile = ProResProfile::p422hq;
    VideoQualityCRF m_convDefaultVideoCRF = VideoQualityCRF::high;
    AudioOutputFormat m_convDefaultAudioFormat = AudioOutputFormat::wav;
    AudioSampleRate m_convDefaultSampleRate = AudioSampleRate::original;
    AudioChannels m_convDefaultChannels = AudioChannels::original;
    AudioChannels m_convDefaultVideoChannels = AudioChannels::original;
    VideoFrameRate m_convDefaultFrameRate = VideoFrameRate::original;
    bool m_convDefaultBurnSubtitles = true;
    mutable std::optional<ImageOutputFormat> m_convDefaultImageFormat;
    qint64 m_convDefaultImageQuality = 90;
    ImageDimensionsPreset m_convDefaultImageDimensions = ImageDimensionsPreset::original;
    bool m_convDefaultPreserveImageMetadata = true;
    bool m_convDefaultRemoveImageBackground = false;
    QUrl m_flattenDefaultDestination{};
    FlattenDuplicateMode m_flattenDuplicateMode = FlattenDuplicateMode::keepForReview;
    FlattenOperation m_flattenOperation = FlattenOperation::copy;
    ArchiveFormat m_archiveFormat = ArchiveFormat::zip;
    CompressionLevel m_compressionLevel = CompressionLevel::normal;
    mutable QString m_archivePassword{};
    mutable bool m_archivePasswordLoaded = false;
    bool m_archivePasswordEnabled = false;
    std::optional<KeyCombo> m_customShowAllCombo{};
    std::optional<KeyCombo> m_customNewShelfCombo{};
    std::optional<KeyCombo> m_customTuckLeftCombo{};
    std::optional<KeyCombo> m_customTuckRightCombo{};
    QMap<QString, KeyCombo> m_customShelfCombos{};
    QList<QList<double>> m_savedCustomColors{};
    qint64 m_pwGenLength = 16;
    bool m_pwGenUppercase = true;
    bool m_pwGenLowercase = true;
    bool m_pwGenNumbers = true;
    bool m_pwGenSymbols = false;
    QString m_pwGenSymbolSet = QStringLiteral("!@#$%^&*");
    QString m_pwGenExcludeChars{};
    qint64 m_pwGenMinUppercase = 1;
    qint64 m_pwGenMinLowercase = 1;
    qint64 m_pwGenMinNumbers = 1;
    qint64 m_pwGenMinSymbols = 0;
    bool m_showInDock = false;
    bool m_launchAtLogin = false;
};
