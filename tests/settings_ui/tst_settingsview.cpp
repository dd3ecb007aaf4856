// The settings window shown for real (offscreen): its frame, each pane's controls against the shared
// settings, and the update rows and the return to the stable release against a feed on 127.0.0.1.
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/AppPaths.h"
#include "platform/EventBus.h"
#include "platform/LoginItem.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"
#include "platform/SpringCurve.h"
#include "platform/SystemColors.h"
#include "platform/UserDefaults.h"
#include "platform/UserPrompts.h"
#include "platform_ui/SecretClipboard.h"
#include "settings/AppSettings.h"
#include "settings/RawEnum.h"
#include "settings_ui/AboutPane.h"
#include "settings_ui/AppearancePane.h"
#include "settings_ui/AutomationPane.h"
#include "settings_ui/CompressionPane.h"
#include "settings_ui/SettingsForm.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/ThemeSwatch.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tutorial_ui/TutorialWindowController.h"

#include "DesktopPalette.h"
#include "FeedServer.h"
#include "PictureChecks.h"
#include "PictureGround.h"
#include "SecretTestTools.h"
#include "TextContrast.h"
#include "WheelTurns.h"
#include "WidgetLabels.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <utility>

// Lets AppTheme travel as a test data column through QTest::addColumn and QFETCH, which carry
// values by their meta type. The macro has to stand at global scope, before the anonymous
// namespace opens.
Q_DECLARE_METATYPE(AppTheme)

namespace {
// Finds a control by its object name at any depth under root; T may be a base class, so
// in<QWidget> matches any widget of that name. On a miss it returns null after a warning that
// names the type and the name, which tells a renamed control apart from one that misbehaves.
template <typename T> T* in(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// A click where every button takes one: a check box or radio button only answers on its box and text.
void click(QWidget* button) {
    // The point lies 8 pixels in and half way down: a check box 200 wide and 24 high is clicked at
    // (8, 12). A button less than 16 wide is clicked at its middle instead, so the point never
    // falls outside it.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// Folder panels answered by the test.
class AnsweringPrompts final : public UserPrompts {
public:
    // Empty means the user cancelled the panel. init() empties it again before each test, so a
    // test that wants a folder chosen sets this before its click.
    std::optional<QString> folderAnswer;
    // Every folder panel asked for, cancelled ones too, so that a test can count them and read the
    // prompt and message the pane passed in.
    QList<FolderPanel> asked;
    void showWarning(const QString&, const QString&) override {}
    std::optional<QString> askSavePath(const SavePanel&) override { return std::nullopt; }
    std::optional<QString> askFolder(const FolderPanel& panel) override {
        asked.append(panel);
        return folderAnswer;
    }
    void reveal(const QString&) override {}
};

// The rows of a shelf picker as shown: texts, with "--" for the divider.
QStringList rows(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        // QComboBox has no public test for a separator row; insertSeparator() marks it with this
        // accessible description, which is what the box's own delegate looks for as well.
        const bool divider =
            box->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1StringView("separator");
        out << (divider ? QStringLiteral("--") : box->itemText(i));
    }
    return out;
}

std::shared_ptr<InfoFile> infoFile(const QByteArray& json) {
    return std::make_shared<InfoFile>(json);
}
} // namespace

// Each test function gets a fresh settings store, shelf manager and hand-driven clock from init(),
// and then calls open() to build the window over them. The callbacks given to the window read and
// write the members below at the time they are called, so a test can change an answer such as
// m_sevenZipPresent while the window is up and read afterwards what the window asked for.
class TestSettingsView final : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    // The store under m_settings, which is built on it and so has to go first. The members are
    // declared in the order they depend on one another, and cleanup() takes them down in reverse.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<SettingsView> m_view;
    // Keeps the parsed build information of the latest open() for as long as its window may use
    // it.
    std::shared_ptr<InfoFile> m_info;
    AnsweringPrompts m_prompts;
    // What the window asked of the updater, in order, as short words such as "activate", "check",
    // "focus" or "automatic on". Tests compare the whole list, so an extra call or a changed order
    // fails too.
    QStringList m_updaterCalls;
    bool m_delegatePresent = true;
    bool m_ownWindow = false;
    // Every address the window tried to open, including those where m_openSucceeds made the
    // attempt fail.
    QList<QUrl> m_opened;
    bool m_openSucceeds = true;
    bool m_sevenZipPresent = true;
    QDir m_home;

    // Usable only between init() and cleanup(); outside them the pointer is null.
    AppSettings& settings() { return *m_settings; }
    // What the settings store holds under `key`; invalid when nothing.
    QVariant stored(const QString& key) const { return m_defaults->object(key); }

    // Builds and shows a new window over the current settings and shelves, with infoJson as the
    // program's build information; by default a stable 3.0.0 with a stable update feed. Settings
    // or member values that should be in place when the panes are built must be set before this
    // call. The returned window belongs to the fixture and lives until the next open() or
    // cleanup().
    SettingsView&
    open(const QByteArray& infoJson = "{\"CFBundleShortVersionString\":\"3.0.0\",\"CFBundleVersion\":\"300\","
                                      "\"SUFeedURL\":\"https://updates.example.org/appcast.xml\"}") {
        // The old window goes first: its environment points at the static info that is overwritten
        // a few lines down.
        m_view.reset();
        m_info = infoFile(infoJson);
        SettingsEnvironment environment;
        // The environment takes a plain pointer, so the object has to outlive this function and
        // the window. Being static it does, and each open() assigns new contents to the same
        // object.
        static AppInfo info;
        info = m_info->info();
        environment.info = &info;
        environment.openUrl = [this](const QUrl& url) {
            m_opened << url;
            return m_openSucceeds;
        };
        // Every format has a tool, except 7z while m_sevenZipPresent is false. The flag is read on
        // each call, so a tool can appear after the window was built. The path only has to stand
        // for a tool that was found.
        environment.archiveToolPath = [this](ArchiveFormat format) -> std::optional<QString> {
            if (format == ArchiveFormat::sevenZip && !m_sevenZipPresent)
                return std::nullopt;
            return QStringLiteral("/usr/bin/true");
        };
        SettingsUpdaterAccess& updater = environment.updater;
        updater.isAvailable = [this] { return m_delegatePresent; };
        updater.activate = [this] { m_updaterCalls << QStringLiteral("activate"); };
        updater.checkForUpdates = [this] { m_updaterCalls << QStringLiteral("check"); };
        // Written as "automatic on" or "automatic off", so the list shows the value as well as the
        // call.
        updater.setAutomaticallyChecksForUpdates = [this](bool on) {
            m_updaterCalls
                << QStringLiteral("automatic %1").arg(on ? QStringLiteral("on") : QStringLiteral("off"));
        };
        updater.willShowOwnWindow = [this] { return m_ownWindow; };
        updater.startUpdateWindowFocusTimer = [this] { m_updaterCalls << QStringLiteral("focus"); };
        m_view = std::make_unique<SettingsView>(*m_manager, std::move(environment));
        // Shown for real, because isVisible() is true only when every parent up to the window is
        // shown, and most checks here rest on it.
        m_view->show();
        return *m_view;
    }

    // Brings the named tab to the front and returns its pane, or null when no tab has that title.
    // Titles are matched against the tool tips, since the tab text doubles its ampersand: "About &
    // Notices" is written there as "About && Notices".
    QWidget* showTab(const QString& title) {
        QTabWidget* tabs = m_view->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabToolTip(i) == title) {
                tabs->setCurrentIndex(i);
                // Lets the layout and paint requests that the switch posted run, so that sizes and
                // visibility read next are those of the new pane.
                QCoreApplication::processEvents();
                return m_view->pane(i);
            }
        }
        return nullptr;
    }

    // Whether the block around `rows` moves to open (or closed) along a spring of 0.25 s: partway after a
    // third of it, there once it has settled. Partway, the rows come in from the block's top edge: their
    // bottom edge leads, at the bottom of the part of the block that shows. Drives the clock.
    bool springsOpen(QWidget* rows, bool open) {
        // The animated block has to be the direct parent of the rows. The rows must be visible at
        // the start in both directions: a closing block hides them only once it has settled.
        const auto* reveal = qobject_cast<const ToolSectionReveal*>(rows->parentWidget());
        if (!reveal || !rows->isVisible())
            return false;
        const SpringCurve spring(0.25, 0.85);
        // 80 ms is about a third of the 250 ms spring. The clock moves only when a test advances
        // it, so the block stands at the same point of its motion on a slow machine.
        m_scheduler->get().advance(80);
        // One pass of the event loop can post layout requests that only the next pass handles, so
        // several are run before any geometry is read.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        const double partway = reveal->openness();
        // A block that jumped straight to its end, or one that never started, has an openness near
        // 0 or 1 here and fails.
        if (partway <= 0.05 || partway >= 0.95)
            return false;
        // With rows 200 high and an openness of 0.6, 120 pixels show. The rows must then sit at y
        // = 120 - 200 = -80, which puts their bottom edge at 120, the bottom of the visible part.
        const int shown = int(std::lround(rows->height() * partway));
        if (reveal->height() != shown || rows->y() != shown - rows->height()) {
            qWarning("partway %.3f: block %d high, rows %d high at %d", partway, reveal->height(),
                     rows->height(), rows->y());
            return false;
        }
        // Added to the 80 ms already passed, a whole settling time takes the clock beyond the end
        // of the spring whatever its first part did.
        m_scheduler->get().advance(spring.settleMs());
        QCoreApplication::processEvents();
        // The end is compared exactly: a settled block has to land on 1.0 or 0.0, not merely close
        // to it, and closed rows must be hidden and not just clipped to no height.
        return reveal->openness() == (open ? 1.0 : 0.0) && rows->isVisible() == open;
    }

    // Adds a shelf through the manager, as the program would, and returns its id. Called while a
    // window is open, it also shows whether the shelf pickers follow the manager.
    QUuid addShelf(const QString& name) {
        const Shelf shelf =
            Shelf::create(name, ShelfColorData::fromColor(QColor(0, 120, 255)), QStringLiteral("tray"));
        m_manager->appendShelf(shelf);
        return shelf.id;
    }

private Q_SLOTS:
    void initTestCase() {
        // Passwords stay in memory for the whole run, so the tests neither need a secret service
        // nor write to one.
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        // The shared prompts are a plain pointer to a member of this fixture, which is why
        // cleanupTestCase() takes them back before the fixture is destroyed.
        UserPrompts::setShared(&m_prompts);
        m_home = QDir(QDir::homePath());
    }
    void cleanupTestCase() {
        UserPrompts::setShared(nullptr);
        SecretStore::setBackend(nullptr);
    }

    // Runs before every test function and again before each data row, so no row sees settings,
    // shelves or answers left by the one before.
    void init() {
        // Some tests switch the application to the dark palette, and the palette outlives the
        // window they opened.
        QApplication::setPalette(DesktopPalette::light());
        // The manual clock comes before everything else, so that whatever the settings, the
        // manager or the window schedule from here on lands on it and waits for a test to advance
        // it.
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        // Files that an earlier test left in the application's data folder must not reach the
        // manager created below.
        QDir(AppPaths::applicationSupport()).removeRecursively();
        // A new file name for each test, so every store starts empty and all settings have their
        // defaults.
        m_defaults = std::make_unique<UserDefaults>(QDir::temp().filePath(
            QStringLiteral("settings-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        // The shared settings are in place before the manager, the panes and the shelf windows are
        // made, so that they all see the same object the tests change through settings().
        AppSettings::setShared(m_settings.get());
        m_manager = std::make_unique<ShelfManager>();
        m_updaterCalls.clear();
        m_opened.clear();
        m_delegatePresent = true;
        m_ownWindow = false;
        m_openSucceeds = true;
        m_sevenZipPresent = true;
        m_prompts.folderAnswer.reset();
        m_prompts.asked.clear();
    }
    // The reverse of init(): the window goes before the manager it refers to, the shared pointer
    // is cleared before the settings it points at are deleted, and the clock goes last, when
    // nothing that may have scheduled on it is left.
    void cleanup() {
        m_view.reset();
        m_manager.reset();
        AppSettings::setShared(nullptr);
        m_settings.reset();
        m_defaults.reset();
        m_scheduler.reset();
    }

    // --- Frame ---

    void frameHasSevenTabsInOrderAtAFixedSize() {
        open();
        QTabWidget* tabs = m_view->tabs();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabToolTip(i);
        // The full list fixes both the order and the number of the tabs, on which the index 6 in
        // the next check depends.
        QCOMPARE(titles, QStringList({"General", "Features", "Appearance", "Shortcuts", "Compression",
                                      "Automation", "About & Notices"}));
        // A single ampersand in a tab's text marks a keyboard shortcut and is not drawn, so the
        // visible title needs two. The tool tip has no such rule and keeps one.
        QCOMPARE(tabs->tabText(6), QStringLiteral("About && Notices"));
        QCOMPARE(tabs->currentIndex(), 0);
        for (const QString& title : titles) {
            QVERIFY(showTab(title));
            // Checked after each switch, because a pane that needs more room could stretch the
            // window only when its own tab is in front.
            QCOMPARE(m_view->size(), QSize(580, 500));
        }
        QCOMPARE(WidgetLabels::unnamedControls(m_view.get()), QStringList());
        // These two switches reveal rows that were hidden during the first check, so the names are
        // checked a second time with those rows showing.
        settings().setArchivePasswordEnabled(true);
        settings().setScreenshotEnabled(true);
        QCOMPARE(WidgetLabels::unnamedControls(m_view.get()), QStringList());
    }

    // Scrolling over the panes stores nothing; a control the user has clicked into takes the wheel.
    void theWheelChangesOnlyAFocusedControl() {
        open();
        settings().setArchivePasswordEnabled(true);
        settings().setScreenshotEnabled(true);
        // A copy of every key and value in the store. Comparing two such maps finds a changed
        // value and also a key that was added, which a check of single settings would miss.
        const auto everythingStored = [this] {
            QVariantMap all;
            for (const QString& key : m_defaults->keys())
                all.insert(key, m_defaults->object(key));
            return all;
        };
        // Taken after the two switches were set, so that only what the wheel does can make a
        // difference.
        const QVariantMap storedBefore = everythingStored();
        QTabWidget* tabs = m_view->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* pane = showTab(tabs->tabToolTip(i));
            QCOMPARE(WheelTurns::changedWithoutFocus(pane), QStringList());
        }
        QCOMPARE(everythingStored(), storedBefore);

        QWidget* pane = showTab(QStringLiteral("Features"));
        auto* duplicates = in<QComboBox>(pane, "flattenDuplicateMode");
        // A widget gets keyboard focus only in the active window, and no window manager makes this
        // one active here.
        QApplication::setActiveWindow(m_view.get());
        duplicates->setFocus();
        QVERIFY(duplicates->hasFocus());
        const int before = duplicates->currentIndex();
        // The box has two rows, and a turn towards the end it already stands at would change
        // nothing. The flag picks the direction from the current row, so there is a row to move to
        // whichever one is the default.
        WheelTurns::turn(duplicates, before == 0);
        QVERIFY(duplicates->currentIndex() != before);
        // The turn has to reach the store too, not only the box on the screen.
        QVERIFY(everythingStored() != storedBefore);
    }

    void everyPaneShowsItsLabelsWhole() {
        open();
        // The password and screenshot rows are hidden by default; switched on, their labels are
        // measured as well.
        settings().setArchivePasswordEnabled(true);
        settings().setScreenshotEnabled(true);
        QTabWidget* tabs = m_view->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* pane = showTab(tabs->tabToolTip(i));
            QCOMPARE(WidgetLabels::cutLabels(pane), QStringList());
        }
    }

    void footerNamesTheBuild_data() {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("rollbackShown");
        QTest::newRow("nightly")
            << QByteArray("{\"CFBundleShortVersionString\":\"3.0.0-nightly.7\",\"CFBundleVersion\":\"301\"}")
            << "Version 3.0.0-nightly.7 (301)"
            << "Nightly Build" << true;
        // Each version is shown as "Version short (build)", here 2.4.1 with build 112. The channel
        // is read from the short version alone.
        QTest::newRow("stable")
            << QByteArray("{\"CFBundleShortVersionString\":\"2.4.1\",\"CFBundleVersion\":\"112\"}")
            << "Version 2.4.1 (112)"
            << "Stable" << false;
        // The search for "nightly" minds upper and lower case, so this version counts as stable
        // and gets no way back to stable.
        QTest::newRow("capital Nightly is stable")
            << QByteArray("{\"CFBundleShortVersionString\":\"3.0.0-Nightly\",\"CFBundleVersion\":\"1\"}")
            << "Version 3.0.0-Nightly (1)"
            << "Stable" << false;
        // Each part falls back by itself: without a short version the text says "Unknown Version"
        // but keeps build 301.
        QTest::newRow("no short version")
            << QByteArray("{\"CFBundleVersion\":\"301\"}") << "Version Unknown Version (301)"
            << "Stable" << false;
        // JSON numbers are not converted to text. Both values count as absent, which gives the
        // same texts as a file that cannot be parsed at all.
        QTest::newRow("values that are not strings")
            << QByteArray("{\"CFBundleShortVersionString\":3,\"CFBundleVersion\":301}")
            << "Version Unknown Version (?)"
            << "Stable" << false;
        QTest::newRow("unreadable file") << QByteArray("not json") << "Version Unknown Version (?)"
                                         << "Stable" << false;
    }
    void footerNamesTheBuild() {
        QFETCH(QByteArray, info);
        QFETCH(QString, version);
        QFETCH(QString, badge);
        QFETCH(bool, rollbackShown);
        open(info);
        auto* footer = in<QLabel>(m_view.get(), "footerVersion");
        // Only the start is compared: the version, then a bullet. What follows the bullet is left
        // open.
        QVERIFY(footer->text().startsWith(version + QStringLiteral(" \u2022 ")));
        auto* badgeLabel = in<QLabel>(m_view.get(), "buildBadge");
        QCOMPARE(badgeLabel->text(), badge);
        // Green marks a stable build and orange a nightly one. The colour is looked for in the
        // style sheet text, so the badge has to write it in the form that QColor::name() gives,
        // such as "#rrggbb".
        const QColor expected =
            badge == QLatin1StringView("Stable") ? SettingsForm::green() : SettingsForm::orange();
        QVERIFY(badgeLabel->styleSheet().contains(QStringLiteral("color: ") + expected.name()));
        QWidget* about = showTab(QStringLiteral("About & Notices"));
        QCOMPARE(in<QLabel>(about, "aboutVersion")->text(), version);
        QCOMPARE(in<QLabel>(about, "aboutBuildChannel")->text(),
                 rollbackShown ? QStringLiteral("Nightly") : QStringLiteral("Stable"));
        // On a stable build the section must not exist at all, so it is searched for directly: a
        // hidden section would still be found, and in() would print a warning for the expected
        // absence.
        QCOMPARE(about->findChild<QWidget*>(QStringLiteral("rollbackSection")) != nullptr, rollbackShown);
    }

    // --- General ---

    void dragModeListsCopyThenMoveAndFollowsTheSetting() {
        open();
        QWidget* pane = showTab(QStringLiteral("General"));
        auto* copy = in<QRadioButton>(pane, "dragMode0");
        auto* move = in<QRadioButton>(pane, "dragMode1");
        QCOMPARE(copy->text(), QStringLiteral("Copy — copy files to drop location (files stay on shelf)"));
        QCOMPARE(move->text(),
                 QStringLiteral("Move — move files to drop location (files removed from shelf)"));
        // Copy is the default when nothing is stored.
        QVERIFY(copy->isChecked() && !move->isChecked());
        click(move);
        QCOMPARE(settings().dragMode(), DragMode::move);
        QCOMPARE(stored(QStringLiteral("dragMode")).toString(), QStringLiteral("move"));
        // The other direction: a change made outside the pane has to move the radio buttons while
        // the pane is open.
        settings().setDragMode(DragMode::copy);
        QVERIFY(copy->isChecked() && !move->isChecked());
    }

    void launchAtLoginWritesAndRemovesTheAutostartEntry() {
        open();
        QWidget* pane = showTab(QStringLiteral("General"));
        auto* box = in<QCheckBox>(pane, "launchAtLogin");
        // The path for the program that is running, which is the test itself, so the entry checked
        // is the one the click writes.
        const QString entry = LoginItem::forThisProgram().entryPath();
        // The test has to start without an entry, or the first click would remove one where it
        // should write it.
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!box->isChecked());
        click(box);
        QVERIFY(QFile::exists(entry));
        QVERIFY(settings().launchAtLogin());
        QVERIFY(box->isChecked());
        click(box);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!box->isChecked());
        // The state lives in the entry file: nothing is kept under this key in the settings, so
        // there is no second copy that could disagree with the file.
        QVERIFY(!stored(QStringLiteral("launchAtLogin")).isValid());
    }

    void aRefusedLoginItemLeavesTheBoxAsItWas() {
        open();
        QWidget* pane = showTab(QStringLiteral("General"));
        const QString entry = LoginItem::forThisProgram().entryPath();
        // A file where the autostart folder should be: the entry cannot be written.
        QDir().mkpath(QFileInfo(QFileInfo(entry).path()).path());
        // A file cannot take the place of an existing folder, so the folder and anything in it are
        // removed before the blocking file is made. Its parent has just been created, in case it
        // was missing.
        QDir(QFileInfo(entry).path()).removeRecursively();
        QFile blocker(QFileInfo(entry).path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto* box = in<QCheckBox>(pane, "launchAtLogin");
        click(box);
        // The click ticks the box by itself, so finding it clear means the pane put it back after
        // the write was refused.
        QVERIFY(!box->isChecked());
        QVERIFY(!settings().launchAtLogin());
        // Left in place, the file would keep any later test from writing an entry.
        QFile::remove(QFileInfo(entry).path());
    }

    void viewTutorialAgainOpensOnePanel() {
        open();
        QWidget* pane = showTab(QStringLiteral("General"));
        auto* button = in<QPushButton>(pane, "viewTutorial");
        QCOMPARE(button->text(), QStringLiteral("View Tutorial Again…"));
        click(button);
        TutorialWindowController& tutorial = TutorialWindowController::shared();
        // Waits, because the panel need not be up by the time the click returns.
        QTRY_VERIFY(tutorial.isPresented());
        // A QPointer turns null when its widget is deleted, so a panel that was replaced by the
        // second click cannot pass the comparison by having the same address.
        QPointer<QWidget> first = tutorial.panel();
        click(button);
        QCOMPARE(tutorial.panel(), first.data());
        tutorial.dismiss();
        QTRY_VERIFY(!tutorial.isPresented());
        // Viewing the tutorial from the settings does not record it as seen.
        QVERIFY(!stored(QStringLiteral("hasSeenTutorial")).isValid());
    }

    // --- Appearance ---

    void onlyTheChosenSwatchLooksSelected_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("check");
        // The expected border and check mark of the chosen tile: the light theme takes the
        // desktop's accent colour, while retro and onyx bring fixed colours of their own.
        QTest::newRow("light") << AppTheme::light << SystemColors::accent() << QColor(Qt::black);
        QTest::newRow("retro") << AppTheme::retro << QColor::fromRgbF(0, 0, 0.6f) << QColor(Qt::white);
        QTest::newRow("onyx") << AppTheme::onyx << QColor::fromRgbF(0.55f, 0.4f, 0.95f) << QColor(Qt::white);
    }
    void onlyTheChosenSwatchLooksSelected() {
        QFETCH(AppTheme, theme);
        QFETCH(QColor, border);
        QFETCH(QColor, check);
        // Set before the window is built, so this checks how the swatches start;
        // aSwatchSwitchesEveryOpenShelfAtOnce covers the change by a click.
        settings().setTheme(theme);
        open();
        auto* pane = qobject_cast<AppearancePane*>(showTab(QStringLiteral("Appearance")));
        QStringList labels;
        for (ThemeSwatch* swatch : pane->swatches()) {
            labels << ThemeSwatch::label(swatch->theme());
            const bool chosen = swatch->theme() == theme;
            QCOMPARE(swatch->isSelected(), chosen);
            // The thicker border marks the choice in addition to the colour, which helps where the
            // accent is hard to tell from the plain border.
            QCOMPARE(swatch->borderWidth(), chosen ? 2.0 : 1.0);
            if (chosen) {
                QCOMPARE(swatch->borderColor(), border);
                QCOMPARE(swatch->checkmarkColor(), check);
            } else {
                // Faint, yet 3:1 from the window it is drawn on.
                QVERIFY(PictureChecks::contrast(swatch->borderColor(),
                                                swatch->palette().color(QPalette::Window)) >= 3);
            }
            QCOMPARE(ThemeSwatch::cornerRadius(swatch->theme()),
                     swatch->theme() == AppTheme::retro ? 0.0 : 8.0);
        }
        // Gathered in the order of swatches(), so this also fixes the positions: Onyx is at index
        // 3, which another test relies on.
        QCOMPARE(labels, QStringList({"System", "Light", "Dark", "Onyx", "Classic Mac"}));
    }

    // On a light and on a dark desktop, read from the drawn pane: every tile's edge stands out from the
    // pane by 3:1 (a tile the colour of the window too), every name by 4.5:1, chosen or not.
    void swatchesStandOutOnEitherDesktop_data() {
        QTest::addColumn<bool>("darkDesktop");
        QTest::addColumn<AppTheme>("theme");
        // The chosen theme is the opposite of the desktop, so the tile that looks like the window
        // behind it is an unchosen one and has only the faint border to set it off.
        QTest::newRow("light desktop") << false << AppTheme::dark;
        QTest::newRow("dark desktop") << true << AppTheme::light;
    }
    void swatchesStandOutOnEitherDesktop() {
        QFETCH(bool, darkDesktop);
        QFETCH(AppTheme, theme);
        // The palette has to change before the window is built and drawn, as the picture is taken
        // from it.
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        settings().setTheme(theme);
        open();
        auto* pane = qobject_cast<AppearancePane*>(showTab(QStringLiteral("Appearance")));
        const QImage image = m_view->grab().toImage();
        // The picture is taken, so the palette goes back here, ahead of the checks that can end
        // the test early. All colours below are read from the picture.
        QApplication::setPalette(DesktopPalette::light());
        for (ThemeSwatch* swatch : pane->swatches()) {
            const QRect area = PictureChecks::areaIn(m_view.get(), swatch);
            // The tile is centred in its swatch and starts 2 pixels below the top. In a swatch 20
            // pixels wider than the tile it begins 10 pixels from the left. These offsets repeat
            // how the swatch is drawn and have to change with it.
            const QRect tile(area.left() + (swatch->width() - ThemeSwatch::tileWidth) / 2, area.top() + 2,
                             ThemeSwatch::tileWidth, ThemeSwatch::tileHeight);
            // The area is widened by 12 pixels to the sides and 4 above and below, so that it
            // takes in enough of the bare pane to tell its colour.
            const QColor ground = PictureChecks::groundOf(image, area.adjusted(-12, -4, 12, 4));
            // Across the tile's left edge, half way down: its outline.
            double edge = 1;
            // Five columns are tried, from 2 pixels outside the edge to 2 inside, and the
            // strongest contrast counts. That finds a one-pixel outline even when it is drawn a
            // pixel to either side.
            for (int x = tile.left() - 2; x <= tile.left() + 2; ++x)
                edge =
                    std::max(edge, PictureChecks::contrast(image.pixelColor(x, tile.center().y()), ground));
            const QString name = ThemeSwatch::label(swatch->theme());
            QVERIFY2(edge >= 3, qPrintable(name + QStringLiteral(" edge ") + QString::number(edge, 'f', 2)));
            // The strip under the tile that holds the name, from 4 pixels below the tile down to
            // the end of the swatch. With the tile ending at 60 and the swatch at 80, it starts at
            // 64 and is 16 high.
            const QRect label(area.left(), tile.bottom() + 4, area.width(),
                              area.bottom() - tile.bottom() - 4);
            const double text = TextContrast::of(image.copy(label));
            QVERIFY2(text >= TextContrast::smallTextFloor,
                     qPrintable(name + QStringLiteral(" name ") + QString::number(text, 'f', 2)));
        }
    }

    void aSwatchSwitchesEveryOpenShelfAtOnce() {
        const QUuid a = addShelf(QStringLiteral("A"));
        const QUuid b = addShelf(QStringLiteral("B"));
        std::unique_ptr<ShelfWindowView> first(new ShelfWindowView(a));
        std::unique_ptr<ShelfWindowView> second(new ShelfWindowView(b));
        first->show();
        second->show();
        open();
        auto* pane = qobject_cast<AppearancePane*>(showTab(QStringLiteral("Appearance")));
        // Index 3 is Onyx in the order System, Light, Dark, Onyx, Classic Mac.
        ThemeSwatch* onyx = pane->swatches().at(3);
        const QImage before = first->grab().toImage();
        click(onyx);
        QCOMPARE(settings().theme(), AppTheme::onyx);
        QCOMPARE(stored(QStringLiteral("theme")).toString(), QStringLiteral("onyx"));
        const ShelfWindowTheme expected = ShelfWindowTheme::forTheme(AppTheme::onyx, false);
        // Both shelf windows were opened before the click and are not touched by the test, so they
        // have to follow the setting by themselves.
        QCOMPARE(first->windowTheme().fill, expected.fill);
        QCOMPARE(second->windowTheme().fill, expected.fill);
        // The theme object could change without a repaint; comparing pictures shows that the
        // window is really drawn anew.
        QVERIFY(first->grab().toImage() != before);
        QVERIFY(onyx->isSelected());

        // The tile already chosen: the same value is stored again, nothing else changes.
        int changes = 0;
        // Connected only after the first click, so that the second one is counted alone.
        connect(&settings(), &AppSettings::themeChanged, this, [&changes] { ++changes; });
        click(onyx);
        // The setting announces every store, even one of the value it already has; listeners have
        // to cope with a themeChanged that brings nothing new.
        QCOMPARE(changes, 1);
        QVERIFY(onyx->isSelected());
    }

    void layoutAndSizePickersWriteTheirSettings() {
        open();
        QWidget* pane = showTab(QStringLiteral("Appearance"));
        QCOMPARE(in<QRadioButton>(pane, "shelfLayout0")->text(), QStringLiteral("List"));
        QCOMPARE(in<QRadioButton>(pane, "shelfLayout1")->text(), QStringLiteral("Grid"));
        QCOMPARE(in<QRadioButton>(pane, "shelfSize0")->text(), QStringLiteral("Compact"));
        QCOMPARE(in<QRadioButton>(pane, "shelfSize1")->text(), QStringLiteral("Large"));
        int sizeNotes = 0;
        // The observer's callback writes to a local variable, so it is registered with a context
        // object that lives no longer than this function.
        QObject context;
        EventBus::shared().addObserver(QStringLiteral("BrimvaleApp.shelfSizeChanged"), &context,
                                       [&sizeNotes](const Notification&) { ++sizeNotes; });
        click(in<QRadioButton>(pane, "shelfSize1"));
        click(in<QRadioButton>(pane, "shelfLayout1"));
        QCOMPARE(settings().shelfSize(), ShelfSize::large);
        QCOMPARE(settings().shelfLayout(), ShelfLayout::grid);
        // Two settings were changed but only the size posts this notification, and it does so once
        // for one click.
        QCOMPARE(sizeNotes, 1);
    }

    // --- Automation ---

    void screenshotBlocksFollowTheSwitchAndTheChoices() {
        open();
        QWidget* pane = showTab(QStringLiteral("Automation"));
        auto* details = in<QWidget>(pane, "screenshotDetails");
        QVERIFY(!details->isVisible());
        click(in<QCheckBox>(pane, "screenshotEnabled"));
        QVERIFY(settings().screenshotEnabled());
        // Visible as soon as the switch is on, though the spring has not moved yet; springsOpen()
        // then drives the clock and follows the motion.
        QVERIFY(details->isVisible());
        // The block opens along its spring.
        QVERIFY(springsOpen(details, true));

        auto* picker = in<QComboBox>(pane, "screenshotShelf");
        // With no shelves, the picker holds the automatic entry and the divider. Shelves follow,
        // so the first one is at index 2.
        QCOMPARE(rows(picker), QStringList({"Auto (use setting below)", "--"}));
        auto* temp = in<QWidget>(pane, "tempShelfBlock");
        QVERIFY(temp->isVisible());
        const QUuid id = addShelf(QStringLiteral("Shots"));
        // The shelf was added while the pane was open, and the picker has to pick it up without
        // being reopened.
        QCOMPARE(rows(picker), QStringList({"Auto (use setting below)", "--", "Shots"}));
        picker->setCurrentIndex(2);
        // setCurrentIndex() does not send activated(), which QComboBox keeps for choices made by
        // the user, so the test sends it by hand.
        Q_EMIT picker->activated(2);
        QCOMPARE(settings().screenshotShelfID(), std::optional<QUuid>(id));
        // A fixed shelf makes the choices for a temporary one pointless, so their block closes.
        // Back on the automatic entry, below, it opens again.
        QVERIFY(springsOpen(temp, false));
        QVERIFY(!temp->isVisible());
        picker->setCurrentIndex(0);
        Q_EMIT picker->activated(0);
        QCOMPARE(settings().screenshotShelfID(), std::nullopt);
        QVERIFY(springsOpen(temp, true));
        QVERIFY(temp->isVisible());

        // Off hides both blocks but keeps what was chosen.
        settings().setScreenshotShelfID(id);
        click(in<QCheckBox>(pane, "screenshotEnabled"));
        QVERIFY(springsOpen(details, false));
        QVERIFY(!details->isVisible());
        // The id was set again just before the switch went off, so this shows that hiding the
        // block does not clear the stored shelf.
        QCOMPARE(settings().screenshotShelfID(), std::optional<QUuid>(id));
    }

    void watchFolderRowChoosesAndResets() {
        settings().setScreenshotEnabled(true);
        open();
        QWidget* pane = showTab(QStringLiteral("Automation"));
        auto* text = in<MiddleElidedLabel>(pane, "folderText");
        auto* reset = in<QPushButton>(pane, "resetFolder");
        // An empty setting stands for the default folder, which the row names along with a note
        // that it is the default.
        QCOMPARE(text->text(), QStringLiteral("~/Desktop (default)"));
        QVERIFY(!reset->isVisible());

        // Cancelled: nothing changes.
        click(in<QPushButton>(pane, "changeFolder"));
        // One panel was asked for. Its answer is still empty, as init() left it, which the pane
        // has to treat as a cancelled choice.
        QCOMPARE(m_prompts.asked.size(), 1);
        QCOMPARE(m_prompts.asked.first().prompt, QStringLiteral("Watch This Folder"));
        QCOMPARE(m_prompts.asked.first().message,
                 QStringLiteral("Choose the folder where your screenshots are saved"));
        QVERIFY(settings().screenshotFolder().isEmpty());

        // A folder inside the home folder, so that the row shows it shortened to
        // "~/Pictures/Screens" while the setting keeps the full path.
        const QString folder = m_home.filePath(QStringLiteral("Pictures/Screens"));
        QVERIFY(QDir().mkpath(folder));
        m_prompts.folderAnswer = folder;
        click(in<QPushButton>(pane, "changeFolder"));
        QCOMPARE(settings().screenshotFolder(), QUrl::fromLocalFile(folder));
        QCOMPARE(text->text(), QStringLiteral("~/Pictures/Screens"));
        QVERIFY(reset->isVisible());
        QVERIFY(stored(QStringLiteral("screenshotFolderBookmark")).isValid());

        click(reset);
        QVERIFY(settings().screenshotFolder().isEmpty());
        QCOMPARE(text->text(), QStringLiteral("~/Desktop (default)"));
        // Reset removes the key instead of storing the default folder, so the setting goes on
        // following the default.
        QVERIFY(!stored(QStringLiteral("screenshotFolderBookmark")).isValid());
    }

    void folderTextAbbreviatesOnlyTheHomeFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // An empty path shows the default folder, whose text comes from AppPaths and does not
        // depend on the home folder passed in.
        QTest::newRow("none") << QString() << AppPaths::screenshots() + QStringLiteral(" (default)");
        QTest::newRow("home itself") << "/home/ann"
                                     << "~";
        QTest::newRow("inside home") << "/home/ann/Shots"
                                     << "~/Shots";
        // "/home/anna" begins with the same letters as "/home/ann" but is another folder. A plain
        // comparison of the beginnings would turn it into "~a/Shots"; the match has to end at a
        // slash or at the end of the path.
        QTest::newRow("a sibling that shares the prefix") << "/home/anna/Shots"
                                                          << "/home/anna/Shots";
        QTest::newRow("outside home") << "/srv/shots"
                                      << "/srv/shots";
    }
    void folderTextAbbreviatesOnlyTheHomeFolder() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The home folder is passed in, so the rows hold whatever account runs the test.
        QCOMPARE(AutomationPane::folderText(path, QStringLiteral("/home/ann")), expected);
    }

    // --- Features ---

    void flattenAndConversionOptionsFollowTheirSwitches() {
        open();
        QWidget* pane = showTab(QStringLiteral("Features"));
        auto* options = in<QWidget>(pane, "flattenOptions");
        auto* convertOptions = in<QWidget>(pane, "convertOptions");
        QVERIFY(options->isVisible() && convertOptions->isVisible());
        // A value picked so that the check after the switches go off can tell whether hiding the
        // options changes it.
        settings().setFlattenOperation(FlattenOperation::move);
        click(in<QCheckBox>(pane, "showFlattenFeature"));
        QVERIFY(springsOpen(options, false));
        // By now the clock has settled the first block, so the second spring starts from rest and
        // is measured alone.
        click(in<QCheckBox>(pane, "showConvertFeature"));
        QVERIFY(springsOpen(convertOptions, false));
        QVERIFY(!options->isVisible() && !convertOptions->isVisible());
        QVERIFY(!settings().showFlattenFeature() && !settings().showConvertFeature());
        QCOMPARE(settings().flattenOperation(), FlattenOperation::move);
        // The two other features keep their switches; turning one feature off must not touch its
        // neighbours.
        QVERIFY(settings().showZipFeature() && settings().showBatchRenameFeature());

        auto* zip = in<QCheckBox>(pane, "showZipFeature");
        // The text of a check box also takes a single ampersand as a shortcut mark, so it is
        // doubled there. The accessible name is read out as it stands and carries one.
        QCOMPARE(zip->text(), QStringLiteral("Zip && Export"));
        QCOMPARE(zip->accessibleName(), QStringLiteral("Zip & Export"));
    }

    void flattenDestinationChoosesAndClears() {
        open();
        QWidget* pane = showTab(QStringLiteral("Features"));
        auto* text = in<MiddleElidedLabel>(pane, "destinationText");
        auto* clear = in<QPushButton>(pane, "clearDestination");
        QCOMPARE(text->text(), QStringLiteral("None — choose each time"));
        QVERIFY(!clear->isVisible());
        click(in<QPushButton>(pane, "chooseDestination"));
        // No answer was set, so this click is a cancelled panel and must leave the setting empty.
        QVERIFY(settings().flattenDefaultDestination().isEmpty());
        QCOMPARE(m_prompts.asked.last().prompt, QStringLiteral("Set Default"));

        const QString folder =
            QStringLiteral("/tmp/a very long folder name/that goes on/and on/Flattened Output");
        m_prompts.folderAnswer = folder;
        click(in<QPushButton>(pane, "chooseDestination"));
        // The label shortens a long path in the middle when it draws it; text() still has to
        // return the whole path, which is why this one is too long for the row.
        QCOMPARE(text->text(), folder);
        QVERIFY(clear->isVisible());
        QCOMPARE(stored(QStringLiteral("flattenDefaultDestination")).toString(), folder);
        click(clear);
        QCOMPARE(text->text(), QStringLiteral("None — choose each time"));
        // An empty text and a key that is gone both read as an empty string here, so either way of
        // clearing passes.
        QCOMPARE(stored(QStringLiteral("flattenDefaultDestination")).toString(), QString());
    }

    void flattenPickersAndTheDefaultShelf() {
        open();
        QWidget* pane = showTab(QStringLiteral("Features"));
        auto* duplicates = in<QComboBox>(pane, "flattenDuplicateMode");
        auto* operation = in<QComboBox>(pane, "flattenOperation");
        QCOMPARE(rows(duplicates), QStringList({"Keep newest (overwrite older)",
                                                "Keep both (move duplicates to _Duplicates)"}));
        QCOMPARE(rows(operation),
                 QStringList({"Copy — originals stay on shelf", "Move — remove files from shelf after"}));
        // Keeping both files is the default, the choice that overwrites nothing.
        QCOMPARE(duplicates->currentIndex(), 1);
        duplicates->setCurrentIndex(0);
        Q_EMIT duplicates->activated(0);
        QCOMPARE(stored(QStringLiteral("flattenDuplicateMode")).toString(),
                 QStringLiteral("overwriteNewest"));

        auto* shelf = in<QComboBox>(pane, "defaultShelf");
        QCOMPARE(rows(shelf), QStringList({"Auto (create or reuse \"Inbox\" shelf)", "--"}));
        const QUuid id = addShelf(QStringLiteral("Work"));
        shelf->setCurrentIndex(2);
        Q_EMIT shelf->activated(2);
        QCOMPARE(settings().defaultShelfID(), std::optional<QUuid>(id));
        // A changed copy with the same id is handed back to the manager. The picker has to find
        // the shelf by its id, so that the row takes the new name and stays selected.
        Shelf renamed = *m_manager->shelf(id);
        renamed.name = QStringLiteral("Office");
        m_manager->updateShelf(renamed);
        QCOMPARE(rows(shelf), QStringList({"Auto (create or reuse \"Inbox\" shelf)", "--", "Office"}));
        QCOMPARE(shelf->currentIndex(), 2);
        // A choice of a shelf made elsewhere shows here at once.
        settings().setDefaultShelfID(std::nullopt);
        QCOMPARE(shelf->currentIndex(), 0);
    }

    // --- Compression ---

    void sevenZipWithoutItsTool_data() {
        QTest::addColumn<bool>("storedSevenZip");
        QTest::newRow("zip chosen") << false;
        QTest::newRow("7z stored before the tool went") << true;
    }
    void sevenZipWithoutItsTool() {
        QFETCH(bool, storedSevenZip);
        // Set before open(), so the pane finds no 7z tool when it is first shown.
        m_sevenZipPresent = false;
        if (storedSevenZip)
            settings().setArchiveFormat(ArchiveFormat::sevenZip);
        open();
        QWidget* pane = showTab(QStringLiteral("Compression"));
        auto* sevenZip = in<QPushButton>(pane, "format-7z");
        QVERIFY(!sevenZip->isEnabled());
        // One warning per format row, in the order zip, 7z, tar.gz.
        const QList<QLabel*> warnings = pane->findChildren<QLabel*>(QStringLiteral("unavailableText"));
        // Each format row has its warning label at all times and only its visibility changes, so
        // the positions in this list stay the same when a tool comes or goes.
        QCOMPARE(warnings.size(), 3);
        QVERIFY(!warnings.at(0)->isVisible() && warnings.at(1)->isVisible() && !warnings.at(2)->isVisible());
        QCOMPARE(warnings.at(1)->text(), QStringLiteral("Unavailable in this build"));
        // The box around the warning is compared, since geometry() is relative to a widget's
        // parent and the label itself sits one level deeper than the button.
        QVERIFY(!sevenZip->geometry().intersects(warnings.at(1)->parentWidget()->geometry()));
        click(sevenZip);
        // The click on the disabled button changes nothing. A 7z choice stored earlier is kept
        // too: the pane does not quietly switch to another format when the tool is missing.
        QCOMPARE(settings().archiveFormat(), storedSevenZip ? ArchiveFormat::sevenZip : ArchiveFormat::zip);
        QVERIFY(in<QLabel>(pane, "sevenZipNote")->text().contains(QStringLiteral("could not find `7zz`")));
        QCOMPARE(in<QLabel>(pane, "sevenZipInternal")->isVisible(), storedSevenZip);
        // The level is locked only while the chosen format cannot be made. With zip chosen, a
        // missing 7z tool does not matter to it.
        QCOMPARE(in<QWidget>(pane, "compressionLevel")->isEnabled(), !storedSevenZip);

        // Choosing zip or tar.gz always works.
        click(in<QPushButton>(pane, "format-tarGz"));
        QCOMPARE(settings().archiveFormat(), ArchiveFormat::tarGz);
        QVERIFY(in<QWidget>(pane, "compressionLevel")->isEnabled());

        // The tool installed as the note advises: the pane sees it the next time it is shown.
        m_sevenZipPresent = true;
        // Going to another tab and back makes the pane look for the tool again; nothing else tells
        // it that the tool has arrived.
        showTab(QStringLiteral("General"));
        // The same pane object comes back, so the button and label pointers taken earlier are
        // still good.
        QCOMPARE(showTab(QStringLiteral("Compression")), pane);
        QVERIFY(sevenZip->isEnabled());
        QVERIFY(!warnings.at(1)->isVisible());
        QVERIFY(!in<QLabel>(pane, "sevenZipNote")->text().contains(QStringLiteral("could not find")));
        click(sevenZip);
        QCOMPARE(settings().archiveFormat(), ArchiveFormat::sevenZip);
    }

    void passwordRowsFollowTheSwitch() {
        open();
        QWidget* pane = showTab(QStringLiteral("Compression"));
        QVERIFY(!in<QWidget>(pane, "passwordRows")->isVisible());
        QVERIFY(!in<QWidget>(pane, "generatorSection")->isVisible());
        click(in<QCheckBox>(pane, "archivePasswordEnabled"));
        QVERIFY(in<QWidget>(pane, "passwordRows")->isVisible());
        QVERIFY(in<QWidget>(pane, "generatorSection")->isVisible());
        // There is nothing to show or copy until a password has been generated, so this row stays
        // hidden even with passwords on.
        QVERIFY(!in<QWidget>(pane, "generatedRow")->isVisible());
        // Symbols are off by default, and their set is shown only while they are on.
        QVERIFY(!in<QWidget>(pane, "pwGenSymbolSet")->isVisible());
    }

    void generateFillsTheFieldAndCopyMarksTheSecret() {
        settings().setArchivePasswordEnabled(true);
        open();
        auto* pane = qobject_cast<CompressionPane*>(showTab(QStringLiteral("Compression")));
        auto* field = in<QLineEdit>(pane, "archivePassword");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        click(in<QPushButton>(pane, "generatePassword"));
        const QString password = settings().archivePassword();
        // The default length. The checks after it follow from the other defaults: at least one
        // capital, one small letter and one digit, and no symbols.
        QCOMPARE(password.size(), 16);
        QVERIFY(password.contains(QRegularExpression(QStringLiteral("[A-Z]"))));
        QVERIFY(password.contains(QRegularExpression(QStringLiteral("[a-z]"))));
        QVERIFY(password.contains(QRegularExpression(QStringLiteral("[0-9]"))));
        QVERIFY(!password.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))));
        QCOMPARE(field->text(), password);
        // Generating a password must not uncover the field; the plain text appears in its own row
        // instead.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(in<QWidget>(pane, "generatedRow")->isVisible());
        QCOMPARE(in<QLabel>(pane, "generatedText")->text(), password);

        click(in<QToolButton>(pane, "copyPassword"));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), password);
        // Clipboard managers that know this type, such as KDE's, keep the entry out of their
        // history.
        QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        (*m_scheduler)->advance(SecretClipboard::clearDelayMs);
        // The copy is removed after a delay on the manual clock, so no real time has to pass.
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

        // Typed over: the copy row goes, the preview stays; typing it back brings the row back.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("typed"));
        QCOMPARE(settings().archivePassword(), QStringLiteral("typed"));
        QVERIFY(!in<QWidget>(pane, "generatedRow")->isVisible());
        // The pane remembers the generated password apart from the field. It compares the two to
        // decide whether the copy row belongs to what the field holds now.
        QCOMPARE(pane->generatedPwPreview(), password);
        field->selectAll();
        QTest::keyClicks(field, password);
        QVERIFY(in<QWidget>(pane, "generatedRow")->isVisible());

        auto* reveal = in<QToolButton>(pane, "revealPassword");
        QCOMPARE(reveal->accessibleName(), QStringLiteral("Show password"));
        click(reveal);
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        // The spoken name changes with the state, so a screen reader announces what the next press
        // will do.
        QCOMPARE(reveal->accessibleName(), QStringLiteral("Hide password"));
    }

    // Typing reaches the keychain once, when editing ends; without a secret service the pane says the
    // password lasts only for this session.
    void typedPasswordIsStoredOnceWhenEditingEnds_data() {
        QTest::addColumn<bool>("persistent");
        QTest::newRow("keychain") << true;
        QTest::newRow("no secret service") << false;
    }
    void typedPasswordIsStoredOnceWhenEditingEnds() {
        QFETCH(bool, persistent);
        auto counting =
            std::make_unique<secret_test::CountingBackend>(std::make_unique<MemorySecretBackend>(persistent));
        // The store takes ownership of the backend, so this plain pointer is kept for reading the
        // count. It is good until the backend is replaced at the end of the test.
        secret_test::CountingBackend* backend = counting.get();
        SecretStore::setBackend(std::move(counting));
        settings().setArchivePasswordEnabled(true);
        open();
        QWidget* pane = showTab(QStringLiteral("Compression"));
        auto* field = in<QLineEdit>(pane, "archivePassword");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("s3cret"));
        QCoreApplication::processEvents();
        QCOMPARE(settings().archivePassword(), QStringLiteral("s3cret"));
        // All six keystrokes are already in the settings, yet none has reached the backend: the
        // text typed and the text stored are kept in step only when editing ends.
        QCOMPARE(backend->writes, 0);
        // Return ends editing, which is the moment the password is written.
        QTest::keyClick(field, Qt::Key_Return);
        // The write need not be finished when the key press returns, so the stored value is waited
        // for.
        QTRY_COMPARE(
            secret_test::read(AppSettings::archivePasswordService(), AppSettings::archivePasswordAccount())
                .value(),
            std::optional<QString>(QStringLiteral("s3cret")));
        QCOMPARE(backend->writes, 1);
        // The pane learns only from the finished write whether the backend keeps passwords beyond
        // this session, so the note is waited for as well.
        QTRY_COMPARE(in<QLabel>(pane, "sessionOnlyPassword")->isVisible(), !persistent);
        // The picture is taken only when a folder is named and only in the row that shows the
        // note.
        if (const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
            !folder.isEmpty() && !persistent) {
            auto* scroll = pane->findChild<QScrollArea*>();
            if (scroll)
                scroll->ensureWidgetVisible(in<QLabel>(pane, "sessionOnlyPassword"));
            QVERIFY(m_view->grab().save(folder + QStringLiteral("/settings-compression-session-only.png")));
        }
        // Destroys the counting backend, after which the plain pointer above must not be used, and
        // gives the next test an empty store.
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
    }

    void generateWithNothingToDrawFromSaysSoAndKeepsThePassword() {
        settings().setArchivePasswordEnabled(true);
        settings().setArchivePassword(QStringLiteral("kept"));
        // Symbols are off by default, so with these three off as well no class is left to draw
        // characters from.
        settings().setPwGenUppercase(false);
        settings().setPwGenLowercase(false);
        settings().setPwGenNumbers(false);
        open();
        QWidget* pane = showTab(QStringLiteral("Compression"));
        auto* notice = in<QLabel>(pane, "noCharacters");
        QVERIFY(!notice->isVisible());
        click(in<QPushButton>(pane, "generatePassword"));
        // The failed attempt leaves both the setting and the field alone, so a password in use is
        // not lost to an empty one.
        QCOMPARE(settings().archivePassword(), QStringLiteral("kept"));
        QCOMPARE(in<QLineEdit>(pane, "archivePassword")->text(), QStringLiteral("kept"));
        QVERIFY(notice->isVisible());
        QVERIFY(!in<QWidget>(pane, "generatedRow")->isVisible());
        settings().setPwGenNumbers(true);
        click(in<QPushButton>(pane, "generatePassword"));
        // The notice goes with the next attempt that succeeds. One class is enough for that, here
        // the digits.
        QVERIFY(!notice->isVisible());
        QVERIFY(settings().archivePassword() != QStringLiteral("kept"));
    }

    void generatorControlsAndTheirDefaults() {
        settings().setArchivePasswordEnabled(true);
        open();
        QWidget* pane = showTab(QStringLiteral("Compression"));
        auto* length = in<QSpinBox>(pane, "pwGenLength");
        QCOMPARE(length->minimum(), 4);
        QCOMPARE(length->maximum(), 128);
        QCOMPARE(in<QLabel>(pane, "lengthText")->text(), QStringLiteral("Length: 16 characters"));
        // The spin box holds its value within 4 to 128, so 200 becomes 128 before it reaches the
        // setting and the label.
        length->setValue(200);
        QCOMPARE(settings().pwGenLength(), 128);
        QCOMPARE(in<QLabel>(pane, "lengthText")->text(), QStringLiteral("Length: 128 characters"));
        auto* minimum = in<QSpinBox>(pane, "pwGenMinUppercase");
        QCOMPARE(minimum->maximum(), 10);
        minimum->setValue(10);
        QCOMPARE(settings().pwGenMinUppercase(), 10);

        // A class switched off hides its minimum and keeps it.
        click(in<QCheckBox>(pane, "pwGenUppercase"));
        QVERIFY(!minimum->isVisible());
        QCOMPARE(settings().pwGenMinUppercase(), 10);

        click(in<QCheckBox>(pane, "pwGenSymbols"));
        QVERIFY(in<QLineEdit>(pane, "pwGenSymbolSet")->isVisible());
        // The field starts with 8 symbols, while its Default button, clicked next, writes a set of
        // 13. The two are checked apart.
        QCOMPARE(in<QLineEdit>(pane, "pwGenSymbolSet")->text(), QStringLiteral("!@#$%^&*"));
        click(in<QPushButton>(pane, "pwGenSymbolSetDefault"));
        QCOMPARE(settings().pwGenSymbolSet(), QStringLiteral("!@#$%^&*-_=+?"));
        click(in<QPushButton>(pane, "pwGenExcludeCharsDefault"));
        QCOMPARE(settings().pwGenExcludeChars(), QStringLiteral("0Ol1I|`\""));
        // The button has to refresh the field as well as the setting.
        QCOMPARE(in<QLineEdit>(pane, "pwGenExcludeChars")->text(), QStringLiteral("0Ol1I|`\""));
    }

    // --- About & Notices ---

    void updateRowsFollowTheStatusNotifications() {
        open();
        QWidget* pane = showTab(QStringLiteral("About & Notices"));
        auto* found = in<QWidget>(pane, "updateFoundRow");
        auto* upToDate = in<QWidget>(pane, "upToDateRow");
        auto* error = in<QWidget>(pane, "updateErrorRow");
        auto* errorText = in<QLabel>(pane, "updateErrorText");
        auto* check = in<QPushButton>(pane, "checkForUpdates");
        // Stands in for the updater: the pane hears about results only through this notification,
        // whose map holds a status and, depending on it, a message or a version.
        auto post = [](const QVariantMap& info) {
            EventBus::shared().post(AppNotifications::updaterStatus, info);
        };
        QVERIFY(!found->isVisible() && !upToDate->isVisible() && !error->isVisible());

        click(check);
        QCOMPARE(check->text(), QStringLiteral("Checking…"));
        QVERIFY(!check->isEnabled());
        // The program is brought to the front before the check starts, and the timer that gives
        // the update window the focus comes last.
        QCOMPARE(m_updaterCalls, QStringList({"activate", "check", "focus"}));

        // A notification without a status counts as an error with the general text, so the button
        // cannot stay stuck on "Checking…".
        post({});
        QVERIFY(error->isVisible());
        QCOMPARE(errorText->text(), QStringLiteral("Could not reach update server."));
        QCOMPARE(check->text(), QStringLiteral("Check for Updates"));
        QVERIFY(check->isEnabled());

        post({{QStringLiteral("status"), QStringLiteral("error")},
              {QStringLiteral("message"), QStringLiteral("The update feed did not answer in time.")}});
        QCOMPARE(errorText->text(), QStringLiteral("The update feed did not answer in time."));
        post({{QStringLiteral("status"), QStringLiteral("upToDate")}});
        // At most one of the three rows shows at a time; each new status hides the row before it.
        QVERIFY(upToDate->isVisible() && !error->isVisible());
        post({{QStringLiteral("status"), QStringLiteral("found")},
              {QStringLiteral("version"), QStringLiteral("3.1.0")}});
        QVERIFY(found->isVisible() && !upToDate->isVisible());
        QCOMPARE(in<QLabel>(pane, "updateFoundText")->text(), QStringLiteral("Version 3.1.0 is available"));
        post({{QStringLiteral("status"), QStringLiteral("found")}});
        // A missing version leaves its place empty, hence the two spaces.
        QCOMPARE(in<QLabel>(pane, "updateFoundText")->text(), QStringLiteral("Version  is available"));

        // Later only hides the row; Install Now asks for a check unless the update window is announced.
        click(in<QPushButton>(pane, "later"));
        QVERIFY(!found->isVisible());
        post({{QStringLiteral("status"), QStringLiteral("found")},
              {QStringLiteral("version"), QStringLiteral("3.2")}});
        // Drops the calls of the check made earlier, so that the list holds only what Install Now
        // asks for.
        m_updaterCalls.clear();
        m_ownWindow = true;
        click(in<QPushButton>(pane, "installNow"));
        QVERIFY(!found->isVisible());
        // No "check" in the list: the updater has said that it will show its own window, so the
        // pane only brings the program forward and sees to the focus.
        QCOMPARE(m_updaterCalls, QStringList({"activate", "focus"}));
    }

    void withoutTheDelegateNothingIsAsked() {
        m_delegatePresent = false;
        open();
        QWidget* pane = showTab(QStringLiteral("About & Notices"));
        click(in<QPushButton>(pane, "checkForUpdates"));
        click(in<QCheckBox>(pane, "automaticUpdateChecks"));
        // The pane asks isAvailable first, and with a false answer neither click gets as far as
        // the updater.
        QVERIFY(m_updaterCalls.isEmpty());
        QCOMPARE(in<QPushButton>(pane, "checkForUpdates")->text(), QStringLiteral("Checking…"));
    }

    // A build without a feed for the chosen channel cannot check: the button and the launch switch say
    // why instead of offering a check that can only fail.
    void withoutAFeedTheCheckOptionsSayWhy_data() {
        QTest::addColumn<QByteArray>("feeds");
        QTest::addColumn<bool>("nightly");
        QTest::addColumn<bool>("canCheck");
        QTest::newRow("no feed") << QByteArray() << false << false;
        QTest::newRow("no feed, nightly") << QByteArray() << true << false;
        // Each channel needs its own feed: the stable channel does not fall back on the nightly
        // one.
        QTest::newRow("nightly feed only, stable channel")
            << QByteArray(",\"BrimvaleNightlyFeedURL\":\"https://updates.example.org/nightly.xml\"") << false
            << false;
        QTest::newRow("nightly feed only, nightly channel")
            << QByteArray(",\"BrimvaleNightlyFeedURL\":\"https://updates.example.org/nightly.xml\"") << true
            << true;
        QTest::newRow("stable feed") << QByteArray(
                                            ",\"SUFeedURL\":\"https://updates.example.org/appcast.xml\"")
                                     << false << true;
    }
    void withoutAFeedTheCheckOptionsSayWhy() {
        QFETCH(QByteArray, feeds);
        QFETCH(bool, nightly);
        QFETCH(bool, canCheck);
        // Chosen before the window is built, because the channel decides which feed the pane looks
        // for.
        settings().setUseNightlyChannel(nightly);
        // The column holds a piece of JSON that starts with a comma, or nothing at all, so the
        // text stays valid JSON in either case.
        open("{\"CFBundleShortVersionString\":\"3.0.0\",\"CFBundleVersion\":\"300\"" + feeds + "}");
        QWidget* pane = showTab(QStringLiteral("About & Notices"));
        auto* check = in<QPushButton>(pane, "checkForUpdates");
        auto* automatic = in<QCheckBox>(pane, "automaticUpdateChecks");
        QCOMPARE(check->isEnabled(), canCheck);
        QCOMPARE(automatic->isEnabled(), canCheck);
        QCOMPARE(in<QLabel>(pane, "noFeedCheck")->isVisible(), !canCheck);
        QCOMPARE(in<QLabel>(pane, "noFeedLaunch")->isVisible(), !canCheck);
        // The text is there in every row of the data; only its visibility depends on the feed.
        QCOMPARE(in<QLabel>(pane, "noFeedCheck")->text(),
                 QStringLiteral(
                     "The update feed is missing from this build, so Brimvale cannot check for updates."));
        QCOMPARE(
            in<QLabel>(pane, "noFeedLaunch")->text(),
            QStringLiteral("The update feed is missing from this build, so nothing is checked at launch."));
        // The stored choice stays as it was.
        QVERIFY(settings().automaticUpdateChecks());
        settings().setUseNightlyChannel(false);
    }

    void automaticChecksAndTheChannelBadge() {
        open();
        QWidget* pane = showTab(QStringLiteral("About & Notices"));
        // Opening the pane sets the box from the stored value, which must not be taken for a click
        // and passed on to the updater.
        QVERIFY(m_updaterCalls.isEmpty());
        auto* automatic = in<QCheckBox>(pane, "automaticUpdateChecks");
        QVERIFY(automatic->isChecked());
        click(automatic);
        click(automatic);
        // Two clicks, so the box ends as it began and each change is reported with its new value.
        QCOMPARE(m_updaterCalls, QStringList({"automatic off", "automatic on"}));

        // The badge follows the setting, not the build.
        auto* badge = in<QLabel>(pane, "channelBadge");
        QCOMPARE(badge->text(), QStringLiteral("Stable Channel"));
        int channelNotes = 0;
        QObject context;
        EventBus::shared().addObserver(AppNotifications::updateChannelChanged, &context,
                                       [&channelNotes](const Notification&) { ++channelNotes; });
        click(in<QCheckBox>(pane, "useNightlyChannel"));
        QCOMPARE(badge->text(), QStringLiteral("Nightly Channel"));
        QVERIFY(badge->styleSheet().contains(SettingsForm::orange().name()));
        // One click posts the change of channel once.
        QCOMPARE(channelNotes, 1);
    }

    void switchBackToStable_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("nightlyAfter");
        QTest::newRow("found and opened") << QByteArray("200 OK") << true
                                          << "Opened the stable 2.4.1 download. Quit this nightly build once "
                                             "the download has finished, then "
                                             "install the downloaded release."
                                          << false;
        // The feed was read, but the download could not be opened. The user still runs the nightly
        // build without the stable one, so the channel stays nightly.
        QTest::newRow("found, could not open")
            << QByteArray("200 OK") << false << "The stable download could not be opened." << true;
        QTest::newRow("server error") << QByteArray("500 Internal Server Error") << true
                                      << "The stable update feed returned HTTP 500." << true;
    }
    void switchBackToStable() {
        QFETCH(QByteArray, status);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        QFETCH(bool, nightlyAfter);
        FeedServer server;
        server.status = status;
        // The least a feed needs here: one item with its version and the address of its download.
        // The version turns up again in the expected message.
        server.body =
            "<rss xmlns:sparkle=\"s\"><channel><item><sparkle:shortVersionString>2.4.1"
            "</sparkle:shortVersionString><enclosure url=\"https://downloads.example.org/b.tar.gz\"/>"
            "</item></channel></rss>";
        m_openSucceeds = opens;
        // The test starts on the nightly channel, so that leaving it or staying on it can be told
        // apart at the end.
        settings().setUseNightlyChannel(true);
        open("{\"CFBundleShortVersionString\":\"3.0.0-nightly.7\",\"CFBundleVersion\":\"301\",\"SUFeedURL\":"
             "\"" +
             server.url().toUtf8() + "\"}");
        QWidget* pane = showTab(QStringLiteral("About & Notices"));
        auto* about = qobject_cast<AboutPane*>(pane);
        auto* button = in<QPushButton>(pane, "switchBackToStable");
        QCOMPARE(button->text(), QStringLiteral("Switch Back to Stable"));
        click(button);
        QCOMPARE(button->text(), QStringLiteral("Preparing Stable Download…"));
        QVERIFY(!button->isEnabled());
        // A second start while one runs does nothing; a check may still run meanwhile.
        about->switchBackToStable();
        click(in<QPushButton>(pane, "checkForUpdates"));
        QVERIFY(!button->isEnabled());
        // The feed is fetched from a real local server while the event loop runs, so the end has
        // to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!about->isPreparingStableRollback(), 10'000);
        // A single connection shows that the second start was ignored, not merely that the button
        // looked disabled.
        QCOMPARE(server.connections, 1);
        QCOMPARE(in<QLabel>(pane, "rollbackMessage")->text(), message);
        // Every row expects a message, so this comes down to nightlyAfter: the message is an error
        // exactly when the switch did not happen.
        QCOMPARE(about->stableRollbackIsError(), message != QLatin1StringView("") && nightlyAfter);
        QCOMPARE(settings().useNightlyChannel(), nightlyAfter);
        QCOMPARE(in<QCheckBox>(pane, "useNightlyChannel")->isChecked(), nightlyAfter);
        QCOMPARE(in<QLabel>(pane, "channelBadge")->text(),
                 nightlyAfter ? QStringLiteral("Nightly Channel") : QStringLiteral("Stable Channel"));
        // The attempt is recorded even when opening fails, so both rows with a 200 answer expect
        // one address; after a server error there is nothing to open.
        QCOMPARE(m_opened.size(), status.startsWith("200") ? 1 : 0);
        QVERIFY(button->isEnabled());
    }

    // --- Looks ---

    // Every pane on a light and a dark desktop, and the Appearance tab with each theme chosen;
    // BRIMVALE_SCREENSHOTS names a folder to keep the pictures in.
    void looksInEachPane_data() {
        QTest::addColumn<bool>("darkDesktop");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }
    void looksInEachPane() {
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        addShelf(QStringLiteral("Inbox"));
        settings().setScreenshotEnabled(true);
        settings().setArchivePasswordEnabled(true);
        // Leaves 7z without its tool, so that the warning and the locked choices are in the
        // picture of the Compression pane.
        m_sevenZipPresent = false;
        // A nightly build, so that the About pane includes the section that leads back to stable.
        open("{\"CFBundleShortVersionString\":\"3.0.0-nightly.7\",\"CFBundleVersion\":\"301\"}");
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        const QString desktop = darkDesktop ? QStringLiteral("dark") : QStringLiteral("light");
        // Each pane on the desktop's ground, and each a picture of its own within its series: a tab that
        // showed no pane or the previous one, or a swatch that did not follow the theme, would repeat one.
        QSet<size_t> seen;
        // Takes one picture of the window, checks it and remembers its hash in seen. A failed
        // check returns from this lambda only: the test is marked as failed but goes on to the
        // next picture.
        auto keep = [&](const QString& name) {
            const QImage image = m_view->grab().toImage();
            QVERIFY(!image.isNull());
            // On a screen with a scale of 2 the picture is 1160 by 1000 pixels for the same window
            // of 580 by 500.
            QCOMPARE(image.size(), QSize(580, 500) * image.devicePixelRatio());
            QVERIFY2(PictureGround::is(image, darkDesktop),
                     qPrintable(name + u' ' + QString::number(PictureGround::lightness(image))));
            QVERIFY2(!seen.contains(qHashBits(image.constBits(), size_t(image.sizeInBytes()))),
                     qPrintable(name + QStringLiteral(" repeats an earlier picture")));
            seen.insert(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
            if (!folder.isEmpty())
                QVERIFY(image.save(folder + QStringLiteral("/settings-") + name + u'-' + desktop +
                                   QStringLiteral(".png")));
        };
        const QStringList tabs = {"General",     "Features",   "Appearance",
                                  "Compression", "Automation", "About & Notices"};
        for (const QString& tab : tabs) {
            showTab(tab);
            // The first word of the title in small letters names the picture: "About & Notices"
            // becomes "about".
            keep(tab.section(u' ', 0, 0).toLower());
        }
        // Puts the hashes of the panes aside and starts an empty set for the themes. One of the
        // themes is the one already in force, so its picture would otherwise count as a repeat of
        // the Appearance tab.
        const QSet<size_t> panes = std::exchange(seen, {});
        showTab(QStringLiteral("Appearance"));
        for (const AppTheme theme : allCases<AppTheme>()) {
            settings().setTheme(theme);
            keep(QStringLiteral("appearance-") + rawValue(theme));
        }
        // Posted while the Appearance tab is in front: the About pane has to take in the result
        // even when it is not the one showing.
        EventBus::shared().post(AppNotifications::updaterStatus,
                                {{QStringLiteral("status"), QStringLiteral("found")},
                                 {QStringLiteral("version"), QStringLiteral("3.1.0")}});
        // The found update shows on the pane: not the picture it had before.
        showTab(QStringLiteral("About & Notices"));
        // Back to the first series, so that the new picture is compared with the one taken of the
        // About pane before the update was found.
        seen = panes;
        keep(QStringLiteral("about-found"));
    }
};

// Creates the QApplication that widgets need and runs the private slots. The generated moc file
// has to be included below, because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
