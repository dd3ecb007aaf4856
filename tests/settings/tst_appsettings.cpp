/*
 * Drives the application settings through whole lifetimes: a store is filled, a settings object is
 * built over it, values are assigned, and a second object often reads the result as the next start
 * would. Each test goes through load(), which replaces both store and settings, so a reference
 * from an earlier load() must not be used afterwards. Side effects are watched through spies on
 * shared services and a recorder for the taskbar policy. Those services outlive a test, so init()
 * and cleanup() put them back to a known state. The plain settings are checked row by row from the
 * table macro, while combinations, folders, colours and the archive password have tests of their
 * own.
 */
#include "app/ServiceWiring.h"
#include "hotkeys/HotkeyManager.h"
#include "inbound/ScreenshotWatcher.h"
#include "platform/AppNotifications.h"
#include "platform/Bookmark.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"
#include "platform/StoredFileWriter.h"
#include "platform/TaskbarPolicy.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/AppSettingsTable.h"

#include "SecretTestTools.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// Digits only, so these keys look the same in upper and lower case and can be written out by hand
// in the JSON texts below. Tests that care about case use an id with letters instead.
const QUuid kShelfA = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
const QUuid kShelfB = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
const QUuid kShelfC = QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));
// 0xC0000 is 0x80000 + 0x40000 and appears as 786432 in the stored JSON; 0x80000 alone is 524288.
// With key code 2 they display as Ctrl+Alt+D and Alt+D.
const KeyCombo kCtrlOptD{2, 0xC0000};
const KeyCombo kOptD{2, 0x80000};

// Goes through the settings' own key function, so the maps expected here follow the form the
// settings use. That form has upper-case letters and no braces.
QString key(const QUuid& id) {
    return AppSettings::shelfKey(id);
}

// An absent shelf becomes a word rather than an empty text, so a failed row in readingRules shows
// plainly which of the two was read.
QString show(const std::optional<QUuid>& id) {
    return id ? key(*id) : QStringLiteral("none");
}

// Compares folders by local path, the same form in which flattenDefaultDestination is stored.
QString show(const QUrl& url) {
    return url.isEmpty() ? QStringLiteral("none") : url.toLocalFile();
}

QString show(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// How a setting reads, as text, by its stored key.
const QMap<QString, std::function<QString(const AppSettings&)>>& readers() {
    // Built on the first call and kept, so the returned reference stays valid. The lambdas take
    // the settings as an argument and capture nothing, which lets one map serve every object that
    // load() makes.
    static const QMap<QString, std::function<QString(const AppSettings&)>> map{
        {"dragMode", [](const AppSettings& s) { return rawValue(s.dragMode()); }},
        {"closeWhenEmpty", [](const AppSettings& s) { return show(s.closeWhenEmpty()); }},
        {"maxFilesPerShelf", [](const AppSettings& s) { return QString::number(s.maxFilesPerShelf()); }},
        {"theme", [](const AppSettings& s) { return rawValue(s.theme()); }},
        {"shelfLayout", [](const AppSettings& s) { return rawValue(s.shelfLayout()); }},
        {"shelfSize", [](const AppSettings& s) { return rawValue(s.shelfSize()); }},
        {"screenshotEnabled", [](const AppSettings& s) { return show(s.screenshotEnabled()); }},
        {"screenshotUseTempShelf", [](const AppSettings& s) { return show(s.screenshotUseTempShelf()); }},
        {"screenshotShelfID", [](const AppSettings& s) { return show(s.screenshotShelfID()); }},
        {"defaultShelfID", [](const AppSettings& s) { return show(s.defaultShelfID()); }},
        {"automaticUpdateChecks", [](const AppSettings& s) { return show(s.automaticUpdateChecks()); }},
        {"useNightlyChannel", [](const AppSettings& s) { return show(s.useNightlyChannel()); }},
        {"showInDock", [](const AppSettings& s) { return show(s.showInDock()); }},
        {"convDefaultImageQuality",
         [](const AppSettings& s) { return QString::number(s.convDefaultImageQuality()); }},
        {"convDefaultImageFormat", [](const AppSettings& s) { return rawValue(s.convDefaultImageFormat()); }},
        {"convDefaultImageDimensions",
         [](const AppSettings& s) { return rawValue(s.convDefaultImageDimensions()); }},
        {"convDefaultFrameRate", [](const AppSettings& s) { return rawValue(s.convDefaultFrameRate()); }},
        {"convDefaultChannels", [](const AppSettings& s) { return rawValue(s.convDefaultChannels()); }},
        {"convDefaultSampleRate", [](const AppSettings& s) { return rawValue(s.convDefaultSampleRate()); }},
        {"convDefaultProResProfile",
         [](const AppSettings& s) { return rawValue(s.convDefaultProResProfile()); }},
        {"convDefaultOutputMode", [](const AppSettings& s) { return rawValue(s.convDefaultOutputMode()); }},
        {"flattenDefaultDestination",
         [](const AppSettings& s) { return show(s.flattenDefaultDestination()); }},
        {"flattenDuplicateMode", [](const AppSettings& s) { return rawValue(s.flattenDuplicateMode()); }},
        {"flattenOperation", [](const AppSettings& s) { return rawValue(s.flattenOperation()); }},
        {"archiveFormat", [](const AppSettings& s) { return rawValue(s.archiveFormat()); }},
        {"compressionLevel", [](const AppSettings& s) { return rawValue(s.compressionLevel()); }},
        {"pwGenLength", [](const AppSettings& s) { return QString::number(s.pwGenLength()); }},
        {"pwGenSymbolSet", [](const AppSettings& s) { return s.pwGenSymbolSet(); }},
        {"pwGenExcludeChars", [](const AppSettings& s) { return s.pwGenExcludeChars(); }},
        {"pwGenMinNumbers", [](const AppSettings& s) { return QString::number(s.pwGenMinNumbers()); }},
        {"pwGenMinSymbols", [](const AppSettings& s) { return QString::number(s.pwGenMinSymbols()); }},
        {"pwGenUppercase", [](const AppSettings& s) { return show(s.pwGenUppercase()); }},
    };
    return map;
}

// The keys of the plain settings, as every earlier version stored them.
const QStringList kPlainSettingKeys{
    "dragMode",
    "closeWhenEmpty",
    "maxFilesPerShelf",
    "theme",
    "shelfLayout",
    "shelfSize",
    "screenshotEnabled",
    "screenshotShelfID",
    "screenshotUseTempShelf",
    "shelfHotkeysEnabled",
    "globalShortcut",
    "newShelfShortcut",
    "automaticUpdateChecks",
    "useNightlyChannel",
    "hotkeyPinEnabled",
    "hotkeyHoldUntilHotkey",
    "sendToFinderEnabled",
    "defaultShelfID",
    "showZipFeature",
    "showBatchRenameFeature",
    "showSendToShelfFeature",
    "showFlattenFeature",
    "showConvertFeature",
    "clearShelfAfterConversion",
    "createConvertedShelf",
    "convDefaultOutputMode",
    "convDefaultVideoFormat",
    "convDefaultProResProfile",
    "convDefaultVideoCRF",
    "convDefaultAudioFormat",
    "convDefaultSampleRate",
    "convDefaultChannels",
    "convDefaultVideoChannels",
    "convDefaultFrameRate",
    "convDefaultBurnSubtitles",
    "convDefaultImageQuality",
    "convDefaultImageDimensions",
    "convDefaultPreserveImageMetadata",
    "convDefaultRemoveImageBackground",
    "flattenDefaultDestination",
    "flattenDuplicateMode",
    "flattenOperation",
    "archiveFormat",
    "compressionLevel",
    "archivePasswordEnabled",
    "pwGenLength",
    "pwGenUppercase",
    "pwGenLowercase",
    "pwGenNumbers",
    "pwGenSymbols",
    "pwGenSymbolSet",
    "pwGenExcludeChars",
    "pwGenMinUppercase",
    "pwGenMinLowercase",
    "pwGenMinNumbers",
    "pwGenMinSymbols",
    "showInDock",
};

// A value of the setting's type other than `value`, that its reading rule reads back as it is.
template <typename T> T otherThan(const T& value) {
    // The branches follow the types used by the settings table. Each must give a value that
    // survives storing and loading unchanged, because checkPlainSetting compares it again after a
    // simulated restart.
    if constexpr (std::is_same_v<T, bool>) {
        return !value;
    } else if constexpr (std::is_same_v<T, qint64>) {
        // Seven more stays within the limits applied at loading: an image quality of 90 becomes
        // 97, still below the cap of 100, and a password length of 16 becomes 23. A much larger
        // step would make the quality come back clamped.
        return value + 7;
    } else if constexpr (std::is_same_v<T, QString>) {
        // Appending works for an empty default too, and the result is never empty.
        return value + QStringLiteral("~x");
    } else if constexpr (std::is_same_v<T, QUrl>) {
        // The space in the path shows that the store holds a plain local path and not a
        // percent-encoded URL.
        return QUrl::fromLocalFile(QStringLiteral("/srv/table row"));
    } else if constexpr (std::is_same_v<T, std::optional<QUuid>>) {
        // Letters, so that the stored form shows its case.
        const QUuid lettered = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
        // Falls back to another shelf if the lettered one is already the value, so the result
        // always differs.
        return value == lettered ? kShelfA : lettered;
    } else {
        // A setting of a type with no branch above stops the build here instead of being treated
        // as an enum.
        static_assert(std::is_enum_v<T>);
        for (T c : allCases<T>()) {
            if (c != value)
                return c;
        }
        // Reached only by an enum with no second case. The caller checks that the sample differs
        // from the default, so such a setting fails there rather than passing without a real
        // change.
        return value;
    }
}

// The value as the user defaults must hold it.
template <typename T> QVariant storedForm(const T& value) {
    // Absence is stored as an empty string for folders and shelves, so the key still exists after
    // such an assignment. Enums are stored by their raw value, which can differ from the case
    // name: sevenZip is stored as 7z.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, QString>)
        return QVariant(value);
    else if constexpr (std::is_same_v<T, QUrl>)
        return QVariant(value.isEmpty() ? QString() : value.toLocalFile());
    else if constexpr (std::is_same_v<T, std::optional<QUuid>>)
        return QVariant(value ? key(*value) : QString());
    else
        return QVariant(rawValue(value));
}

} // namespace

// Qt Test uses one object for all test functions and calls init() before and cleanup() after each
// data row, so the members carry over unless they are reset there. The settings write into the
// store they were built over; the declaration order therefore destroys them before it.
class TestAppSettings : public QObject {
    Q_OBJECT

private:
    // Holds the store files of one test. Replacing it in init() deletes the previous directory
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Delayed work runs only when a test advances this scheduler, which makes it possible to see
    // that a write is pending before it happens.
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    // Both spies are replaced by load(), so their counts start at zero with each new settings
    // object.
    std::unique_ptr<QSignalSpy> m_posted;
    std::unique_ptr<QSignalSpy> m_registered;
    // The values handed to the taskbar policy's applier, in order and with repeats, as the tests
    // count applications and not just the last state.
    QList<bool> m_taskbarApplied;
    // Never reset, so no two loads in the run share a file name.
    int m_loads = 0;

    // A fresh settings object over `stored`, with the store's file already written.
    // Lets the secret store's answers, and what follows them, arrive.
    void settle() {
        // One answer may queue further work, so a single pass is not enough. Each turn first
        // delivers posted events, then runs what is due on the manual scheduler without moving its
        // clock. The number of turns is fixed: a longer chain of answers would need more.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            m_scheduler->get().advance(0);
        }
    }
    // Waits for the answer itself, whereas archivePassword() returns at once with whatever is
    // known so far. Only the event loop runs while waiting; the manual scheduler is not advanced.
    static QString passwordOnceKnown(AppSettings& settings) {
        // Optional, so that an answer with an empty password is told apart from no answer yet.
        std::optional<QString> known;
        // Declared after the variable the callback writes to, and so destroyed before it. Swapping
        // the two would let the context outlive the variable.
        QObject context;
        settings.readArchivePassword(&context, [&known](const QString& password) { known = password; });
        (void)QTest::qWaitFor([&known] { return known.has_value(); }, 5000);
        // A timeout gives a text no test expects, so it cannot pass for an empty password.
        return known.value_or(QStringLiteral("(no answer)"));
    }

    // Builds a store holding exactly the given keys and a settings object over it, as one program
    // start. The returned reference ends with the next load() or with cleanup().
    AppSettings& load(const QVariantMap& stored = {}) {
        // The old settings go first, while the store they write to still exists.
        m_settings.reset();
        // A new file each time: the store being replaced flushes to its own.
        m_defaults = std::make_unique<UserDefaults>(
            m_dir->filePath(QStringLiteral("defaults-%1.json").arg(++m_loads)));
        // The values are put in and written out before the settings are built. From then on a
        // pending write or an extra key can only come from the settings themselves.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_defaults->setValue(it.key(), it.value());
        // An empty profile is not synchronised, so that emptyProfileLoadsDefaults can check that
        // no file appears on disk.
        if (!stored.isEmpty())
            m_defaults->synchronize();
        // The spies exist before the settings do, so anything posted or registered during
        // construction is counted. Made later, they would let the tests for silent loading pass
        // without proof.
        m_posted = std::make_unique<QSignalSpy>(&EventBus::shared(), &EventBus::posted);
        m_registered = std::make_unique<QSignalSpy>(&HotkeyManager::shared(), &HotkeyManager::registered);
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        // The shared pointer and the wiring are set after construction, so the side effects seen
        // by the tests follow from assignments and not from reading the store.
        AppSettings::setShared(m_settings.get());
        ServiceWiring::connectSettings(*m_settings);
        return *m_settings;
    }

    // Keeps order and repeats: two equal assignments must give two names. A posted argument of
    // another type would come out as an empty name.
    QStringList postedNames() const {
        QStringList names;
        for (const QList<QVariant>& call : *m_posted)
            names.append(call.at(0).value<Notification>().name);
        return names;
    }

    // A missing value reads as a text that no expected JSON matches, so the comparison fails with
    // a readable message. Calling value() on the optional would throw instead.
    QByteArray storedData(const QString& k) const {
        return m_defaults->data(k).value_or(QByteArray("<none>"));
    }

    // One row of the plain settings' table: its default from an empty store; every assignment announced
    // and written under its key in its stored form, followed by its side effect alone; the value read
    // back by the next start.
    template <typename T>
    void checkPlainSetting(const QString& k, const QString& effect, const T& fallback,
                           SettingArg<T> (AppSettings::*get)() const, void (AppSettings::*set)(SettingArg<T>),
                           void (AppSettings::*changedSignal)()) {
        // The store is empty, so the getter can only return the built-in default.
        AppSettings& s = load();
        QCOMPARE((s.*get)(), fallback);
        QSignalSpy changed(&s, changedSignal);
        QSignalSpy captureSwitched(&s, &AppSettings::screenshotCaptureSwitched);

        (s.*set)(fallback);
        // Assigning the value already held still counts as a change. The totals of two further
        // down rely on this: one for the default, one for the sample.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_defaults->object(k), storedForm(fallback));
        const T sample = otherThan(fallback);
        // Guards the rest of the check: with equal values the second assignment and the restart
        // would prove nothing.
        QVERIFY(!(sample == fallback));
        (s.*set)(sample);
        QCOMPARE((s.*get)(), sample);
        QCOMPARE(changed.size(), 2);
        // The whole key list is compared, so a setter that also writes some other key fails here.
        QCOMPARE(m_defaults->keys(), QStringList{k});
        QCOMPARE(m_defaults->object(k), storedForm(sample));

        // Turns the effect word of the table row into the notification expected. A word that
        // stands for another effect, or for none, gives an empty name, and then nothing at all may
        // have been posted.
        const QString notice = effect == QLatin1String("shelfSizeNotice") ? AppNotifications::shelfSizeChanged
                               : effect == QLatin1String("updateChannelNotice")
                                   ? AppNotifications::updateChannelChanged
                                   : QString();
        QCOMPARE(postedNames(), notice.isEmpty() ? QStringList() : (QStringList{notice, notice}));
        // Each effect is checked for every setting, with zero expected where the row does not name
        // it. This is how a side effect wired to the wrong setting is found.
        QCOMPARE(captureSwitched.size(), effect == QLatin1String("screenshotCapture") ? 2 : 0);
        QCOMPARE(m_taskbarApplied.size(), effect == QLatin1String("taskbarPolicy") ? 2 : 0);
        // The switch effects carry the new value, so their order is checked too. For other types
        // the braces with the two values would not compile as a list of bool, hence the
        // compile-time condition.
        if constexpr (std::is_same_v<T, bool>) {
            if (captureSwitched.size() == 2) {
                QCOMPARE(captureSwitched.at(0).at(0), QVariant(fallback));
                QCOMPARE(captureSwitched.at(1).at(0), QVariant(sample));
            }
            if (!m_taskbarApplied.isEmpty())
                QCOMPARE(m_taskbarApplied, (QList<bool>{fallback, sample}));
        }
        // Registering hotkeys belongs to the combination setters; no plain setting may do it, not
        // even the older shortcut settings.
        QVERIFY(m_registered->isEmpty());
        ScreenshotWatcher::shared().stop();

        // Synchronising puts the values on disk, where the second store object reads them. Without
        // it the restart could see an older file or none.
        QVERIFY(m_defaults->synchronize());
        UserDefaults nextStart(m_defaults->filePath());
        const AppSettings again(nextStart);
        // The start-up conversion of the older shortcuts turns these off again.
        const bool convertedAtStart = k == QLatin1String("globalShortcut") ||
                                      k == QLatin1String("newShelfShortcut") ||
                                      k == QLatin1String("shelfHotkeysEnabled");
        // The older shortcut settings are stored correctly, as checked above, but the next
        // construction converts and clears them, so their defaults are expected here and not the
        // sample.
        QCOMPARE((again.*get)(), convertedAtStart ? fallback : sample);
    }

private Q_SLOTS:
    // Runs before each row. Anything a failed test left behind in a shared service has to be
    // undone here, because a failing QCOMPARE returns early and skips the rest of its function.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        // Passwords go to memory, so the tests neither read nor change the keychain of the user
        // running them.
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        HotkeyManager::shared().setExistingShelfKeysQuery({});
        ScreenshotWatcher::shared().stop();
        m_taskbarApplied.clear();
        // The applier captures this object; cleanup() replaces it with an empty one.
        TaskbarPolicy::setApplier([this](bool show) { m_taskbarApplied.append(show); });
        // Launching at login is read from this file and not from the store, so a leftover would
        // make the empty profile report true.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/autostart/brimvale.desktop"));
    }

    // The order matters: the shared pointer is cleared before the object it points to goes, the
    // settings go before their store, and the scheduler goes last because the store's delayed
    // writes run on it.
    void cleanup() {
        AppSettings::setShared(nullptr);
        m_settings.reset();
        m_defaults.reset();
        m_scheduler.reset();
        TaskbarPolicy::setApplier({});
    }

    // Pins the default of each setting. These values are what a user who never touched a setting
    // gets, so a changed default shows up here and, for plain settings, again in plainSettings.
    void emptyProfileLoadsDefaults() {
        const AppSettings& s = load();
        QVERIFY(s.initialized());
        QCOMPARE(s.dragMode(), DragMode::copy);
        QCOMPARE(s.closeWhenEmpty(), false);
        QCOMPARE(s.maxFilesPerShelf(), 0);
        QCOMPARE(s.theme(), AppTheme::system);
        QCOMPARE(s.shelfLayout(), ShelfLayout::list);
        QCOMPARE(s.shelfSize(), ShelfSize::compact);
        QCOMPARE(s.screenshotEnabled(), false);
        QCOMPARE(s.screenshotShelfID(), std::nullopt);
        QCOMPARE(s.screenshotUseTempShelf(), true);
        QVERIFY(s.screenshotFolder().isEmpty());
        QCOMPARE(s.shelfHotkeysEnabled(), false);
        QVERIFY(s.shelfHotkeys().isEmpty());
        QCOMPARE(s.globalShortcut(), GlobalShortcut::none);
        QCOMPARE(s.newShelfShortcut(), GlobalShortcut::none);
        QCOMPARE(s.inputMonitoringGranted(), false); // offscreen, no X server
        QCOMPARE(s.automaticUpdateChecks(), true);
        QCOMPARE(s.useNightlyChannel(), false);
        QCOMPARE(s.hotkeyPinEnabled(), true);
        QCOMPARE(s.hotkeyHoldUntilHotkey(), false);
        QCOMPARE(s.sendToFinderEnabled(), true);
        QCOMPARE(s.defaultShelfID(), std::nullopt);
        QVERIFY(s.showZipFeature() && s.showBatchRenameFeature() && s.showSendToShelfFeature() &&
                s.showFlattenFeature() && s.showConvertFeature());
        QCOMPARE(s.clearShelfAfterConversion(), false);
        QCOMPARE(s.createConvertedShelf(), true);
        QVERIFY(s.convDefaultOutputFolder().isEmpty());
        QCOMPARE(s.convDefaultOutputMode(), ConversionOutputMode::flatFolder);
        QCOMPARE(s.convDefaultVideoFormat(), VideoOutputFormat::prores);
        QCOMPARE(s.convDefaultProResProfile(), ProResProfile::p422hq);
        QCOMPARE(s.convDefaultVideoCRF(), VideoQualityCRF::high);
        QCOMPARE(s.convDefaultAudioFormat(), AudioOutputFormat::wav);
        QCOMPARE(s.convDefaultSampleRate(), AudioSampleRate::original);
        QCOMPARE(s.convDefaultChannels(), AudioChannels::original);
        QCOMPARE(s.convDefaultVideoChannels(), AudioChannels::original);
        QCOMPARE(s.convDefaultFrameRate(), VideoFrameRate::original);
        QCOMPARE(s.convDefaultBurnSubtitles(), true);
        QCOMPARE(s.convDefaultImageFormat(), ImageOutputFormat::png);
        QCOMPARE(s.convDefaultImageQuality(), 90);
        QCOMPARE(s.convDefaultImageDimensions(), ImageDimensionsPreset::original);
        QCOMPARE(s.convDefaultPreserveImageMetadata(), true);
        QCOMPARE(s.convDefaultRemoveImageBackground(), false);
        QVERIFY(s.flattenDefaultDestination().isEmpty());
        QCOMPARE(s.flattenDuplicateMode(), FlattenDuplicateMode::keepForReview);
        QCOMPARE(s.flattenOperation(), FlattenOperation::copy);
        QCOMPARE(s.archiveFormat(), ArchiveFormat::zip);
        QCOMPARE(s.compressionLevel(), CompressionLevel::normal);
        QCOMPARE(s.archivePassword(), QString());
        QCOMPARE(s.archivePasswordEnabled(), false);
        QCOMPARE(s.customShowAllCombo(), std::nullopt);
        QCOMPARE(s.customNewShelfCombo(), std::nullopt);
        QCOMPARE(s.customTuckLeftCombo(), std::nullopt);
        QCOMPARE(s.customTuckRightCombo(), std::nullopt);
        QVERIFY(s.customShelfCombos().isEmpty());
        QVERIFY(s.savedCustomColors().isEmpty());
        QCOMPARE(s.pwGenLength(), 16);
        QVERIFY(s.pwGenUppercase() && s.pwGenLowercase() && s.pwGenNumbers() && !s.pwGenSymbols());
        QCOMPARE(s.pwGenSymbolSet(), QStringLiteral("!@#$%^&*"));
        QCOMPARE(s.pwGenExcludeChars(), QString());
        QCOMPARE(s.pwGenMinUppercase(), 1);
        QCOMPARE(s.pwGenMinLowercase(), 1);
        QCOMPARE(s.pwGenMinNumbers(), 1);
        QCOMPARE(s.pwGenMinSymbols(), 0);
        QCOMPARE(s.showInDock(), false);
        QCOMPARE(s.launchAtLogin(), false);

        // Reading defaults must leave no trace: no key, no write waiting, no file, no notification
        // and no registration. Storing defaults at the start would freeze them for that user.
        QVERIFY(m_defaults->keys().isEmpty());
        QVERIFY(!m_defaults->hasPendingWrite());
        QVERIFY(!QFile::exists(m_defaults->filePath()));
        QVERIFY(m_posted->isEmpty());
        QVERIFY(m_registered->isEmpty());
        QVERIFY(m_taskbarApplied.isEmpty());
        QVERIFY(!ScreenshotWatcher::shared().isRunning());
    }

    // Each row stores one raw value and names the text that readers() must give. Where the stored
    // value is not accepted, the expected text is the setting's default.
    void readingRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("reads");
        // The letters make the case visible: an id stored in lower case must read in upper case,
        // which an id made of digits could not show.
        const QString lowerUuid = QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd");
        const QString upperUuid = lowerUuid.toUpper();
        // The stored type counts as much as the content, and the rules differ by setting.
        // maxFilesPerShelf takes the text 12 and cuts 2.9 to 2, while pwGenMinNumbers refuses both
        // text and 2.5 and keeps its default 1. Image quality is clamped, 150 to 100 and -5 to 0,
        // but 80.5 is refused and gives 90. A password length of 0 or less gives 16, yet 500
        // stays. Raw enum values are case-sensitive: Dark reads as system. Some older values are
        // mapped, such as dimensions 9:16 to 16:9.
        const QList<std::tuple<const char*, const char*, QVariant, QString>> rows{
            {"maxFiles text 12", "maxFilesPerShelf", "12", "12"},
            {"maxFiles text abc", "maxFilesPerShelf", "abc", "0"},
            {"maxFiles -3", "maxFilesPerShelf", -3, "-3"},
            {"maxFiles 2.9", "maxFilesPerShelf", 2.9, "2"},
            {"maxFiles data", "maxFilesPerShelf", QByteArray("12"), "0"},
            {"closeWhenEmpty text YES", "closeWhenEmpty", "YES", "true"},
            {"closeWhenEmpty text no", "closeWhenEmpty", "no", "false"},
            {"closeWhenEmpty 7", "closeWhenEmpty", 7, "true"},
            {"useTempShelf text NO", "screenshotUseTempShelf", "NO", "true"},
            {"useTempShelf false", "screenshotUseTempShelf", false, "false"},
            {"useTempShelf 0", "screenshotUseTempShelf", 0, "false"},
            {"useTempShelf 2", "screenshotUseTempShelf", 2, "true"},
            {"useTempShelf array", "screenshotUseTempShelf", QVariantList{false}, "true"},
            {"screenshotEnabled 1", "screenshotEnabled", 1, "true"},
            {"automaticUpdateChecks text NO", "automaticUpdateChecks", "NO", "true"},
            {"automaticUpdateChecks false", "automaticUpdateChecks", false, "false"},
            {"nightly text YES", "useNightlyChannel", "YES", "false"},
            {"showInDock data", "showInDock", QByteArray("\x01"), "false"},
            {"theme Dark", "theme", "Dark", "system"},
            {"theme onyx", "theme", "onyx", "onyx"},
            {"theme number", "theme", 3, "system"},
            {"theme dictionary", "theme", QVariantMap{{"theme", "dark"}}, "system"},
            {"layout Grid", "shelfLayout", "Grid", "list"},
            {"layout grid", "shelfLayout", "grid", "grid"},
            {"dragMode move", "dragMode", "move", "move"},
            {"dragMode data", "dragMode", QByteArray("move"), "copy"},
            {"shelfSize large", "shelfSize", "large", "large"},
            {"screenshot shelf lower case", "screenshotShelfID", lowerUuid, upperUuid},
            {"screenshot shelf empty", "screenshotShelfID", "", "none"},
            {"screenshot shelf braces", "screenshotShelfID", "{" + lowerUuid + "}", "none"},
            {"screenshot shelf no uuid", "screenshotShelfID", "shelf", "none"},
            {"default shelf upper", "defaultShelfID", upperUuid, upperUuid},
            {"default shelf number", "defaultShelfID", 5, "none"},
            {"image quality 150", "convDefaultImageQuality", 150, "100"},
            {"image quality -5", "convDefaultImageQuality", -5, "0"},
            {"image quality text 80", "convDefaultImageQuality", "80", "90"},
            {"image quality 80.0", "convDefaultImageQuality", 80.0, "80"},
            {"image quality 80.5", "convDefaultImageQuality", 80.5, "90"},
            {"image format webp", "convDefaultImageFormat", "org.webmproject.webp", "org.webmproject.webp"},
            {"image format bmp", "convDefaultImageFormat", "com.microsoft.bmp", "public.png"},
            {"image format Webp", "convDefaultImageFormat", "webp", "public.png"},
            {"dimensions 9:16", "convDefaultImageDimensions", "9:16", "16:9"},
            {"dimensions 1920:1080", "convDefaultImageDimensions", "1920:1080", "16:9"},
            {"dimensions Square", "convDefaultImageDimensions", "Square", "original"},
            {"frame rate ratio", "convDefaultFrameRate", "24000/1001", "24000/1001"},
            {"frame rate decimal", "convDefaultFrameRate", "23.976", "original"},
            {"channels 2", "convDefaultChannels", "2", "2"},
            {"channels stereo", "convDefaultChannels", "stereo", "original"},
            {"sample rate as number", "convDefaultSampleRate", 48000, "48000"},
            {"prores 3", "convDefaultProResProfile", "3", "3"},
            {"prores 6", "convDefaultProResProfile", "6", "3"},
            {"output mode mirror", "convDefaultOutputMode", "mirrorTree", "mirrorTree"},
            {"flatten destination empty", "flattenDefaultDestination", "", "none"},
            {"flatten destination path", "flattenDefaultDestination", "/srv/out", "/srv/out"},
            {"duplicates OverwriteNewest", "flattenDuplicateMode", "OverwriteNewest", "keepForReview"},
            {"duplicates overwriteNewest", "flattenDuplicateMode", "overwriteNewest", "overwriteNewest"},
            {"operation move", "flattenOperation", "move", "move"},
            {"operation Move", "flattenOperation", "Move", "copy"},
            {"archive 7z", "archiveFormat", "7z", "7z"},
            {"archive sevenZip", "archiveFormat", "sevenZip", "zip"},
            {"compression max", "compressionLevel", "max", "max"},
            {"pw length 0", "pwGenLength", 0, "16"},
            {"pw length -4", "pwGenLength", -4, "16"},
            {"pw length 500", "pwGenLength", 500, "500"},
            {"pw length text 24", "pwGenLength", "24", "24"},
            {"symbol set empty", "pwGenSymbolSet", "", ""},
            {"symbol set number", "pwGenSymbolSet", 123, "123"},
            {"symbol set data", "pwGenSymbolSet", QByteArray("%"), "!@#$%^&*"},
            {"exclude chars", "pwGenExcludeChars", "0O", "0O"},
            {"min numbers 2.5", "pwGenMinNumbers", 2.5, "1"},
            {"min numbers 3", "pwGenMinNumbers", 3, "3"},
            {"min numbers text 2", "pwGenMinNumbers", "2", "1"},
            {"min symbols true", "pwGenMinSymbols", true, "0"},
            {"uppercase text NO", "pwGenUppercase", "NO", "true"},
        };
        for (const auto& [name, k, stored, reads] : rows)
            QTest::newRow(name) << QString::fromLatin1(k) << stored << reads;
    }

    void readingRules() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, reads);
        // A key without a reader would yield an empty function, and calling that throws. This
        // turns it into an ordinary failure.
        QVERIFY(readers().contains(key));
        const AppSettings& s = load({{key, stored}});
        QCOMPARE(readers().value(key)(s), reads);
        // Loading wrote nothing back and announced nothing.
        QCOMPARE(m_defaults->keys(), QStringList{key});
        // Holds also for rows whose value is corrected while reading: a stored quality of 150
        // reads as 100, but the store is left alone until somebody assigns the setting.
        QVERIFY(!m_defaults->hasPendingWrite());
        QVERIFY(m_posted->isEmpty());
        // A stored screenshotEnabled of 1 reads as true, and even then loading alone does not
        // start the watcher.
        QVERIFY(!ScreenshotWatcher::shared().isRunning());
    }

    // One row per key, so a failure names the setting and the other rows still run.
    void plainSettings_data() {
        QTest::addColumn<QString>("key");
        for (const QString& k : kPlainSettingKeys)
            QTest::newRow(qPrintable(k)) << k;
    }

    void plainSettings() {
        QFETCH(QString, key);
        bool inTable = false;
// Expands to one condition for each table row, of which only the row matching the fetched key
// runs. The member names are pasted together: closeWhenEmpty gives setCloseWhenEmpty and
// closeWhenEmptyChanged, so a new row needs a getter, setter and signal named in this way. The
// rule column is not used, since readingRules covers reading.
#define CHECK_ROW(Type, name, Name, rule, fallback, effect)                                                  \
    if (key == QLatin1String(#name)) {                                                                       \
        inTable = true;                                                                                      \
        checkPlainSetting<Type>(key, QStringLiteral(#effect), Type(fallback), &AppSettings::name,            \
                                &AppSettings::set##Name, &AppSettings::name##Changed);                       \
    }
        BRIMVALE_PLAIN_SETTINGS(CHECK_ROW)
#undef CHECK_ROW
        QVERIFY2(inTable, "the table has no row for this key");
    }

    // plainSettings finds a key that has no row; this also finds a row whose key is not in the
    // list, and a row entered twice. Both lists are sorted because the order of the table is free.
    void tableHoldsOnlyTheStoredKeys() {
        QStringList rows;
#define ROW_KEY(Type, name, Name, rule, fallback, effect) rows.append(QStringLiteral(#name));
        BRIMVALE_PLAIN_SETTINGS(ROW_KEY)
#undef ROW_KEY
        QStringList expected = kPlainSettingKeys;
        rows.sort();
        expected.sort();
        QCOMPARE(rows, expected);
    }

    void everyAssignmentWritesItsKey() {
        // Both stored values read differently from how they are written, so assigning a setting to
        // itself visibly changes the store: the id becomes upper case and 9:16 becomes 16:9. A
        // setter that skipped equal values would leave the old forms in place.
        AppSettings& s = load({{"screenshotShelfID", "a1b2c3d4-0000-4000-8000-00000000abcd"},
                               {"convDefaultImageDimensions", "9:16"}});
        s.setScreenshotShelfID(s.screenshotShelfID());
        QCOMPARE(m_defaults->object("screenshotShelfID"), QVariant("A1B2C3D4-0000-4000-8000-00000000ABCD"));
        s.setConvDefaultImageDimensions(s.convDefaultImageDimensions());
        QCOMPARE(m_defaults->object("convDefaultImageDimensions"), QVariant("16:9"));
        // No shelf is written as an empty text; the key is not removed.
        s.setDefaultShelfID(std::nullopt);
        QCOMPARE(m_defaults->object("defaultShelfID"), QVariant(""));

        QSignalSpy changed(&s, &AppSettings::closeWhenEmptyChanged);
        s.setCloseWhenEmpty(false); // equal to the loaded value: still written and announced
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_defaults->object("closeWhenEmpty"), QVariant(false));
        // Negative numbers are stored and read as they are, with no lower limit.
        s.setMaxFilesPerShelf(-2);
        QCOMPARE(m_defaults->object("maxFilesPerShelf"), QVariant(qint64(-2)));
        s.setConvDefaultImageQuality(250); // the limit applies only when loading
        QCOMPARE(m_defaults->object("convDefaultImageQuality"), QVariant(qint64(250)));
        s.setArchiveFormat(ArchiveFormat::sevenZip);
        QCOMPARE(m_defaults->object("archiveFormat"), QVariant("7z"));
        s.setFlattenDefaultDestination(QUrl::fromLocalFile("/srv/flat"));
        QCOMPARE(m_defaults->object("flattenDefaultDestination"), QVariant("/srv/flat"));
        s.setFlattenDefaultDestination({});
        QCOMPARE(m_defaults->object("flattenDefaultDestination"), QVariant(""));
        // An empty symbol set is a choice of its own. It is stored as an empty text and reads back
        // empty, whereas a missing key gives the default symbols.
        s.setPwGenSymbolSet(QString());
        QCOMPARE(m_defaults->object("pwGenSymbolSet"), QVariant(""));
        // This map is stored as JSON bytes under its own key and is not part of the plain table.
        s.setShelfHotkeys({{key(kShelfA), "ctrl1"}});
        QCOMPARE(storedData("shelfHotkeys_json"),
                 QByteArray(R"({"11111111-1111-1111-1111-111111111111":"ctrl1"})"));
        // Written on the next turn of the event loop, all together.
        QVERIFY(m_defaults->hasPendingWrite());
        // Advancing by zero runs the work already due, so the write needs a turn but no delay. The
        // flush after it makes sure the file is on disk before a second store reads it.
        m_scheduler->get().advance(0);
        QVERIFY(!m_defaults->hasPendingWrite());
        StoredFileWriter::shared().flush();
        QCOMPARE(UserDefaults(m_defaults->filePath()).object("archiveFormat"), QVariant("7z"));
    }

    // The names are written out here, whereas checkPlainSetting compares with the constants. A
    // changed constant would pass there and fail here.
    void notificationsAtEveryAssignment() {
        AppSettings& s = load({{"shelfSize", "large"}, {"useNightlyChannel", true}});
        QVERIFY(m_posted->isEmpty());
        s.setShelfSize(ShelfSize::large);
        s.setShelfSize(ShelfSize::large);
        s.setUseNightlyChannel(false);
        QCOMPARE(postedNames(), (QStringList{"BrimvaleApp.shelfSizeChanged", "BrimvaleApp.shelfSizeChanged",
                                             "BrimvaleApp.updateChannelChanged"}));
        QVERIFY(m_posted->at(0).at(0).value<Notification>().userInfo.isEmpty());
        QCOMPARE(m_defaults->object("shelfSize"), QVariant("large"));
    }

    // Counts the watcher's state changes, so needless restarts are found as well as wrong end
    // states.
    void screenshotWatcherFollowsTheSwitch() {
        ScreenshotWatcher& watcher = ScreenshotWatcher::shared();
        AppSettings& s = load();
        QSignalSpy running(&watcher, &ScreenshotWatcher::runningChanged);
        // Started by hand first, so that switching capture on meets a watcher already running.
        // That must add no change: the count is one start and one stop, and the second switch-off
        // adds nothing either.
        watcher.start();
        s.setScreenshotEnabled(true);
        QVERIFY(watcher.isRunning());
        QCOMPARE(m_defaults->object("screenshotEnabled"), QVariant(true));
        s.setScreenshotEnabled(false);
        s.setScreenshotEnabled(false);
        QVERIFY(!watcher.isRunning());
        QCOMPARE(running.size(), 2); // started once by hand, stopped once

        // A new folder while capture is off: the bookmark is written, nothing starts.
        QTemporaryDir folder;
        s.setScreenshotFolder(QUrl::fromLocalFile(folder.path()));
        QCOMPARE(running.size(), 2);
        // The stored bytes are resolved again rather than compared, since what matters is that
        // they lead back to the folder.
        const auto resolved = Bookmark::resolve(storedData("screenshotFolderBookmark"));
        QVERIFY(resolved.has_value());
        QCOMPARE(resolved->path, folder.path());

        // While capture is on the watch moves: stopped, then started.
        s.setScreenshotEnabled(true);
        // Cleared after capture is on, so the two changes counted next are the stop and the start
        // caused by the new folder alone.
        running.clear();
        s.setScreenshotFolder({});
        QCOMPARE(running.size(), 2);
        QVERIFY(watcher.isRunning());
        // An empty folder removes the bookmark, so the next start has none to resolve.
        QVERIFY(!m_defaults->contains("screenshotFolderBookmark"));
        watcher.stop();
    }

    // Covers which of the two stored forms of a folder is used. A bookmark counts if it is
    // present, even when it does not resolve; the plain path is used only when there is no
    // bookmark.
    void folderBookmarks() {
        QTemporaryDir live;
        QTemporaryDir gone;
        // Both bookmarks are made while their folders exist. Removing one folder afterwards gives
        // a well-formed bookmark that leads nowhere.
        const QByteArray liveBookmark = Bookmark::create(live.path()).value();
        const QByteArray goneBookmark = Bookmark::create(gone.path()).value();
        const QString gonePath = gone.path();
        gone.remove();

        QCOMPARE(load({{"screenshotFolderBookmark", liveBookmark}}).screenshotFolder().toLocalFile(),
                 live.path());
        QVERIFY(load({{"screenshotFolderBookmark", goneBookmark}}).screenshotFolder().isEmpty());
        // The path is valid, but it is stored as text under a key that must hold data, so it is
        // ignored.
        QVERIFY(load({{"screenshotFolderBookmark", live.path()}}).screenshotFolder().isEmpty());
        // A bookmark that no longer resolves wins over the path beside it.
        QVERIFY(load({{"convDefaultOutputFolderBookmark", goneBookmark},
                      {"convDefaultOutputFolder", live.path()}})
                    .convDefaultOutputFolder()
                    .isEmpty());
        QCOMPARE(load({{"convDefaultOutputFolder", live.path()}}).convDefaultOutputFolder().toLocalFile(),
                 live.path());
        QVERIFY(load({{"convDefaultOutputFolder", ""}}).convDefaultOutputFolder().isEmpty());
        // The stale bookmark stays stored until the setting is assigned.
        QCOMPARE(load({{"convDefaultOutputFolderBookmark", goneBookmark}}).convDefaultOutputFolder(), QUrl());
        QCOMPARE(storedData("convDefaultOutputFolderBookmark"), goneBookmark);

        // The object of the last load, whose stale bookmark is still stored. The assignment must
        // replace that bookmark as well as the path.
        AppSettings& s = *m_settings;
        s.setConvDefaultOutputFolder(QUrl::fromLocalFile(live.path()));
        QCOMPARE(m_defaults->object("convDefaultOutputFolder"), QVariant(live.path()));
        QCOMPARE(Bookmark::resolve(storedData("convDefaultOutputFolderBookmark"))->path, live.path());
        // The two forms are cleared differently: the path stays as an empty text, while the
        // bookmark key is removed. A bookmark left behind would win over the empty path at the
        // next start.
        s.setConvDefaultOutputFolder({});
        QCOMPARE(m_defaults->object("convDefaultOutputFolder"), QVariant(""));
        QVERIFY(!m_defaults->contains("convDefaultOutputFolderBookmark"));
        // A folder no bookmark can be made for keeps only its path.
        s.setConvDefaultOutputFolder(QUrl::fromLocalFile(gonePath));
        QCOMPARE(m_defaults->object("convDefaultOutputFolder"), QVariant(gonePath));
        QVERIFY(!m_defaults->contains("convDefaultOutputFolderBookmark"));
    }

    // JSON settings are read whole or not at all: one bad entry empties the result, and nothing is
    // repaired or partly kept.
    void jsonSettings() {
        const QByteArray valid =
            R"({"11111111-1111-1111-1111-111111111111":{"keyCode":2,"modifierFlags":786432}})";
        QCOMPARE(load({{"customShelfCombos_json", valid}}).customShelfCombos(),
                 (QMap<QString, KeyCombo>{{key(kShelfA), kCtrlOptD}}));
        // The second entry lacks its modifier flags, so the valid first one is dropped with it.
        const QByteArray oneBad =
            R"({"11111111-1111-1111-1111-111111111111":{"keyCode":2,"modifierFlags":786432},"X":{"keyCode":2}})";
        QVERIFY(load({{"customShelfCombos_json", oneBad}}).customShelfCombos().isEmpty());
        // Stored as text instead of data.
        QVERIFY(load({{"customShelfCombos_json", QString::fromUtf8(valid)}}).customShelfCombos().isEmpty());

        // An array is no map: nothing to migrate, nothing written.
        QVERIFY(load({{"shelfHotkeys_json", QByteArray(R"(["ctrl1"])")}}).shelfHotkeys().isEmpty());
        // The stored key stays as it was, and no converted records appear beside it.
        QCOMPARE(m_defaults->keys(), QStringList{"shelfHotkeys_json"});
        QVERIFY(load({{"shelfHotkeys_json", QByteArray(R"({"A":1})")}}).shelfHotkeys().isEmpty());

        // The number of components is not checked, and a list of five is kept as it is. A
        // component that is text, as in the next case, rejects all the colours.
        QCOMPARE(load({{"savedCustomColors_json", QByteArray("[[1,0,0,1],[0.5,0.5,0.5,1,7]]")}})
                     .savedCustomColors(),
                 (QList<QList<double>>{{1, 0, 0, 1}, {0.5, 0.5, 0.5, 1, 7}}));
        QVERIFY(
            load({{"savedCustomColors_json", QByteArray(R"([[1,0,0,"1"]])")}}).savedCustomColors().isEmpty());
        QVERIFY(load({{"savedCustomColors_json", QByteArray("{}")}}).savedCustomColors().isEmpty());
    }

    // The four global combinations live in one record, with an older key for each beside it. A
    // readable record decides for all four, even for those it does not mention.
    void globalCombosRecord() {
        const QByteArray showAllOnly = R"({"showAll":{"keyCode":2,"modifierFlags":786432}})";
        const QByteArray olderNewShelf = R"({"keyCode":2,"modifierFlags":524288})";
        {
            const AppSettings& s =
                load({{"customGlobalCombos_json", showAllOnly}, {"customNewShelfCombo", olderNewShelf}});
            // The record has only showAll. The new-shelf combination stays unset although its
            // older key holds a valid one, because a member left out means none.
            QCOMPARE(s.customShowAllCombo(), kCtrlOptD);
            QCOMPARE(s.customNewShelfCombo(), std::nullopt);
            QCOMPARE(s.customTuckLeftCombo(), std::nullopt);
        }
        {
            // A member that is no combination spoils the record: all four come from the older keys.
            const QByteArray badTuck =
                R"({"showAll":{"keyCode":2,"modifierFlags":786432},"tuckLeft":{"keyCode":1}})";
            const AppSettings& s = load({{"customGlobalCombos_json", badTuck},
                                         {"customNewShelfCombo", olderNewShelf},
                                         {"customTuckRightCombo", QByteArray("garbage")},
                                         {"customTuckLeftCombo", QString::fromUtf8(olderNewShelf)}});
            // The showAll in the broken record was valid, but it has no older key to come from, so
            // it is lost. Only the new-shelf combination has a good older value.
            QCOMPARE(s.customShowAllCombo(), std::nullopt);
            QCOMPARE(s.customNewShelfCombo(), kOptD);
            QCOMPARE(s.customTuckLeftCombo(), std::nullopt); // text, not data
            QCOMPARE(s.customTuckRightCombo(), std::nullopt);
        }
        // A record cut off in the middle counts as unreadable, so the older key is used.
        QCOMPARE(load({{"customGlobalCombos_json", QByteArray("{\"showAll\":")},
                       {"customShowAllCombo", olderNewShelf}})
                     .customShowAllCombo(),
                 kOptD);
        QVERIFY(m_registered->isEmpty());
    }

    // Clearing the combination must also clear the older shortcut setting. The start-up conversion
    // turns a stored older shortcut into a combination, so one left here could return.
    void showAllComboClearsTheOlderShortcut() {
        AppSettings& s = load();
        s.setGlobalShortcut(GlobalShortcut::optionD);
        s.setShowAllCombo(kCtrlOptD);
        s.setNewShelfCombo(kOptD);
        m_registered->clear();
        // Set a second time, so that the clearing seen below can only come from the assignment of
        // no combination. Setting this older value registers nothing, and the count of one further
        // down belongs to that assignment.
        s.setGlobalShortcut(GlobalShortcut::optionD);
        s.setShowAllCombo(std::nullopt);
        QCOMPARE(s.globalShortcut(), GlobalShortcut::none);
        QCOMPARE(m_defaults->object("globalShortcut"), QVariant("none"));
        QCOMPARE(s.customShowAllCombo(), std::nullopt);
        // An unset combination is left out of the record and its single key is removed. A set one
        // is kept in both places.
        QCOMPARE(storedData("customGlobalCombos_json"),
                 QByteArray(R"({"newShelf":{"keyCode":2,"modifierFlags":524288}})"));
        QVERIFY(!m_defaults->contains("customShowAllCombo"));
        QCOMPARE(storedData("customNewShelfCombo"), QByteArray(R"({"keyCode":2,"modifierFlags":524288})"));
        QVERIFY(!m_defaults->hasPendingWrite()); // persisting synchronises
        QCOMPARE(m_registered->size(), 1);
        // With the show-all combination gone, only the new-shelf action may still be registered.
        const auto& regs = HotkeyManager::shared().registrations();
        QCOMPARE(regs.size(), 1);
        QCOMPARE(regs[0].action, HotkeyManager::Action::newShelf);
        QCOMPARE(regs[0].identifier, 1000u);
    }

    // One assignment updates the common record and the single key, and registers at once. 0xC0000
    // appears as 786432 in both.
    void tuckCombosPersistAndRegister() {
        AppSettings& s = load();
        s.setCustomTuckLeftCombo(KeyCombo{123, 0xC0000});
        QCOMPARE(m_registered->size(), 1);
        QCOMPARE(storedData("customGlobalCombos_json"),
                 QByteArray(R"({"tuckLeft":{"keyCode":123,"modifierFlags":786432}})"));
        QCOMPARE(storedData("customTuckLeftCombo"), QByteArray(R"({"keyCode":123,"modifierFlags":786432})"));
        QCOMPARE(HotkeyManager::shared().registrations().at(0).action, HotkeyManager::Action::tuckLeft);
    }

    void shelfComboOperations() {
        AppSettings& s = load();
        // Nothing to change still stores the map and registers again.
        s.setShelfCombo(std::nullopt, kShelfA);
        // The combinations are stored as an empty map, but the older slot map had nothing to
        // remove and so its key is never written.
        QCOMPARE(storedData("customShelfCombos_json"), QByteArray("{}"));
        QCOMPARE(m_registered->size(), 1);
        QVERIFY(!m_defaults->contains("shelfHotkeys_json"));

        s.setShelfHotkeys({{key(kShelfA), "ctrl1"}, {key(kShelfB), "ctrl2"}});
        // A shelf has either a slot or a combination. Giving shelf A a combination takes its slot
        // ctrl1 away, while shelf B keeps ctrl2.
        s.setShelfCombo(kOptD, kShelfA);
        QCOMPARE(s.customShelfCombos(), (QMap<QString, KeyCombo>{{key(kShelfA), kOptD}}));
        QCOMPARE(s.shelfHotkeys(), (QMap<QString, QString>{{key(kShelfB), "ctrl2"}}));
        QCOMPARE(
            storedData("customShelfCombos_json"),
            QByteArray(R"({"11111111-1111-1111-1111-111111111111":{"keyCode":2,"modifierFlags":524288}})"));

        s.setShelfCombo(kCtrlOptD, kShelfC);
        // Shelf B had only a slot, so the two combinations, of A and C, stay.
        s.removeShelfHotkeys(kShelfB);
        QVERIFY(s.shelfHotkeys().isEmpty());
        QCOMPARE(s.customShelfCombos().size(), 2);

        // Pruning with every existing shelf: nothing written, nothing registered.
        QVERIFY(m_defaults->synchronize());
        // The store was synchronised just before and the spy is cleared here, so both checks after
        // the pruning see its effects alone.
        m_registered->clear();
        s.pruneShelfHotkeys({kShelfA, kShelfB, kShelfC});
        QVERIFY(!m_defaults->hasPendingWrite());
        QVERIFY(m_registered->isEmpty());

        s.setShelfHotkeys({{key(kShelfB), "ctrl2"}});
        // An empty list means that no shelf exists any more, so both maps are emptied. Slots and
        // combinations go in one call with a single registration.
        s.pruneShelfHotkeys({});
        QVERIFY(s.customShelfCombos().isEmpty());
        QVERIFY(s.shelfHotkeys().isEmpty());
        QCOMPARE(storedData("customShelfCombos_json"), QByteArray("{}"));
        QCOMPARE(storedData("shelfHotkeys_json"), QByteArray("{}"));
        QCOMPARE(m_registered->size(), 1);
    }

    // Starts from a shelf combination and a tuck combination. The reset must remove both and bring
    // back the two defaults, Ctrl+Alt+D for showing all and Alt+D for a new shelf.
    void resetShortcuts() {
        AppSettings& s = load();
        s.setShelfCombo(kOptD, kShelfA);
        s.setCustomTuckRightCombo(KeyCombo{124, 0xC0000});
        m_registered->clear();
        s.resetShortcutsToDefaults();
        QCOMPARE(
            storedData("customGlobalCombos_json"),
            QByteArray(
                R"({"newShelf":{"keyCode":2,"modifierFlags":524288},"showAll":{"keyCode":2,"modifierFlags":786432}})"));
        QCOMPARE(storedData("customShelfCombos_json"), QByteArray("{}"));
        QVERIFY(!m_defaults->contains("customTuckRightCombo"));
        QCOMPARE(m_defaults->object("shelfHotkeysEnabled"), QVariant(false));
        // This counts runs of the registration and not shortcuts: only two global combinations are
        // left, but the signal comes five times during the reset.
        QCOMPARE(m_registered->size(), 5);
        QCOMPARE(s.customShowAllCombo()->displayText(), QStringLiteral("Ctrl+Alt+D"));
        QCOMPARE(s.customNewShelfCombo()->displayText(), QStringLiteral("Alt+D"));
    }

    // Each row is a profile with older shortcut settings and the combinations they must turn into.
    // Only the fresh installation expects no write; any older key is enough to make the conversion
    // store its result.
    void migration_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("showAll"); // display text, or empty for none
        QTest::addColumn<QString>("newShelf");
        QTest::addColumn<QVariantMap>("shelfCombos"); // shelf key → display text
        QTest::addColumn<bool>("writes");
        const QString a = key(kShelfA), b = key(kShelfB), c = key(kShelfC);
        QTest::newRow("fresh installation") << QVariantMap{} << ""
                                            << "" << QVariantMap{} << false;
        QTest::newRow("ctrlOptionD") << QVariantMap{{"globalShortcut", "ctrlOptionD"}} << "Ctrl+Alt+D"
                                     << "" << QVariantMap{} << true;
        QTest::newRow("optionSpace and optionD")
            << QVariantMap{{"globalShortcut", "optionSpace"}, {"newShelfShortcut", "optionD"}} << "Alt+Space"
            << "Alt+D" << QVariantMap{} << true;
        // The combination already stored wins over the older shortcut: Meta+Space stays and
        // Ctrl+Alt+D is not taken. The flags 1048576 display as Meta.
        QTest::newRow("combination already set")
            << QVariantMap{{"globalShortcut", "ctrlOptionD"},
                           {"customShowAllCombo", QByteArray(R"({"keyCode":49,"modifierFlags":1048576})")}}
            << "Meta+Space"
            << "" << QVariantMap{} << true;
        // Three shelves cover three outcomes. The first has slot ctrl3 and gets Ctrl+3, the second
        // has none and gets nothing, and the third has ctrl9 but keeps the combination it already
        // had, Meta+A.
        QTest::newRow("slots")
            << QVariantMap{{"shelfHotkeys_json", QStringLiteral(R"({"%1":"ctrl3","%2":"none","%3":"ctrl9"})")
                                                     .arg(a, b, c)
                                                     .toUtf8()},
                           {"customShelfCombos_json",
                            QStringLiteral(R"({"%1":{"keyCode":0,"modifierFlags":1048576}})")
                                .arg(c)
                                .toUtf8()}}
            << ""
            << "" << QVariantMap{{a, "Ctrl+3"}, {c, "Meta+A"}} << true;
        // The slot is converted although the switch is off, so the user's choice of ctrl5 is not
        // lost.
        QTest::newRow("slot with the switch off")
            << QVariantMap{{"shelfHotkeysEnabled", false},
                           {"shelfHotkeys_json", QStringLiteral(R"({"%1":"ctrl5"})").arg(a).toUtf8()}}
            << ""
            << "" << QVariantMap{{a, "Ctrl+5"}} << true;
        // There is nothing to convert, but the switch itself belongs to the older settings and
        // must be turned off and stored.
        QTest::newRow("only the switch on") << QVariantMap{{"shelfHotkeysEnabled", true}} << ""
                                            << "" << QVariantMap{} << true;
        // A slot name that is not known gives no combination. The older map is still emptied, so
        // the entry is not met again at each start.
        QTest::newRow("unknown slot name")
            << QVariantMap{{"shelfHotkeys_json", QStringLiteral(R"({"%1":"ctrl10"})").arg(a).toUtf8()}} << ""
            << "" << QVariantMap{} << true;
    }

    void migration() {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, showAll);
        QFETCH(QString, newShelf);
        QFETCH(QVariantMap, shelfCombos);
        QFETCH(bool, writes);
        const AppSettings& s = load(stored);
        auto text = [](const std::optional<KeyCombo>& c) { return c ? c->displayText() : QString(); };
        QCOMPARE(text(s.customShowAllCombo()), showAll);
        QCOMPARE(text(s.customNewShelfCombo()), newShelf);
        QVariantMap shelves;
        // Kept in a local map so that both iterators of the loop belong to the same object.
        const QMap<QString, KeyCombo> combos = s.customShelfCombos();
        for (auto it = combos.begin(); it != combos.end(); ++it)
            shelves.insert(it.key(), it.value().displayText());
        QCOMPARE(shelves, shelfCombos);
        // The conversion runs while the settings are built. It stores its result but neither
        // registers hotkeys nor posts anything.
        QVERIFY(m_registered->isEmpty());
        QVERIFY(m_posted->isEmpty());
        QVERIFY(s.initialized());
        if (!writes) {
            QVERIFY(m_defaults->keys().isEmpty());
            QVERIFY(!QFile::exists(m_defaults->filePath()));
            return;
        }
        // The older settings are turned off in memory as well as in the file; otherwise the rest
        // of this run would still see them beside the combinations made from them.
        QCOMPARE(s.globalShortcut(), GlobalShortcut::none);
        QCOMPARE(s.newShelfShortcut(), GlobalShortcut::none);
        QCOMPARE(s.shelfHotkeysEnabled(), false);
        QVERIFY(s.shelfHotkeys().isEmpty());
        // Written and synchronised at once, in the stored forms.
        QVERIFY(!m_defaults->hasPendingWrite());
        // Read through a second store object, so the values come from the file and not from the
        // first store's memory.
        UserDefaults file(m_defaults->filePath());
        QCOMPARE(file.object("globalShortcut"), QVariant("none"));
        QCOMPARE(file.object("newShelfShortcut"), QVariant("none"));
        QCOMPARE(file.object("shelfHotkeysEnabled"), QVariant(false));
        QCOMPARE(file.data("shelfHotkeys_json"), QByteArray("{}"));
        // Both records are written even when they hold no combination. Their presence is required,
        // whatever they contain.
        QVERIFY(file.data("customGlobalCombos_json").has_value());
        QVERIFY(file.data("customShelfCombos_json").has_value());
        if (s.customShowAllCombo())
            QCOMPARE(file.data("customShowAllCombo").value(), s.customShowAllCombo()->toJsonData());
        else
            QVERIFY(!file.contains("customShowAllCombo"));
        // The next launch finds nothing to convert and reads the same combinations.
        const AppSettings again(file);
        // A second start over the converted file must change nothing: the combinations are equal
        // and no write is pending.
        QCOMPARE(again.customShowAllCombo(), s.customShowAllCombo());
        QCOMPARE(again.customShelfCombos(), s.customShelfCombos());
        QVERIFY(!file.hasPendingWrite());
    }

    void migratedCombinationsAreStoredExactly() {
        // Only the stored bytes are of interest, so the settings object is not kept. The slot
        // ctrl1 must become key code 18 with flags 262144, which is 0x40000, the part of 0xC0000
        // left when Alt is taken away.
        load({{"globalShortcut", "ctrlOptionD"},
              {"newShelfShortcut", "optionD"},
              {"shelfHotkeys_json", QStringLiteral(R"({"%1":"ctrl1"})").arg(key(kShelfA)).toUtf8()}});
        QCOMPARE(
            storedData("customGlobalCombos_json"),
            QByteArray(
                R"({"newShelf":{"keyCode":2,"modifierFlags":524288},"showAll":{"keyCode":2,"modifierFlags":786432}})"));
        QCOMPARE(storedData("customShowAllCombo"), QByteArray(R"({"keyCode":2,"modifierFlags":786432})"));
        QCOMPARE(storedData("customNewShelfCombo"), QByteArray(R"({"keyCode":2,"modifierFlags":524288})"));
        QCOMPARE(
            storedData("customShelfCombos_json"),
            QByteArray(R"({"11111111-1111-1111-1111-111111111111":{"keyCode":18,"modifierFlags":262144}})"));
    }

    // The policy is applied on each assignment, even of the same value, and on request, but not by
    // loading a stored true.
    void taskbarPolicy() {
        AppSettings& s = load({{"showInDock", true}});
        QVERIFY(m_taskbarApplied.isEmpty());
        s.setShowInDock(true);
        QCOMPARE(m_taskbarApplied, QList<bool>{true});
        s.applyTaskbarPolicy();
        QCOMPARE(m_taskbarApplied, (QList<bool>{true, true}));

        m_taskbarApplied.clear();
        // A call from another thread must not reach the applier there. wait() blocks this thread
        // without running its events, so the call stays queued and the list is still empty
        // afterwards.
        QThread* worker = QThread::create([&s] { s.applyTaskbarPolicy(); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(m_taskbarApplied.isEmpty());
        s.setShowInDock(false); // applied at once; the queued call then reads false too
        QCoreApplication::processEvents();
        // Two applications, both false: the first from the assignment, the second from the queued
        // call. Had the worker's call carried the value from when it was made, the second would be
        // true.
        QCOMPARE(m_taskbarApplied, (QList<bool>{false, false}));
    }

    void customColors() {
        QVariantList eight;
        // Builds eight colours that differ only in the first component, from 0 up to 0.7, so each
        // is distinct and the list is longer than the five an addition leaves.
        QByteArray json = "[";
        for (int i = 0; i < 8; ++i)
            json += (i ? "," : "") + QByteArray("[") + QByteArray::number(i / 10.0) + ",0,0,1]";
        json += "]";
        AppSettings& s = load({{"savedCustomColors_json", json}});
        // Loading does not shorten the list. It is cut when a colour is added: eight and one new
        // leave five, with the new one first.
        QCOMPARE(s.savedCustomColors().size(), 8);
        s.addCustomColor(QColor::fromRgbF(0, 0, 1));
        QCOMPARE(s.savedCustomColors().size(), 5);
        QCOMPARE(s.savedCustomColors().first(), (QList<double>{0, 0, 1, 1}));

        // With five stored, a new one pushes the oldest out.
        const QList<double> oldest = s.savedCustomColors().last();
        s.addCustomColor(QColor(255, 255, 0));
        QCOMPARE(s.savedCustomColors().size(), 5);
        QVERIFY(!s.savedCustomColors().contains(oldest));
        // Twelve characters are exactly the first colour and the start of the next. The full list
        // is not needed to show that the new one is stored in front and as whole numbers.
        QCOMPARE(storedData("savedCustomColors_json").left(12), QByteArray("[[1,1,0,1],["));

        // An existing colour moves to the front; the count stays.
        s.addCustomColor(QColor::fromRgbF(0, 0, 1));
        QCOMPARE(s.savedCustomColors().size(), 5);
        QCOMPARE(s.savedCustomColors().at(0), (QList<double>{0, 0, 1, 1}));
        QCOMPARE(s.savedCustomColors().at(1), (QList<double>{1, 1, 0, 1}));

        s.addCustomColor(QColor()); // no components: ignored
        QCOMPARE(s.savedCustomColors().size(), 5);
        // A list that cannot be written keeps the stored one.
        const QByteArray before = storedData("savedCustomColors_json");
        // JSON has no form for a value that is not a number, so nothing can be written and the
        // bytes stored before must remain.
        s.setSavedCustomColors({{qQNaN(), 0, 0, 1}});
        QCOMPARE(storedData("savedCustomColors_json"), before);
    }

    // The autostart entry is itself the setting: its presence means true, and nothing goes into
    // the store. A change is announced only when the file was really changed.
    void launchAtLogin() {
        const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                              QStringLiteral("/autostart/brimvale.desktop");
        AppSettings& s = load();
        QSignalSpy changed(&s, &AppSettings::launchAtLoginChanged);
        s.setLaunchAtLogin(true);
        QVERIFY(s.launchAtLogin());
        QVERIFY(QFile::exists(entry));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!m_defaults->contains("launchAtLogin"));
        // This load uses a new, empty store and still reads true, as the state comes from the
        // entry. It also replaces the settings object, so the first reference is not used below.
        QVERIFY(load().launchAtLogin());

        AppSettings& again = *m_settings;
        again.setLaunchAtLogin(false);
        QVERIFY(!again.launchAtLogin());
        QVERIFY(!QFile::exists(entry));

        // The autostart folder cannot be made: nothing changes, nothing is announced.
        const QString folder = QFileInfo(entry).absolutePath();
        // A plain file takes the folder's place, so the folder cannot be created and writing the
        // entry must fail.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy failed(&again, &AppSettings::launchAtLoginChanged);
        again.setLaunchAtLogin(true);
        QVERIFY(!again.launchAtLogin());
        QVERIFY(failed.isEmpty());
        // Without removing the blocking file, a later attempt to write an autostart entry would
        // fail too.
        QFile::remove(folder);
    }

    // The plain copy older versions kept: read while the keychain has no item, and removed by the
    // start-up migration only once the keychain keeps the password beyond this session.
    void archivePasswordMigration_data() {
        // The three rows differ in what the keychain does with a write: keep it for good, keep it
        // for this session only, or refuse it. Only the first may cost the user the older copy.
        QTest::addColumn<QString>("keychain");
        QTest::addColumn<bool>("moved");
        QTest::newRow("keychain keeps it") << QStringLiteral("persistent") << true;
        QTest::newRow("no secret service, memory only") << QStringLiteral("session") << false;
        QTest::newRow("keychain refuses") << QStringLiteral("refusing") << false;
    }
    void archivePasswordMigration() {
        QFETCH(QString, keychain);
        QFETCH(bool, moved);
        const QString service = AppSettings::archivePasswordService();
        const QString account = AppSettings::archivePasswordAccount();
        if (keychain == QLatin1StringView("refusing"))
            SecretStore::setBackend(std::make_unique<secret_test::RefusingBackend>(false));
        else
            SecretStore::setBackend(
                std::make_unique<MemorySecretBackend>(keychain == QLatin1StringView("persistent")));

        AppSettings& s = load({{"archivePassword", "hunter2"}});
        // The older copy is available at once, before the keychain has answered. The same text
        // must still hold once the answer, which is that it has no item, is in.
        QCOMPARE(s.archivePassword(), QStringLiteral("hunter2"));
        settle();
        QCOMPARE(s.archivePassword(), QStringLiteral("hunter2"));
        // Reading moves nothing.
        QVERIFY(m_defaults->contains("archivePassword"));
        s.migrateArchivePassword();
        settle();
        StoredFileWriter::shared().flush();
        // Read from the file after a flush, since the question is what the next start will find.
        // Where the password did not move, the older copy is still there.
        QCOMPARE(UserDefaults(m_defaults->filePath()).contains("archivePassword"), !moved);
        QCOMPARE(secret_test::read(service, account).value(),
                 moved ? std::optional<QString>("hunter2") : std::nullopt);
        QCOMPARE(s.archivePassword(), QStringLiteral("hunter2"));

        // A new password that the keychain does not keep leaves the older copy for the next start.
        s.setArchivePassword(QStringLiteral("new"));
        // The new password holds at once for this run, whatever the keychain later does with it.
        QCOMPARE(s.archivePassword(), QStringLiteral("new"));
        settle();
        // The next start: a secret kept only in memory is gone.
        if (!moved)
            SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        UserDefaults nextStart(m_defaults->filePath());
        AppSettings next(nextStart);
        // The price of a keychain that does not keep secrets: the next start returns to the older
        // password and not to the new one. That is better than having none at all.
        QCOMPARE(passwordOnceKnown(next), moved ? QStringLiteral("new") : QStringLiteral("hunter2"));
    }

    // Moving the older copy into a keychain that waits for an unlock prompt holds up no end of the
    // program, and the copy stays until a later start moves it; a password the user set is waited for.
    void archivePasswordMigrationNeverHoldsUpTheEnd() {
        auto holding = std::make_unique<secret_test::HoldingBackend>();
        // Taken before the backend is handed over, so the test can still reach the held requests.
        // The secret store owns it from then on.
        secret_test::HoldingBackend& keychain = *holding;
        SecretStore::setBackend(std::move(holding));
        AppSettings& s = load({{"archivePassword", "hunter2"}});
        s.migrateArchivePassword();
        settle();
        QCOMPARE(keychain.held.size(), size_t(1));
        // Nothing is left for the end to wait for: not even a moment's wait finds a write under way.
        QVERIFY(SecretStore::shared().finishWrites(0));
        StoredFileWriter::shared().flush();
        QVERIFY(UserDefaults(m_defaults->filePath()).contains("archivePassword"));

        s.setArchivePassword(QStringLiteral("new"));
        // The user's password is sent to the keychain at once, without a turn of the event loop,
        // and joins the migration's held write.
        QCOMPARE(keychain.held.size(), size_t(2));
        QVERIFY(!SecretStore::shared().finishWrites(50));
        // Only the newest request, the user's, is answered. The migration's is still held, and yet
        // the wait below ends, which shows that it is not counted.
        keychain.held.back()(true);
        QVERIFY(SecretStore::shared().finishWrites(50));
        // The reference to the held backend must not be used after this replacement.
        SecretStore::setBackend(nullptr);
    }

    // The keychain's answer comes after the start, and wins over the older copy; a password assigned
    // before it came wins over both.
    void archivePasswordKeychainWins_data() {
        QTest::addColumn<bool>("assignedFirst");
        QTest::newRow("keychain answers") << false;
        QTest::newRow("assigned before the answer") << true;
    }
    void archivePasswordKeychainWins() {
        QFETCH(bool, assignedFirst);
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>(true));
        const QString service = AppSettings::archivePasswordService();
        const QString account = AppSettings::archivePasswordAccount();
        // Written before the settings are built, so the keychain already differs from the older
        // copy when they ask.
        QVERIFY(secret_test::write(service, account, "fromKeychain"));
        AppSettings& t = load({{"archivePassword", "stale"}});
        QSignalSpy changed(&t, &AppSettings::archivePasswordChanged);
        QCOMPARE(t.archivePassword(), QStringLiteral("stale"));
        if (assignedFirst)
            t.setArchivePassword(QStringLiteral("mine"));
        settle();
        QCOMPARE(passwordOnceKnown(t),
                 assignedFirst ? QStringLiteral("mine") : QStringLiteral("fromKeychain"));
        // One change in either case. Without an assignment it is the keychain's answer replacing
        // the older copy; with one it is the assignment, and the answer that comes later is
        // dropped without a signal.
        QCOMPARE(changed.size(), 1);
        // Assignments go only to the keychain.
        t.setArchivePassword(QString());
        settle();
        // An empty password is stored as an empty item, not as a missing one. The older copy must
        // be gone as well, or it could come back at a later start.
        QCOMPARE(secret_test::read(service, account).value(), std::optional<QString>(""));
        QVERIFY(!m_defaults->contains("archivePassword"));
        QCOMPARE(passwordOnceKnown(load()), QString());
    }

    // A keychain that is there but refuses the write (a locked collection) keeps the password no more
    // than one that is away, and the settings say so.
    void archivePasswordStaysWhenTheKeychainRefuses_data() {
        QTest::addColumn<bool>("serviceThere");
        QTest::newRow("service there, refuses") << true;
        QTest::newRow("no service") << false;
    }
    void archivePasswordStaysWhenTheKeychainRefuses() {
        QFETCH(bool, serviceThere);
        SecretStore::setBackend(std::make_unique<secret_test::RefusingBackend>(serviceThere));
        AppSettings& s = load({{"archivePassword", "hunter2"}});
        QCOMPARE(passwordOnceKnown(s), QStringLiteral("hunter2"));
        QCOMPARE(m_defaults->object("archivePassword"), QVariant("hunter2"));
        // Before any write, only a missing service is known to keep nothing. A service that is
        // there counts as lasting until it refuses.
        QCOMPARE(s.archivePasswordSessionOnly(), !serviceThere);
        QSignalSpy sessionOnly(&s, &AppSettings::archivePasswordSessionOnlyChanged);
        s.setArchivePassword(QStringLiteral("new"));
        settle();
        QVERIFY(s.archivePasswordSessionOnly());
        // The signal follows a change of state: a present service goes from lasting to session
        // only, once, while without a service the state was true from the start.
        QCOMPARE(sessionOnly.size(), serviceThere ? 1 : 0);
        QCOMPARE(s.archivePassword(), QStringLiteral("new")); // kept for this run
        // The refused password must not overwrite the older copy, nor may the copy be removed; the
        // next start still depends on it.
        QCOMPARE(m_defaults->object("archivePassword"), QVariant("hunter2"));
        // The next launch reads it from the older place again.
        AppSettings next(*m_defaults);
        QCOMPARE(passwordOnceKnown(next), QStringLiteral("hunter2"));
    }

    // Typing is kept in memory; the keychain is written once, when editing ends, and not again for
    // nothing. Without a secret service the settings say the password lasts only for this session.
    void editedPasswordIsStoredOnce_data() {
        QTest::addColumn<bool>("persistent");
        QTest::newRow("keychain") << true;
        QTest::newRow("no secret service") << false;
    }
    void editedPasswordIsStoredOnce() {
        QFETCH(bool, persistent);
        // Wraps a memory keychain to count the writes that reach it. The plain pointer is taken
        // before ownership moves to the secret store and is valid while that backend stays set.
        auto counting =
            std::make_unique<secret_test::CountingBackend>(std::make_unique<MemorySecretBackend>(persistent));
        secret_test::CountingBackend* backend = counting.get();
        SecretStore::setBackend(std::move(counting));
        AppSettings& s = load();
        QCOMPARE(passwordOnceKnown(s), QString());
        // Three edits, as if typed one letter at a time. They change the value in memory at once,
        // but the keychain must still show no write after everything has settled.
        for (const QString& typed : {QStringLiteral("s"), QStringLiteral("s3"), QStringLiteral("s3c")})
            s.editArchivePassword(typed);
        settle();
        QCOMPARE(s.archivePassword(), QStringLiteral("s3c"));
        QCOMPARE(backend->writes, 0);
        s.storeArchivePassword();
        // The second call finds nothing new to store, so the count stays at one.
        s.storeArchivePassword();
        settle();
        QCOMPARE(backend->writes, 1);
        QCOMPARE(
            secret_test::read(AppSettings::archivePasswordService(), AppSettings::archivePasswordAccount())
                .value(),
            QStringLiteral("s3c"));
        QCOMPARE(s.archivePasswordSessionOnly(), !persistent);
    }

    void generatePasswordFromSettings() {
        // Both values are loaded rather than assigned, so the generator is seen to use the
        // settings as read. The minimum counts keep their defaults.
        AppSettings& s = load({{"pwGenLength", 40}, {"pwGenExcludeChars", "abc"}});
        const QString p = s.generatePassword().value();
        QCOMPARE(p.size(), 40);
        QVERIFY(!p.contains(u'a') && !p.contains(u'b') && !p.contains(u'c'));
        s.setPwGenUppercase(false);
        s.setPwGenLowercase(false);
        s.setPwGenNumbers(false);
        // Symbols are off by default, so with the other three kinds switched off no characters are
        // left to choose from. The result is then absent and not an empty password.
        QCOMPARE(s.generatePassword(), std::nullopt);
    }
};

// Runs with a QCoreApplication: the tests need its event loop for queued calls and keychain
// answers, but no windows. The QColor values used above work without a GUI application.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
