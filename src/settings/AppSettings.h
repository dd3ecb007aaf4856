#pragma once

#include "settings/AppSettingsTable.h"
#include "settings/AppTheme.h"
#include "settings/ConversionOptions.h"
#include "settings/FlattenOptions.h"
#include "settings/KeyCombo.h"
#include "settings/SettingEnums.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class UserDefaults;
struct SecretRead;

// How a setting's value is handed over: small values by value, others by reference.
template <typename T> using SettingArg = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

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

    const QUrl& screenshotFolder() const { return m_screenshotFolder; }
    const QMap<QString, QString>& shelfHotkeys() const { return m_shelfHotkeys; }
    bool inputMonitoringGranted() const { return m_inputMonitoringGranted; }
    const QUrl& convDefaultOutputFolder() const { return m_convDefaultOutputFolder; }
    // Without a stored choice, the first writable format; asking the image writers loads their plugins,
    // so that waits until someone needs the answer.
    ImageOutputFormat convDefaultImageFormat() const;
    // Asked of the keychain on first use, without waiting: the secret service can be slow or locked.
    // Until it answers (archivePasswordChanged then) and whenever it has no item, this is the copy older
    // versions kept in the user defaults, or empty.
    const QString& archivePassword() const;
    // Hands the archive password to `done`: at once when the keychain has answered or a password was
    // assigned, else once it answers; not at all once `context` is gone.
    void readArchivePassword(const QObject* context, std::function<void(const QString&)> done);
    bool archivePasswordKnown() const { return m_archivePasswordKnown; }
    // True once the keychain was found away: a password assigned now lasts only for this session.
    bool archivePasswordSessionOnly() const { return m_archivePasswordSessionOnly; }
    const std::optional<KeyCombo>& customShowAllCombo() const { return m_customShowAllCombo; }
    const std::optional<KeyCombo>& customNewShelfCombo() const { return m_customNewShelfCombo; }
    const std::optional<KeyCombo>& customTuckLeftCombo() const { return m_customTuckLeftCombo; }
    const std::optional<KeyCombo>& customTuckRightCombo() const { return m_customTuckRightCombo; }
    const QMap<QString, KeyCombo>& customShelfCombos() const { return m_customShelfCombos; }
    const QList<QList<double>>& savedCustomColors() const { return m_savedCustomColors; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    void setScreenshotFolder(const QUrl& value);
    void setShelfHotkeys(const QMap<QString, QString>& value);
    void setInputMonitoringGranted(bool value);
    void setConvDefaultOutputFolder(const QUrl& value);
    void setConvDefaultImageFormat(ImageOutputFormat value);
    // Assigns the password and hands it to the keychain without waiting.
    void setArchivePassword(const QString& value);
    // Assigns the password of a field still being typed in; storeArchivePassword() hands it over.
    void editArchivePassword(const QString& value);
    // Hands an edited password to the keychain, once.
    void storeArchivePassword();
    void setCustomShowAllCombo(const std::optional<KeyCombo>& value);
    void setCustomNewShelfCombo(const std::optional<KeyCombo>& value);
    void setCustomTuckLeftCombo(const std::optional<KeyCombo>& value);
    void setCustomTuckRightCombo(const std::optional<KeyCombo>& value);
    void setCustomShelfCombos(const QMap<QString, KeyCombo>& value);
    void setSavedCustomColors(const QList<QList<double>>& value);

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

    // The plain settings of AppSettingsTable.h.
// clang-format off
#define BRIMVALE_SETTING_ACCESSORS(Type, name, Name, rule, fallback, effect)                                 \
    SettingArg<Type> name() const { return m_##name; }                                                       \
    void set##Name(SettingArg<Type> value);
    // clang-format on
    BRIMVALE_PLAIN_SETTINGS(BRIMVALE_SETTING_ACCESSORS)
#undef BRIMVALE_SETTING_ACCESSORS

Q_SIGNALS:
    void screenshotFolderChanged();
    void shelfHotkeysChanged();
    void inputMonitoringGrantedChanged();
    void convDefaultOutputFolderChanged();
    void convDefaultImageFormatChanged();
    void archivePasswordChanged();
    void archivePasswordSessionOnlyChanged();
    void customShowAllComboChanged();
    void customNewShelfComboChanged();
    void customTuckLeftComboChanged();
    void customTuckRightComboChanged();
    void customShelfCombosChanged();
    void savedCustomColorsChanged();
    void launchAtLoginChanged();

    // The side effects, announced once the key is written; the application connects the services that
    // carry them out. After the screenshot switch was assigned: the watcher runs exactly while it is on.
    void screenshotCaptureSwitched(bool on);
    // After a new screenshot folder was assigned while capture is on: the watch moves there.
    void screenshotFolderMoved();
    // After a hot-key combination was stored, once loading is over: every hot key is registered again.
    void hotkeyCombosStored();

#define BRIMVALE_SETTING_SIGNAL(Type, name, Name, rule, fallback, effect) void name##Changed();
    BRIMVALE_PLAIN_SETTINGS(BRIMVALE_SETTING_SIGNAL)
#undef BRIMVALE_SETTING_SIGNAL

private:
    // What a plain setting's setter does after writing its key (the table's last column).
    enum class SideEffect {
        none,
        shelfSizeNotice,     // posts AppNotifications::shelfSizeChanged
        updateChannelNotice, // posts AppNotifications::updateChannelChanged
        screenshotCapture,   // screenshotCaptureSwitched
        taskbarPolicy,       // applyTaskbarPolicy(), once loading is over
    };

    void load();
    void loadArchivePassword() const;
    void archivePasswordRead(const SecretRead& read);
    void noteSecretStorage(bool persisted);
    QUrl readBookmarkedFolder(const QString& bookmarkKey) const;
    void runSideEffect(SideEffect effect);
    void storeShelfMap(const QMap<QString, KeyCombo>& map);
    void storeShelfHotkeys(const QMap<QString, QString>& map);

    UserDefaults& m_defaults;
    bool m_initialized = false;
    QUrl m_screenshotFolder{};
    QMap<QString, QString> m_shelfHotkeys{};
    bool m_inputMonitoringGranted = false;
    QUrl m_convDefaultOutputFolder{};
    mutable std::optional<ImageOutputFormat> m_convDefaultImageFormat;
    mutable QString m_archivePassword{};
    // Asked of the keychain, and whether it answered (or a password was assigned first).
    mutable bool m_archivePasswordAsked = false;
    bool m_archivePasswordKnown = false;
    // Typed, not yet handed to the keychain.
    bool m_archivePasswordEdited = false;
    bool m_archivePasswordSessionOnly = false;
    std::vector<std::pair<QPointer<const QObject>, std::function<void(const QString&)>>>
        m_archivePasswordWaiters;
    std::optional<KeyCombo> m_customShowAllCombo{};
    std::optional<KeyCombo> m_customNewShelfCombo{};
    std::optional<KeyCombo> m_customTuckLeftCombo{};
    std::optional<KeyCombo> m_customTuckRightCombo{};
    QMap<QString, KeyCombo> m_customShelfCombos{};
    QList<QList<double>> m_savedCustomColors{};
    bool m_launchAtLogin = false;
#define BRIMVALE_SETTING_MEMBER(Type, name, Name, rule, fallback, effect) Type m_##name = fallback;
    BRIMVALE_PLAIN_SETTINGS(BRIMVALE_SETTING_MEMBER)
#undef BRIMVALE_SETTING_MEMBER
};
