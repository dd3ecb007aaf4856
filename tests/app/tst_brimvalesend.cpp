// The real brimvale-send program against Brimvale's bus object on the test's private session bus.
#include "IncomingPathTable.h"
#include "IntakeFixture.h"
#include "app/ApplicationBus.h"
#include "inbound/SendToShelfService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString senderProgram = QStringLiteral(BRIMVALE_BIN_DIR "/brimvale-send");

// exitCode stays -1 when the program did not start or was still running after 30 seconds, and
// becomes -2 when it crashed. No test expects either value, so such a run fails the comparison of
// exit codes.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs a program while this process keeps answering on the bus.
Run run(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // The spy is connected before start(), so the end of a program that finishes quickly is
    // recorded.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    Run result;
    // wait() runs the event loop, which lets an ApplicationBus in this process answer the sender.
    // Blocking in waitForFinished() instead would leave the sender without a reply until the time
    // ran out.
    if (!process.waitForStarted() || !finished.wait(30'000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// A short write counts as failure. The file is closed first, so the content is flushed before the
// mode changes. The owner's execute bit is added to the bits already there.
bool write(const QString& path, const QByteArray& content, bool executable) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Asks the bus daemon anew on each call, so it can be polled. A failed query gives a default value
// and reads as not owned.
bool nameOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(BrimvaleBus::serviceName).value();
}
} // namespace

// The fixture supplies the manager, folder and shelves that reportsWhatWasAdded uses. The tests
// share one bus name: most claim it with a local ApplicationBus, while
// startsBrimvaleWhenItIsNotRunning needs it free, so no test may leave it owned.
class TestBrimvaleSend final : public QObject, private IntakeFixture {
    Q_OBJECT
private Q_SLOTS:
    void sendsToTheRunningBrimvale_data() {
        // Run in a folder holding a.txt, b/, "bad\nname", real/x.txt and lnk -> real/sub.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("received"); // relative to that folder
        QTest::addColumn<int>("exitCode");
        // Each message is given without the "brimvale-send: " prefix. An empty list means that
        // standard error must be empty too.
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("relative names become absolute")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("./b/")}
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b")} << 0 << QStringList();
        // A missing name alone does not make the exit code fail: as long as one path is delivered,
        // the code is 0.
        QTest::newRow("missing ones are reported, the rest sent")
            << QStringList{QStringLiteral("gone.txt"), QStringLiteral("a.txt")}
            << QStringList{QStringLiteral("a.txt")} << 0
            << QStringList{QStringLiteral("gone.txt: not found")};
        QTest::newRow("nothing left to send")
            << QStringList{QStringLiteral("gone.txt")} << QStringList() << 1
            << QStringList{QStringLiteral("gone.txt: not found"), QStringLiteral("nothing to send")};
        // lnk leads to real/sub, so lnk/.. is real and the argument means real/x.txt. Shortening
        // the text alone would give x.txt in the top folder, which does not exist.
        QTest::newRow("through a link, then ..")
            << QStringList{QStringLiteral("lnk/../x.txt")} << QStringList{QStringLiteral("real/x.txt")} << 0
            << QStringList();
        QTest::newRow("no arguments")
            << QStringList() << QStringList() << 1 << QStringList{QStringLiteral("nothing to send")};
        // The newline in the name is expected as "?" in the message, so a name cannot break the
        // report into two lines.
        QTest::newRow("a control character")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("bad\nname")}
            << QStringList{QStringLiteral("a.txt")} << 0
            << QStringList{QStringLiteral("bad?name: a control character in the name")};
        QTest::newRow("a file named like an option")
            << QStringList{QStringLiteral("--"), QStringLiteral("-dash")}
            << QStringList{QStringLiteral("-dash")} << 0 << QStringList();
        // The same name as in the row above, but without "--" before it: it is taken as an option,
        // nothing is delivered and the exit code is 64.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("-dash")} << QStringList() << 64
                                        << QStringList{QStringLiteral("unknown option -dash")};
    }
    void sendsToTheRunningBrimvale() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, received);
        QFETCH(int, exitCode);
        QFETCH(QStringList, messages);

        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("a.txt"))));
        QVERIFY(touch(dir.filePath(QStringLiteral("bad\nname"))));
        QVERIFY(touch(dir.filePath(QStringLiteral("-dash"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("b")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/sub")));
        QVERIFY(touch(dir.filePath(QStringLiteral("real/x.txt"))));
        // The link's target is relative and is resolved from the folder that holds the link, so it
        // points at the real/sub made just before.
        QVERIFY(QFile::link(QStringLiteral("real/sub"), dir.filePath(QStringLiteral("lnk"))));

        ApplicationBus bus;
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);
        QStringList got;
        // Paths from every signal are added to one list, so a second or repeated delivery would
        // show up as extra entries in the final comparison.
        connect(&bus, &ApplicationBus::filesReceived, this, [&](const QStringList& paths) { got += paths; });

        const Run result = run(senderProgram, arguments, dir.path());
        QCOMPARE(result.exitCode, exitCode);
        // Each message only has to occur somewhere in the output, so several can be checked
        // without fixing their order.
        for (const QString& message : std::as_const(messages))
            QVERIFY2(result.errors.contains(QStringLiteral("brimvale-send: ") + message),
                     qPrintable(result.errors));
        if (messages.isEmpty())
            QCOMPARE(result.errors, QString());
        QStringList expected;
        for (const QString& name : std::as_const(received))
            expected.append(dir.path() + QLatin1Char('/') + name);
        QCOMPARE(got, expected);
    }

    // The same paths as the bus object takes, with the same result.
    void checksAndStoresTheSamePath_data() { IncomingPathWorld::table(); }
    void checksAndStoresTheSamePath() {
        // The three columns come from the shared table. An empty stored path marks a row that must
        // be refused with the given reason; otherwise the reason is not looked at.
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        IncomingPathWorld world;
        QVERIFY(world.make());
        ApplicationBus bus;
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);
        QStringList got;
        connect(&bus, &ApplicationBus::filesReceived, this, [&](const QStringList& paths) { got += paths; });

        // The "--" makes the path count as a file name even if it begins with a dash.
        const Run result = run(senderProgram, {QStringLiteral("--"), world.expand(path)}, world.root());
        if (stored.isEmpty()) {
            QCOMPARE(result.exitCode, 1);
            // The colon before and the newline after pin the whole reason, so a longer message
            // that merely begins with it does not pass.
            QVERIFY2(result.errors.contains(QStringLiteral(": ") + reason + u'\n'),
                     qPrintable(result.errors));
            QCOMPARE(got, QStringList());
        } else {
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(result.errors, QString());
            QCOMPARE(got, QStringList{world.expand(stored)});
        }
    }

    // Only UTF-8 travels over the bus: any other name is refused as such, not as missing.
    void aNameThatIsNotUtf8() {
        QTemporaryDir dir;
        // The hex escape ends at the dot, which is not a hex digit, so the name holds the single
        // byte 0xE9. In UTF-8 that byte opens a three-byte sequence, and a dot cannot continue it.
        const QByteArray latin1Name = QFile::encodeName(dir.path()) + "/caf\xe9.txt";
        // Created with the system call, because QFile takes a QString and would encode the name
        // itself. The file has to exist, or the refusal could be put down to a missing file.
        const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        ApplicationBus bus;
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);
        QSignalSpy received(&bus, &ApplicationBus::filesReceived);

        // QProcess encodes its arguments from QString, so the shell's printf makes the raw byte:
        // octal 351 is 0xE9. The sender's path arrives as $0, and exec replaces the shell, so the
        // exit code and errors are the sender's own.
        const Run result = run(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'caf\\351.txt')\""), senderProgram},
            dir.path());
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(QStringLiteral(": not valid UTF-8\n")), qPrintable(result.errors));
        QCOMPARE(received.size(), 0);
    }

    // Through the real intake: what the shelf already holds, and repeats, are not counted as added.
    void reportsWhatWasAdded_data() {
        QTest::addColumn<QStringList>("onShelf");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("all new") << QStringList() << QStringList{"a.txt", "b.txt"} << 0 << QString();
        // All three arguments name the same file: one is added, the two repeats are not, and a
        // partly added request ends with code 3.
        QTest::newRow("one path three times")
            << QStringList() << QStringList{"a.txt", "a.txt", "./a.txt"} << 3
            << "Brimvale added 1 of 3 files; 2 were not added (already on the shelf, over its file limit or "
               "refused)";
        QTest::newRow("one already on the shelf")
            << QStringList{"a.txt"} << QStringList{"a.txt", "b.txt"} << 3
            << "Brimvale added 1 of 2 files; 1 was not added (already on the shelf, over its file limit or "
               "refused)";
    }
    void reportsWhatWasAdded() {
        QFETCH(QStringList, onShelf);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        setUpIntake();
        // Canonical, so that a link in the temporary folder's own path does not matter when files
        // on the shelf are compared with those sent.
        const QString folder = QFileInfo(m_dir->path()).canonicalFilePath();
        QVERIFY(touch(folder + QStringLiteral("/a.txt")));
        QVERIFY(touch(folder + QStringLiteral("/b.txt")));
        const QList<Shelf> shelves = makeShelves({QStringLiteral("Inbox")});
        QList<QUrl> known;
        for (const QString& name : std::as_const(onShelf))
            known.append(QUrl::fromLocalFile(folder + u'/' + name));
        m_manager->addFiles(known, shelves[0].id);
        settle();
        SendToShelfService finder;
        ApplicationBus bus;
        // The lambda holds finder by reference, so finder is declared before bus and outlives it.
        // The intake is set before the name is claimed, so no request can arrive without one.
        bus.setIntake([&finder](const QStringList& paths) { return finder.sendToShelf(paths); });
        QCOMPARE(bus.claimOrHandOver(), ApplicationBus::Claim::Owned);

        const Run result = run(senderProgram, arguments, folder);
        settle();
        QCOMPARE(result.exitCode, exitCode);
        if (message.isEmpty())
            QCOMPARE(result.errors, QString());
        else
            QVERIFY2(result.errors.contains(QStringLiteral("brimvale-send: ") + message),
                     qPrintable(result.errors));
        // A set of bare names gives the expected file count. With a.txt on the shelf and a.txt and
        // b.txt sent it holds 2; with a.txt, a.txt and ./a.txt it holds 1.
        QSet<QString> names(onShelf.begin(), onShelf.end());
        for (const QString& argument : std::as_const(arguments))
            names.insert(QFileInfo(argument).fileName());
        QCOMPARE(m_manager->shelf(shelves[0].id)->files.size(), names.size());
        tearDownIntake();
    }

    // brimvale-send starts the brimvale beside itself: a copy of the sender is put next to a stand-in.
    void startsBrimvaleWhenItIsNotRunning_data() {
        // An empty value means that no script is written at all. The placeholders are filled in by
        // the test, since the temporary folder is not known yet.
        QTest::addColumn<QByteArray>("brimvale"); // the script beside the sender; %RECORD% and %STANDIN%
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("starts and receives")
            << QByteArray("#!/bin/sh\nexec '%STANDIN%' '%RECORD%'\n") << 0 << QString();
        QTest::newRow("ends without owning the name")
            << QByteArray("#!/bin/sh\nexit 0\n") << 2
            << "Brimvale did not start: it ended before it was ready";
        // Only the opening of the message is given, so whatever reason follows the colon is
        // accepted.
        QTest::newRow("not there") << QByteArray() << 2 << "Brimvale did not start: ";
    }
    void startsBrimvaleWhenItIsNotRunning() {
        QFETCH(QByteArray, brimvale);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // If the name were still owned, the sender would deliver to its owner and start nothing.
        QVERIFY(!nameOwned());

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(touch(file));
        const QString record = dir.filePath(QStringLiteral("received.txt"));
        // The sender looks for brimvale in its own folder, so running the copy here picks up the
        // script written below and not the program in the build folder.
        const QString copy = dir.filePath(QStringLiteral("brimvale-send"));
        QVERIFY(QFile::copy(senderProgram, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!brimvale.isEmpty()) {
            brimvale.replace("%STANDIN%", QByteArray(BRIMVALE_STANDIN));
            brimvale.replace("%RECORD%", record.toUtf8());
            QVERIFY(write(dir.filePath(QStringLiteral("brimvale")), brimvale, true));
        }

        const Run result = run(copy, {QStringLiteral("picture.png")}, dir.path());
        QCOMPARE(result.exitCode, exitCode);
        if (message.isEmpty()) {
            QCOMPARE(result.errors, QString());
            QFile got(record);
            QVERIFY(got.open(QIODevice::ReadOnly));
            // The argument was the relative picture.png, yet the record must hold the absolute
            // path, followed by one newline.
            QCOMPARE(got.readAll(), file.toUtf8() + '\n');
        } else {
            QVERIFY2(result.errors.contains(QStringLiteral("brimvale-send: ") + message),
                     qPrintable(result.errors));
        }
        // The stand-in ends after its one delivery.
        QTRY_VERIFY_WITH_TIMEOUT(!nameOwned(), 10'000);
    }
};

QTEST_GUILESS_MAIN(TestBrimvaleSend)
#include "tst_brimvalesend.moc"
