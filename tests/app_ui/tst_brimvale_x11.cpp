// The real program on an X display with a tray: the tray icon opens the shelf list, a shelf made there
// gets its window, a quit keeps it recorded so the next start restores it, and a second start hands over
// to the running one.
#include "ProgramEnd.h"
#include "X11Probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace {
using X11Probe::run;

QStringList windowsMatching(const QStringList& query) {
    return X11Probe::search(query);
}

QRect geometryOf(const QString& window) {
    const QString text = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
    const auto pos = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
    const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
    if (!pos.hasMatch() || !size.hasMatch())
        return {};
    return {pos.captured(1).toInt(), pos.captured(2).toInt(), size.captured(1).toInt(),
            size.captured(2).toInt()};
}

void click(QPoint at) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The program's visible windows of the given size range.
QString visibleWindow(std::function<bool(QRect)> fits) {
    for (const QString& w : windowsMatching(
             {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")})) {
        if (fits(geometryOf(w)))
            return w;
    }
    return {};
}

} // namespace

class TestBrimvaleX11 final : public QObject {
    Q_OBJECT
    friend int main(int argc, char** argv);

private:
    QTemporaryDir m_profile;
    QString m_program = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale");

    // `sessionManager`, when given, is the address of the session manager that the program joins.
    void startIn(QProcess& process, const QString& sessionManager = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!sessionManager.isEmpty())
            env.insert(QStringLiteral("SESSION_MANAGER"), sessionManager);
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = m_profile.filePath(QLatin1String(name));
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        // The first-run tutorial would take the focus from the shelf list.
        const QString defaults =
            env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/BrimvaleApp");
        QDir().mkpath(defaults);
        QFile seen(defaults + QStringLiteral("/defaults.json"));
        if (!seen.exists() && seen.open(QIODevice::WriteOnly))
            seen.write("{\"hasSeenTutorial\":true}");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(process);
        process.start(m_program, {});
        QVERIFY(process.waitForStarted());
    }
    QString openShelvesOnDisk() const {
        QFile open(storage(QStringLiteral("openShelves.json")));
        return open.open(QIODevice::ReadOnly) ? QString::fromUtf8(open.readAll()) : QString();
    }
    QString storage(const QString& file) const {
        return m_profile.filePath(QStringLiteral("XDG_DATA_HOME/BrimvaleApp/") + file);
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
    }

    void createQuitRestoreAndHandOver() {
        QString role;
        {
            QProcess brimvale;
            startIn(brimvale);
            QString icon;
            QTRY_VERIFY_WITH_TIMEOUT(!(icon = visibleWindow([](QRect r) {
                                           return r.width() > 0 && r.width() <= 64 && r.height() <= 64;
                                       })).isEmpty(),
                                     20'000);
            click(geometryOf(icon).center());
            QString list;
            QTRY_VERIFY_WITH_TIMEOUT(
                !(list = visibleWindow([](QRect r) { return r.width() == 240; })).isEmpty(), 10'000);
            const QRect listFrame = geometryOf(list);
            // The "New shelf" button sits at the right end of the header.
            click(listFrame.topLeft() + QPoint(240 - 21, 16));
            QTRY_COMPARE_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles().size(), 1, 10'000);
            role = X11Probe::visibleShelfWindowRoles().first();

            // Quit with Ctrl+Alt+Q from the shelf list.
            list = visibleWindow([](QRect r) { return r.width() == 240; });
            if (list.isEmpty()) {
                click(geometryOf(icon).center());
                QTRY_VERIFY_WITH_TIMEOUT(
                    !(list = visibleWindow([](QRect r) { return r.width() == 240; })).isEmpty(), 10'000);
            }
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), list});
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+q")});
            QVERIFY(RunningBrimvale::ended(brimvale));
            QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);
            QCOMPARE(brimvale.exitCode(), 0);
        }
        {
            // The next start restores the same shelf's window.
            QProcess brimvale;
            startIn(brimvale);
            QTRY_COMPARE_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles(), QStringList{role}, 20'000);
            // SIGTERM quits as the Quit command does: the shelf stays recorded as open.
            brimvale.terminate();
            QVERIFY(RunningBrimvale::ended(brimvale));
            QCOMPARE(brimvale.exitCode(), 0);
            QFile open(storage(QStringLiteral("openShelves.json")));
            QVERIFY(open.open(QIODevice::ReadOnly));
            QVERIFY(open.readAll().contains(role.mid(QStringLiteral("brimvale-shelf-").size()).toUtf8()));
        }
        {
            // Hidden by the user: nothing on screen until a second start asks the first to come forward.
            const QString uuid = role.mid(QStringLiteral("brimvale-shelf-").size());
            QFile hidden(storage(QStringLiteral("hidden-shelf-ids.json")));
            QVERIFY(hidden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hidden.write("[\"" + uuid.toUtf8() + "\"]");
            hidden.close();
            QProcess first;
            startIn(first);
            QTRY_VERIFY_WITH_TIMEOUT(
                !visibleWindow([](QRect r) { return r.width() > 0 && r.width() <= 64; }).isEmpty(), 20'000);
            // The restore has run by the time the icon shows; it left the hidden shelf alone.
            QVERIFY(X11Probe::visibleShelfWindowRoles().isEmpty());
            QVERIFY(hidden.open(QIODevice::ReadOnly));
            QVERIFY(hidden.readAll().contains(uuid.toUtf8()));
            hidden.close();

            QProcess second;
            QElapsedTimer timer;
            timer.start();
            startIn(second);
            QVERIFY(RunningBrimvale::ended(second, 20'000));
            qInfo("second start left after %lld ms", timer.elapsed());
            QCOMPARE(second.exitCode(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles(), QStringList{role}, 10'000);
            QCOMPARE(first.state(), QProcess::Running);
            first.terminate();
            QVERIFY(RunningBrimvale::ended(first));
        }
    }

    // Logging out: the session manager asks the program to save, then tells it to die, and Qt closes
    // every window on the way out. The shelves open then are open again at the next login.
    void logoutKeepsOpenShelvesForTheNextLogin() {
        QDir(storage(QString())).removeRecursively();
        QProcess session;
        RunningBrimvale::endsWithTest(session);
        session.start(QStringLiteral(SESSION_MANAGER_STANDIN), {});
        QVERIFY(session.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(session.canReadLine(), 10'000);
        const QString address = QString::fromUtf8(session.readLine()).trimmed();

        QProcess brimvale;
        startIn(brimvale, address);
        QTRY_VERIFY_WITH_TIMEOUT(session.canReadLine(), 20'000);
        QCOMPARE(session.readLine().trimmed(), QByteArray("registered"));
        // A file sent from the file manager opens the "Inbox" shelf's window.
        QTemporaryDir files;
        QFile file(files.filePath(QStringLiteral("note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcess send;
        send.setProcessChannelMode(QProcess::ForwardedChannels);
        send.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send"), {file.fileName()});
        QVERIFY(send.waitForFinished(30'000));
        QCOMPARE(send.exitCode(), 0);
        QStringList roles;
        QTRY_COMPARE_WITH_TIMEOUT((roles = X11Probe::visibleShelfWindowRoles()).size(), 1, 20'000);
        const QString uuid = roles.first().mid(QStringLiteral("brimvale-shelf-").size());
        QTRY_VERIFY_WITH_TIMEOUT(openShelvesOnDisk().contains(uuid), 10'000);

        session.write("logout\n");
        QVERIFY(session.waitForBytesWritten(10'000));
        QVERIFY(RunningBrimvale::ended(brimvale));
        QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brimvale.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(session.canReadLine(), 10'000);
        QCOMPARE(session.readLine().trimmed(), QByteArray("saved"));
        session.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(session.state(), QProcess::NotRunning, 10'000);
        QVERIFY(openShelvesOnDisk().contains(uuid));

        QProcess nextLogin;
        startIn(nextLogin);
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles(), roles, 20'000);
        // Ctrl+C in a terminal ends it the same way.
        ::kill(pid_t(nextLogin.processId()), SIGINT);
        QVERIFY(RunningBrimvale::ended(nextLogin));
        QCOMPARE(nextLogin.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nextLogin.exitCode(), 0);
        QVERIFY(openShelvesOnDisk().contains(uuid));
    }

    // A test that dies (its time ran out, a crash) leaves no Brimvale behind.
    void aTestThatDiesTakesItsBrimvaleAlong() {
        QProcess dying;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(startAndAbort), QStringLiteral("1"));
        dying.setProcessEnvironment(env);
        dying.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        dying.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(dying.waitForFinished(60'000));
        QCOMPARE(dying.exitStatus(), QProcess::CrashExit);
        bool read = false;
        const pid_t pid = pid_t(dying.readAllStandardOutput().trimmed().toLongLong(&read));
        QVERIFY(read && pid > 0);
        const auto running = [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray line = stat.readAll();
            // The state follows the name in parentheses; an ended process waiting to be reaped is "Z".
            return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
        };
        const auto tidy = qScopeGuard([&] {
            if (running())
                ::kill(pid, SIGKILL);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 10'000);
    }

private:
    static constexpr const char* startAndAbort = "TST_BRIMVALE_START_AND_ABORT";
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestBrimvaleX11 test;
    if (qEnvironmentVariableIsSet(TestBrimvaleX11::startAndAbort)) {
        // The dying test of aTestThatDiesTakesItsBrimvaleAlong: starts Brimvale, says its process id, aborts.
        QProcess brimvale;
        test.startIn(brimvale);
        std::printf("%lld\n", static_cast<long long>(brimvale.processId()));
        std::fflush(stdout);
        std::abort();
    }
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brimvale_x11.moc"
