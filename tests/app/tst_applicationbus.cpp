// Brimvale's bus object: one owner per session, Reopen, and SendToShelf with its checks on paths.
#include "IncomingPathTable.h"
#include "ProgramEnd.h"
#include "app/ApplicationBus.h"
#include "platform/IncomingPath.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

namespace {
// Another client of the session bus, as a second program would be.
class OtherClient {
public:
    // Opens a connection of its own, with its own unique name on the bus. Qt keeps connections by
    // `name`, so clients alive at the same time need different ones.
    explicit OtherClient(const QString& name)
        : m_name(name)
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
    // Gives the name up, so that another client can open a fresh connection under it.
    ~OtherClient() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection& bus() { return m_bus; }

    // Calls Brimvale without blocking this process's own answers.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            BrimvaleBus::serviceName, BrimvaleBus::objectPath, BrimvaleBus::interfaceName, method);
        message.setArguments(arguments);
        // The bus object called usually lives in this same thread. BlockWithGui keeps the event
        // loop running during the wait; a plain blocking call would hold up its own answer until
        // the ten seconds ran out.
        return m_bus.call(message, QDBus::BlockWithGui, 10'000);
    }

private:
    QString m_name;
    QDBusConnection m_bus;
};

// Creates an empty file, or empties an existing one; false when it cannot be opened.
bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
} // namespace

// The service name is shared by the whole session, so a test can claim it only once the previous
// owner is gone. The bus objects are therefore locals of each test, released also when a check
// fails and leaves the function early.
class TestApplicationBus final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsOnlyAbsolutePathsOfExistingThings_data() {
        QTest::addColumn<QString>("path"); // %1 is a folder holding "file.txt" and "sub/"
        QTest::addColumn<QString>("accepted");
        QTest::newRow("file") << "%1/file.txt"
                              << "%1/file.txt";
        QTest::newRow("folder") << "%1/sub"
                                << "%1/sub";
        QTest::newRow("cleaned") << "%1/sub/../file.txt"
                                 << "%1/file.txt";
        QTest::newRow("missing") << "%1/nothing.txt"
                                 << "";
        QTest::newRow("relative") << "file.txt"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("newline") << "%1/file.txt\n/etc/passwd"
                                 << "";
        QTest::newRow("escape") << "%1/\x1b[2Jfile.txt"
                                << "";
        // U+0085 belongs to the second range of control characters, 0x80 to 0x9F, which a check
        // for codes below 0x20 alone would let through.
        QTest::newRow("C1 control") << QStringLiteral("%1/file.txt\u0085") << "";
    }
    void acceptsOnlyAbsolutePathsOfExistingThings() {
        QFETCH(QString, path);
        QFETCH(QString, accepted);
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("file.txt"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // A relative name of an existing file is refused all the same.
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QStringList result = ApplicationBus::acceptablePaths({path.arg(dir.path())});
        // Restored before the comparison: a failing QCOMPARE returns at once, and the changed
        // folder would stay set for the tests that follow.
        QDir::setCurrent(before);
        // An empty expectation stands for an empty list, not for a list holding one empty string.
        QCOMPARE(result, accepted.isEmpty() ? QStringList() : QStringList{accepted.arg(dir.path())});
    }

    // The path checked is the path stored; special files and system areas stay out.
    void checksAndStoresTheSamePath_data() { IncomingPathWorld::table(); }
    // Runs each row through the single-path check and through the list filter of the bus object,
    // so the two cannot come to disagree.
    void checksAndStoresTheSamePath() {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        IncomingPathWorld world;
        QVERIFY(world.make());
        const IncomingPath::Checked checked = IncomingPath::check(world.expand(path));
        // For a refused row `stored` is empty, so this also requires that a refusal hands out no
        // path.
        QCOMPARE(checked.path, world.expand(stored));
        QCOMPARE(IncomingPath::reason(checked.refusal), reason);
        const QStringList accepted = ApplicationBus::acceptablePaths({world.expand(path)});
        QCOMPARE(accepted, stored.isEmpty() ? QStringList() : QStringList{world.expand(stored)});
    }

    void takesAtMostTenThousandPathsPerCall() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("file.txt"));
        QVERIFY(touch(file));
        // Five paths above the limit: the surplus is cut off and the call is not refused. The same
        // file throughout also shows that repeated paths are counted one by one.
        const QStringList many(BrimvaleBus::maximumPathsPerCall + 5, file);
        QCOMPARE(ApplicationBus::acceptablePaths(many).size(), BrimvaleBus::maximumPathsPerCall);
    }

    void sendToShelfOverTheBus() {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b folder"));
        QVERIFY(touch(a));
        QVERIFY(QDir().mkdir(b));

        ApplicationBus bus;
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);
        QSignalSpy received(&bus, &ApplicationBus::filesReceived);

        OtherClient sender(QStringLiteral("sender"));
        const QDBusMessage reply =
            sender.call(QStringLiteral("SendToShelf"),
                        {QStringList{a, QStringLiteral("relative.txt"), b, a + QStringLiteral(".gone")}});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // Two of the four pass: a.txt and the folder. relative.txt is not absolute and a.txt.gone
        // does not exist.
        QCOMPARE(reply.arguments(), QVariantList{2});
        // One signal for the whole call, carrying the accepted paths in the order they were sent.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), (QStringList{a, b}));

        // Nothing acceptable: the answer says so and nothing is passed on.
        const QDBusMessage none =
            sender.call(QStringLiteral("SendToShelf"), {QStringList{QStringLiteral("/nonexistent")}});
        QCOMPARE(none.arguments(), QVariantList{0});
        QCOMPARE(received.size(), 1);

        // Called from inside the program, the answer is the same.
        QCOMPARE(bus.SendToShelf({a, QStringLiteral("/nonexistent")}), 1);
        // The call with nothing acceptable raised no signal, so this one takes the count from 1 to
        // 2.
        QCOMPARE(received.size(), 2);
    }

    // The reply is what the intake says will be added, not the number of paths that passed.
    void repliesWithWhatTheIntakeAdds() {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        QVERIFY(touch(a));
        ApplicationBus bus;
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);
        QStringList handed;
        // Answers 1 for whatever it gets, a number that differs from the three paths sent, so the
        // reply shows which of the two counts is used.
        bus.setIntake([&](const QStringList& paths) {
            handed = paths;
            return 1;
        });
        OtherClient sender(QStringLiteral("counted"));
        const QDBusMessage reply = sender.call(QStringLiteral("SendToShelf"), {QStringList{a, a, a}});
        QCOMPARE(reply.arguments(), QVariantList{1});
        // The repeated paths reach the intake unmerged; sorting out duplicates is left to it.
        QCOMPARE(handed, (QStringList{a, a, a}));
    }

    void answersOnlyItsOwnUser_data() {
        QTest::addColumn<qint64>("callerUser"); // -1: the bus could not tell
        QTest::addColumn<bool>("answered");
        QTest::newRow("the same user") << qint64(::getuid()) << true;
        QTest::newRow("another user") << qint64(::getuid()) + 1 << false;
        // Root gets no exception: it is answered only when the tests themselves run as root and it
        // is thus the same user.
        QTest::newRow("root") << qint64(0) << (::getuid() == 0);
        QTest::newRow("unknown") << qint64(-1) << false;
    }
    void answersOnlyItsOwnUser() {
        // Wider than the bus's unsigned user number, so that -1 can stand for unknown without
        // colliding with a real one.
        QFETCH(qint64, callerUser);
        QFETCH(bool, answered);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        QVERIFY(touch(a));
        ApplicationBus bus;
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);
        OtherClient sender(QStringLiteral("maybe-foreign"));
        QStringList askedAbout;
        // Every connection made here belongs to the user running the tests, so a foreign caller
        // can only be simulated by replacing the lookup. This one reports its result at once,
        // before it returns.
        bus.setCallerUserLookup([&](const QDBusConnection&, const QString& caller,
                                    std::function<void(std::optional<uint>)> done) {
            askedAbout.append(caller);
            done(callerUser < 0 ? std::nullopt : std::optional<uint>(uint(callerUser)));
        });
        QSignalSpy received(&bus, &ApplicationBus::filesReceived);
        QSignalSpy reopened(&bus, &ApplicationBus::reopenRequested);

        const QDBusMessage send = sender.call(QStringLiteral("SendToShelf"), {QStringList{a}});
        const QDBusMessage reopen = sender.call(QStringLiteral("Reopen"));
        // Asked once for each call and with the caller's unique bus name: an answer for
        // SendToShelf is not reused for Reopen.
        QCOMPARE(askedAbout, QStringList(2, sender.bus().baseService()));
        for (const QDBusMessage& reply : {send, reopen}) {
            QCOMPARE(reply.type(), answered ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage);
            if (!answered)
                QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        }
        // A refused caller gets an error and also causes nothing: neither signal is raised.
        QCOMPARE(received.size(), answered ? 1 : 0);
        QCOMPARE(reopened.size(), answered ? 1 : 0);
    }

    void secondClaimHandsOverToTheOwner() {
        ApplicationBus first;
        QCOMPARE(first.claimOrHandOver(), ApplicationBus::Claim::Owned);
        QSignalSpy reopened(&first, &ApplicationBus::reopenRequested);

        OtherClient other(QStringLiteral("second-start"));
        // Needs a connection of its own, because a bus name belongs to a connection: on the first
        // object's connection the name would count as already held.
        ApplicationBus second(other.bus());
        QCOMPARE(second.claimOrHandOver(), ApplicationBus::Claim::HandedOver);
        // Handing over makes itself felt at the owner as one request to reopen.
        QCOMPARE(reopened.size(), 1);
        // The name still belongs to the connection of the first object; the second claim did not
        // take it away.
        QCOMPARE(QDBusConnection::sessionBus().interface()->serviceOwner(BrimvaleBus::serviceName).value(),
                 QDBusConnection::sessionBus().baseService());
    }

    // As a start does it: the object made and the name asked for on another thread while the toolkit
    // starts, then the claim made and the calls answered on this one.
    void nameAskedForOnAnotherThread_data() {
        QTest::addColumn<bool>("ownedElsewhere");
        QTest::newRow("free") << false;
        QTest::newRow("owned by a running Brimvale") << true;
    }
    void nameAskedForOnAnotherThread() {
        QFETCH(bool, ownedElsewhere);
        OtherClient running(QStringLiteral("running"));
        // Filled only in the row with a running owner. Declared after the client whose connection
        // it uses, so it is destroyed before that client disconnects.
        std::optional<ApplicationBus> owner;
        if (ownedElsewhere) {
            owner.emplace(running.bus());
            QCOMPARE(owner->claimOrHandOver(), ApplicationBus::Claim::Owned);
        }
        OtherClient starting(QStringLiteral("starting"));
        std::unique_ptr<ApplicationBus> bus;
        bool asked = false;
        // `here` is evaluated while the lambda is being made, so it names the test's thread and
        // not the new one.
        std::thread asking([&, here = QThread::currentThread()] {
            bus = std::make_unique<ApplicationBus>(starting.bus());
            // Qt lets an object be moved away only by the thread it lives in, so this happens
            // here. It comes before the request, so the object already belongs to the test's
            // thread when the name can bring in calls.
            bus->moveToThread(here);
            asked = bus->requestName();
        });
        // `bus` and `asked` are written by the other thread without a lock; they may be read only
        // after this.
        asking.join();
        QCOMPARE(asked, !ownedElsewhere);
        QCOMPARE(bus->thread(), QThread::currentThread());

        // The spy needs some object in both rows. Without an owner it watches the new object and
        // is not read.
        QSignalSpy ownerReopened(owner ? &*owner : bus.get(), &ApplicationBus::reopenRequested);
        // In the free row the name was already gained on the other thread, and the claim must
        // still report Owned.
        QCOMPARE(bus->claimOrHandOver(),
                 ownedElsewhere ? ApplicationBus::Claim::HandedOver : ApplicationBus::Claim::Owned);
        if (ownedElsewhere) {
            QCOMPARE(ownerReopened.size(), 1);
            return;
        }
        // A later start finds the object behind the name, answered on this thread.
        QSignalSpy reopened(bus.get(), &ApplicationBus::reopenRequested);
        OtherClient later(QStringLiteral("later"));
        ApplicationBus second(later.bus());
        QCOMPARE(second.claimOrHandOver(), ApplicationBus::Claim::HandedOver);
        QCOMPARE(reopened.size(), 1);
    }

    void nameIsFreeAgainWhenTheOwnerGoes() {
        {
            // Leaving the block destroys the owner, while the session connection it used stays
            // open. The name must therefore be released by the object itself, not by a closing
            // connection.
            ApplicationBus first;
            QCOMPARE(first.claimOrHandOver(), ApplicationBus::Claim::Owned);
        }
        OtherClient other(QStringLiteral("later-start"));
        ApplicationBus later(other.bus());
        QCOMPARE(later.claimOrHandOver(), ApplicationBus::Claim::Owned);
    }

    void theProgramStartsOnceAndASecondStartLeavesAtOnce() {
        const QString program = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale");
        QProcess first;
        RunningBrimvale::endsWithTest(first);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // Asks the bus, since the owner is another process whose signals cannot be watched from
        // here.
        auto owned = [] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(BrimvaleBus::serviceName)
                .value();
        };
        // The second start waits for this; otherwise either process could win the name and the
        // roles below would be open.
        QTRY_VERIFY_WITH_TIMEOUT(owned(), 20'000);

        QProcess second;
        RunningBrimvale::endsWithTest(second);
        second.start(program, {});
        QVERIFY(RunningBrimvale::ended(second, 20'000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // Handing over counts as success, so the second start ends normally with code 0, and the
        // first keeps running and keeps the name.
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(owned());

        first.terminate();
        QVERIFY(RunningBrimvale::ended(first));
    }
};

// A core application is enough: the tests need an event loop for the bus but show no window of
// their own.
QTEST_GUILESS_MAIN(TestApplicationBus)
#include "tst_applicationbus.moc"
