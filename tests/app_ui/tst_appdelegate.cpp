// The delegate: launch sequence and launch services, reopen and quit, the update channel's feed, the
// updater's status posts, and the two focus timers.
#include "NotificationPosts.h"
#include "ScopedTestSettings.h"
#include "app_ui/AppDelegate.h"
#include "app_ui/ShelfView.h"
#include "app_ui/UpdaterController.h"
#include "hotkeys/HotkeyManager.h"
#include "inbound/ScreenshotWatcher.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/TaskbarPolicy.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsView.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// Answers every request on 127.0.0.1 with one status line and body.
class Feed final : public QObject {
public:
    // The reply goes out from the event loop, so a test must let events run, as the QTRY macros
    // do, before any answer can arrive.
    Feed(QByteArray status, QByteArray body)
        : m_status(std::move(status))
        , m_body(std::move(body)) {
        // Without a port argument the system picks a free one, so no fixed port can clash; url()
        // reads the number back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // The socket is its own context object, so this connection ends with it, and the
            // server stays its parent and owner.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The request is read and dropped, which is why the answer is the same for every
                // path.
                socket->readAll();
                socket->write("HTTP/1.1 " + m_status + "\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                // Closing waits until the queued bytes are written, so the body is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    // The port is known once the constructor has run, so a Feed must exist before the AppInfo that
    // names its address.
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    QTcpServer m_server;
    QByteArray m_status;
    QByteArray m_body;
};

// Builds a feed with one item. The same text fills both version fields, so a test expects "2.5"
// whichever field is reported. It is pasted in unescaped and must hold no XML markup.
QByteArray appcast(const QByteArray& version) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
           "<sparkle:version>" +
           version + "</sparkle:version><sparkle:shortVersionString>" + version +
           "</sparkle:shortVersionString><enclosure "
           "url=\"https://example.org/b.tar.gz\"/></item></channel></rss>";
}

// The caller gets a plain pointer and need not delete it: the window has no parent, so cleanup()
// finds it among the top-level widgets. The label belongs to the window.
QWidget* visibleWindow(const QString& identifier, const QString& title = {}) {
    auto* window = new QWidget;
    window->setObjectName(identifier);
    window->setWindowTitle(title);
    new QLabel(QStringLiteral("content"), window);
    window->show();
    return window;
}

// QColor compares stored 16-bit channels, so this must be built from the same fractions as the
// expected look. 0.93 is stored as 60948, while an 8-bit 237 would be stored as 60909 and would
// not compare equal.
const QColor lightBackground = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
} // namespace

// Runs the delegate against a clock the test moves by hand and a settings file of its own. Qt Test
// calls init() and cleanup() around every data row. Each test keeps its delegate as a local built
// from info(), so the delegate is gone before cleanup() takes the settings and the scheduler away.
class TestAppDelegate final : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and holds the info files and settings files of all rows.
    QTemporaryDir m_dir;
    // Shared by info() and init() and never reset, so no file name comes up twice: the first row
    // gets d1.json and then Info2.json, the next one d3.json.
    int m_files = 0;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ScopedTestSettings> m_settings;

    // Valid between init() and cleanup(); outside them m_scheduler is null.
    ManualScheduler& clock() { return m_scheduler->get(); }

    // Writes a fresh info file with version 1.0, the version the "up to date" feed row also
    // carries. The extra text lands right before the closing brace, so it must start with a comma
    // and hold whole JSON members, as in ,"SUFeedURL":"...".
    AppInfo info(const QByteArray& extra = {}) {
        const QString path = m_dir.filePath(QStringLiteral("Info%1.json").arg(++m_files));
        {
            // The inner scope closes the file, and so flushes it, before AppInfo is given the
            // path.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("{\"CFBundleShortVersionString\":\"1.0\",\"CFBundleVersion\":\"1.0\"" + extra +
                           "}");
        }
        return AppInfo(path);
    }

private Q_SLOTS:
    // The scheduler is put in place before the settings; cleanup() removes them in the opposite
    // order.
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_settings =
            std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_files)));
    }

    void cleanup() {
        // Windows go first, while the settings and the scheduler still exist. Views a test holds
        // as locals are already destroyed here, so they are not deleted twice.
        qDeleteAll(QApplication::topLevelWidgets());
        // The launch test's applier refers to a local list that no longer exists, so it must not
        // stay installed for the next row.
        TaskbarPolicy::setApplier(nullptr);
        // The watcher is shared by the whole process, and the row with screenshots on leaves it
        // running.
        ScreenshotWatcher::shared().stop();
        m_settings.reset();
        m_scheduler.reset();
    }

    void launchAppliesTheTaskbarPolicyBeforeTheHotKeysAndRestoresOnce_data() {
        QTest::addColumn<bool>("showInDock");
        QTest::addColumn<bool>("screenshots");
        QTest::newRow("taskbar off, screenshots off") << false << false;
        QTest::newRow("taskbar on, screenshots on") << true << true;
    }
    // Records the taskbar call and the hot key signals in one list, so their order can be compared
    // and not just their number. The restore request is then checked on both sides of its delay.
    void launchAppliesTheTaskbarPolicyBeforeTheHotKeysAndRestoresOnce() {
        QFETCH(bool, showInDock);
        QFETCH(bool, screenshots);
        m_settings->get().setShowInDock(showInDock);
        m_settings->get().setScreenshotEnabled(screenshots);
        // A stopped watcher at the start means the later isRunning() check shows what the launch
        // did.
        ScreenshotWatcher::shared().stop();
        QStringList steps;
        TaskbarPolicy::setApplier([&](bool show) { steps << QStringLiteral("dock %1").arg(show); });
        QMetaObject::Connection registered = connect(&HotkeyManager::shared(), &HotkeyManager::registered,
                                                     this, [&] { steps << QStringLiteral("hotkeys"); });
        NotificationPosts restores(AppNotifications::restoreAllShelves);

        AppDelegate delegate(info());
        // Constructing a delegate does not publish it; shared() is set by
        // applicationDidFinishLaunching(). A null here also shows that an earlier row's delegate
        // is no longer registered.
        QCOMPARE(AppDelegate::shared(), nullptr);
        delegate.applicationDidFinishLaunching();
        // The sender is shared and the test object outlives this function, so a connection left in
        // place would write to the dead local list in a later row.
        disconnect(registered);
        QCOMPARE(AppDelegate::shared(), &delegate);
        // The launch emits the registered signal twice, and the policy must be applied once, ahead
        // of both. With the taskbar on the list reads "dock 1", "hotkeys", "hotkeys".
        QCOMPARE(steps, (QStringList{QStringLiteral("dock %1").arg(showInDock), QStringLiteral("hotkeys"),
                                     QStringLiteral("hotkeys")}));
        QCOMPARE(ScreenshotWatcher::shared().isRunning(), screenshots);
        QCOMPARE(delegate.updaterController()->updater()->automaticallyChecksForUpdates(),
                 m_settings->get().automaticUpdateChecks());

        // One millisecond short of the delay nothing may be posted; the next millisecond must
        // bring exactly one post.
        clock().advance(AppDelegate::restoreDelayMs - 1);
        QCOMPARE(restores.all.size(), 0);
        clock().advance(1);
        QCOMPARE(restores.all.size(), 1);
        QVERIFY(restores.all.first().isEmpty());
        // Later runs of the launch services never ask again.
        delegate.startAppServices(true);
        clock().advance(10'000);
        QCOMPARE(restores.all.size(), 1);
    }

    void reopenShowsAllShelvesOnlyWithoutVisibleWindows_data() {
        QTest::addColumn<bool>("hasVisibleWindows");
        QTest::addColumn<int>("posts");
        QTest::newRow("no visible window") << false << 1;
        QTest::newRow("a visible window") << true << 0;
    }
    // The request is accepted in both rows; the number of posts is what differs.
    void reopenShowsAllShelvesOnlyWithoutVisibleWindows() {
        QFETCH(bool, hasVisibleWindows);
        QFETCH(int, posts);
        NotificationPosts showAll(AppNotifications::showAllShelves);
        AppDelegate delegate(info());
        QVERIFY(delegate.applicationShouldHandleReopen(hasVisibleWindows));
        QCOMPARE(showAll.all.size(), posts);
    }

    void quitIsAlwaysAcceptedAndMarksTermination() {
        AppDelegate delegate(info());
        QVERIFY(!delegate.isTerminating());
        QVERIFY(delegate.applicationShouldTerminate());
        QVERIFY(delegate.isTerminating());
    }

    // An empty delegateFeed stands for a delegate that returns no address. On the stable channel
    // the updater then uses the SUFeedURL of the info file; on the nightly channel the delegate's
    // address replaces it.
    void feedFollowsTheChannel_data() {
        QTest::addColumn<bool>("nightly");
        QTest::addColumn<QString>("delegateFeed"); // empty: none
        QTest::addColumn<QString>("checkedFeed");
        QTest::newRow("stable") << false << QString() << QStringLiteral("https://example.org/appcast.xml");
        QTest::newRow("nightly") << true << QStringLiteral("https://example.org/n/appcast-dev.xml")
                                 << QStringLiteral("https://example.org/n/appcast-dev.xml");
    }
    void feedFollowsTheChannel() {
        QFETCH(bool, nightly);
        QFETCH(QString, delegateFeed);
        QFETCH(QString, checkedFeed);
        AppDelegate delegate(info(",\"SUFeedURL\":\"https://example.org/appcast.xml\","
                                  "\"BrimvaleNightlyFeedURL\":\"https://example.org/n/appcast-dev.xml\""));
        m_settings->get().setUseNightlyChannel(nightly);
        // A missing address becomes an empty string here, so one comparison serves both rows.
        QCOMPARE(delegate.feedAddress().value_or(QString()), delegateFeed);
        QCOMPARE(delegate.updaterController()->updater()->feedAddress().value_or(QString()), checkedFeed);
        QVERIFY(delegate.allowsGentleReminders());
        // The channel is read at every request, with no other step.
        m_settings->get().setUseNightlyChannel(!nightly);
        // After the switch the stable row has an address from the delegate and the nightly row has
        // none.
        QCOMPARE(delegate.feedAddress().has_value(), !nightly);
    }

    // The shelf list offers a check only when the build has a feed the chosen channel reads.
    void shelfListOffersACheckOnlyWithAFeed_data() {
        QTest::addColumn<QByteArray>("feeds");
        QTest::addColumn<bool>("nightly");
        QTest::addColumn<bool>("offered");
        const QByteArray stable = ",\"SUFeedURL\":\"https://example.org/appcast.xml\"";
        const QByteArray night = ",\"BrimvaleNightlyFeedURL\":\"https://example.org/n/appcast-dev.xml\"";
        QTest::newRow("no feed") << QByteArray() << false << false;
        QTest::newRow("no feed, nightly") << QByteArray() << true << false;
        QTest::newRow("stable feed") << stable << false << true;
        // A nightly feed alone does not help the stable channel, so the button stays away.
        QTest::newRow("nightly feed, stable chosen") << night << false << false;
        QTest::newRow("nightly feed, nightly chosen") << night << true << true;
    }
    void shelfListOffersACheckOnlyWithAFeed() {
        QFETCH(QByteArray, feeds);
        QFETCH(bool, nightly);
        QFETCH(bool, offered);
        m_settings->get().setUseNightlyChannel(nightly);
        AppDelegate delegate(info(feeds));
        // The view is not handed a delegate, so this one must be published through shared() before
        // the view is built.
        delegate.applicationDidFinishLaunching();
        QCOMPARE(AppDelegate::shared(), &delegate);
        ShelfManager manager;
        ShelfView view(manager, {});
        auto* button = view.findChild<QToolButton*>(QStringLiteral("checkForUpdatesButton"));
        QVERIFY(button);
        // The view is never shown, so isVisible() would be false in every row. isHidden() reports
        // the button's own state.
        QCOMPARE(!button->isHidden(), offered);
    }

    void updaterResultsArePostedAsStatuses_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<QStringList>("posted"); // "status version-or-message" per post
        QTest::newRow("found, user started")
            << QByteArray("200 OK") << appcast("2.5") << false << QStringList{QStringLiteral("found 2.5")};
        // A scheduled check that finds a version is expected to post it twice, a check the user
        // started once.
        QTest::newRow("found, scheduled")
            << QByteArray("200 OK") << appcast("2.5") << true
            << QStringList{QStringLiteral("found 2.5"), QStringLiteral("found 2.5")};
        // The trailing space is left by the joining below, as this status carries neither version
        // nor message.
        QTest::newRow("up to date") << QByteArray("200 OK") << appcast("1.0") << false
                                    << QStringList{QStringLiteral("upToDate ")};
        QTest::newRow("aborted") << QByteArray("404 Not Found") << QByteArray("gone") << false
                                 << QStringList{QStringLiteral("error The update feed returned HTTP 404.")};
    }
    void updaterResultsArePostedAsStatuses() {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, scheduled);
        QFETCH(QStringList, posted);
        // Comes before the delegate because the port the system picked goes into the info file.
        Feed feed(status, body);
        AppDelegate delegate(info(",\"SUFeedURL\":\"" + feed.url("appcast.xml").toUtf8() + "\""));
        NotificationPosts statuses(AppNotifications::updaterStatus);
        Updater* updater = delegate.updaterController()->updater();
        if (scheduled) {
            updater->setAutomaticallyChecksForUpdates(true);
            // Advancing by zero runs what is already due without moving the clock on.
            clock().advance(0);
        } else {
            updater->checkForUpdates();
        }
        // The reply comes over a real socket, so this waits in real time with events running; the
        // manual clock has no part in it.
        QTRY_COMPARE_WITH_TIMEOUT(statuses.all.size(), posted.size(), 10'000);
        QStringList seen;
        for (const QVariantMap& info : std::as_const(statuses.all)) {
            QStringList keys = info.keys();
            keys.removeAll(QStringLiteral("status"));
            // Besides its status a post carries exactly one more key, a version or a message,
            // except "upToDate", which carries none.
            QCOMPARE(keys.size(), info.value(QStringLiteral("status")) == QLatin1String("upToDate") ? 0 : 1);
            // The message is the fallback when there is no version, giving "found 2.5" or "error
            // The update feed returned HTTP 404.".
            seen << info.value(QStringLiteral("status")).toString() + QLatin1Char(' ') +
                        info.value(QStringLiteral("version"), info.value(QStringLiteral("message")))
                            .toString();
        }
        QCOMPARE(seen, posted);
        const bool found = posted.first().startsWith(QLatin1String("found"));
        QCOMPARE(delegate.updaterWillShowOwnWindow(), found);
        QCOMPARE(delegate.updaterController()->updateWindow() != nullptr, found);
        if (found) {
            // The focus timer finds the update window at its first tick and gives it the program's look.
            clock().advance(AppDelegate::updateFocusIntervalMs);
            QCOMPARE(delegate.updaterController()->updateWindow()->palette().color(QPalette::Window),
                     lightBackground);
        }
    }

    void aBuildWithoutAFeedReportsAnError() {
        AppDelegate delegate(info());
        NotificationPosts statuses(AppNotifications::updaterStatus);
        delegate.updaterController()->updater()->checkForUpdates();
        // Accepts the post whether it is made during the call or later from the event loop.
        QTRY_COMPARE(statuses.all.size(), 1);
        QCOMPARE(statuses.all.first().value(QStringLiteral("status")).toString(), QStringLiteral("error"));
        QCOMPARE(statuses.all.first().value(QStringLiteral("message")).toString(),
                 QStringLiteral("The update feed is missing from this build."));
    }

    // The timer looks 32 times: a window that appears just before tick 32 is still caught, one
    // that appears before tick 33 is not.
    void updateFocusTimerSkipsOtherWindowsAndGivesUp_data() {
        QTest::addColumn<int>("appearsAtTick");
        QTest::addColumn<bool>("restyled");
        QTest::newRow("first tick") << 1 << true;
        QTest::newRow("last tick") << 32 << true;
        QTest::newRow("too late") << 33 << false;
    }
    void updateFocusTimerSkipsOtherWindowsAndGivesUp() {
        QFETCH(int, appearsAtTick);
        QFETCH(bool, restyled);
        // All four are open from the first tick on, so each tick has the chance to pick a wrong
        // one. The last has an empty object name, just like the update window made below, and
        // differs from it by title.
        const QList<QWidget*> others{
            visibleWindow(QStringLiteral("brimvale-shelf-11111111-1111-1111-1111-111111111111")),
            visibleWindow(SettingsView::windowIdentifier, QStringLiteral("Settings")),
            visibleWindow(QStringLiteral("Tutorial")),
            visibleWindow(QString(), QStringLiteral("Some other title")),
        };
        AppDelegate delegate(info());
        delegate.startUpdateWindowFocusTimer();
        // Lets all earlier ticks pass without an update window. For row 32 that is 31 intervals,
        // and the advance after the window opens is the 32nd.
        clock().advance(qint64(appearsAtTick - 1) * AppDelegate::updateFocusIntervalMs);
        QWidget* update = visibleWindow(QString(), QStringLiteral("Software Update"));
        clock().advance(AppDelegate::updateFocusIntervalMs);
        QCOMPARE(update->palette().color(QPalette::Window) == lightBackground, restyled);
        for (QWidget* other : others)
            QVERIFY(other->palette().color(QPalette::Window) != lightBackground);
        // Nothing may stay scheduled, whether the timer found its window or ran out of ticks.
        QCOMPARE(clock().pendingCount(), 0);
    }

    // This timer has 20 ticks, so a window that appears before the 21st is left as it is.
    void settingsFocusTimerRestoresTheSettingsWindow_data() {
        QTest::addColumn<int>("appearsAtTick");
        QTest::addColumn<bool>("found");
        QTest::newRow("first tick") << 1 << true;
        QTest::newRow("last tick") << 20 << true;
        QTest::newRow("too late") << 21 << false;
    }
    void settingsFocusTimerRestoresTheSettingsWindow() {
        QFETCH(int, appearsAtTick);
        QFETCH(bool, found);
        AppDelegate delegate(info());
        delegate.startSettingsWindowFocusTimer();
        clock().advance(qint64(appearsAtTick - 1) * AppDelegate::settingsFocusIntervalMs);
        ShelfManager manager;
        // Declared after the manager it refers to, so it is destroyed first.
        auto settings = std::make_unique<SettingsView>(manager);
        // Minimizing and then hiding leaves the window with both states, so the timer has to undo
        // each of them; the two checks below look at them separately.
        settings->showMinimized();
        settings->hide();
        clock().advance(AppDelegate::settingsFocusIntervalMs);
        QCOMPARE(settings->isVisible(), found);
        QCOMPARE(settings->isMinimized(), !found);
        QCOMPARE(clock().pendingCount(), 0);
    }
};

// Supplies the QApplication that widgets need before any can be created.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
