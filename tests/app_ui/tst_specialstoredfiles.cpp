// The real program started with a FIFO or a link to /dev/zero, a FIFO elsewhere or a kernel file in
// place of a stored file: the start completes, SIGTERM ends it as a quit, and the other stored files
// keep what they held. SIGTERM also ends it at once while a decoder never finishes.
#include "PdfFixtures.h"
#include "ProgramEnd.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/BrimvaleApp");
}
QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/BrimvaleApp");
}
QString placeOf(const QString& name) {
    return (name == QLatin1String("defaults.json") ? configFolder() : dataFolder()) + u'/' + name;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Whether the process has its own handler for `number` in place (SigCgt of /proc/PID/status).
bool catches(qint64 pid, int number) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}

// Sends SIGTERM and waits `ms` for the end; a program still running then is killed.
bool endsOnSigterm(QProcess& program, int ms) {
    ::kill(pid_t(program.processId()), SIGTERM);
    if (program.waitForFinished(ms))
        return true;
    program.kill();
    program.waitForFinished();
    return false;
}

const QByteArray kShelfID = "AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA";

// Whether a process among `pids` (all processes when empty) holds `path` open.
bool heldOpen(const QString& path, QStringList pids = {}) {
    const QString target = QFileInfo(path).canonicalFilePath();
    if (pids.isEmpty())
        pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : std::as_const(pids)) {
        QDirIterator fds(QStringLiteral("/proc/") + pid + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (fds.hasNext()) {
            if (QFileInfo(fds.next()).symLinkTarget() == target)
                return true;
        }
    }
    return false;
}

// `pid` and its children.
QStringList processAndChildren(qint64 pid) {
    QStringList pids{QString::number(pid)};
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext())
        pids += QString::fromLatin1(readFile(tasks.next() + QStringLiteral("/children")).simplified())
                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pids;
}

} // namespace

class TestSpecialStoredFiles final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startCompletesAndEndsOnSigterm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTo"); // empty: a FIFO in place
        for (const char* name :
             {"shelves.json", "openShelves.json", "hidden-shelf-ids.json", "defaults.json"}) {
            QTest::addRow("FIFO as %s", name) << QString::fromLatin1(name) << QString();
            QTest::addRow("/dev/zero as %s", name) << QString::fromLatin1(name) << "/dev/zero";
        }
        // The unreadable list is kept aside at the start, which must neither read the FIFO nor the kernel
        // log (which blocks for good once read empty, where the system lets us open it).
        QTest::newRow("link to a FIFO as shelves.json") << "shelves.json"
                                                        << "fifo elsewhere";
        QTest::newRow("/proc/kmsg as shelves.json") << "shelves.json"
                                                    << "/proc/kmsg";
    }

    void startCompletesAndEndsOnSigterm() {
        QFETCH(QString, name);
        QFETCH(QString, linkTo);
        QDir(dataFolder()).removeRecursively();
        QDir(configFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(dataFolder()) && QDir().mkpath(configFolder()));

        const QByteArray shelves =
            readFile(QStringLiteral(BRIMVALE_TEST_DATA "/model/shelves-tolerant.json"));
        QVERIFY(shelves.contains("\"Inbox\""));
        const QByteArray defaults = "{\n    \"maxFilesPerShelf\": 7\n}\n";
        QVERIFY(writeFile(placeOf(QStringLiteral("shelves.json")), shelves));
        QVERIFY(writeFile(placeOf(QStringLiteral("openShelves.json")), "[]"));
        QVERIFY(writeFile(placeOf(QStringLiteral("hidden-shelf-ids.json")), "[\"" + kShelfID + "\"]"));
        QVERIFY(writeFile(placeOf(QStringLiteral("defaults.json")), defaults));
        const QByteArray special = QFile::encodeName(placeOf(name));
        QVERIFY(QFile::remove(placeOf(name)));
        QTemporaryDir elsewhere;
        if (linkTo == QLatin1String("fifo elsewhere")) {
            linkTo = elsewhere.filePath(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(linkTo).constData(), 0600), 0);
        }
        QCOMPARE(linkTo.isEmpty() ? ::mkfifo(special.constData(), 0600)
                                  : ::symlink(QFile::encodeName(linkTo).constData(), special.constData()),
                 0);

        QProcess brimvale;
        brimvale.setProcessChannelMode(QProcess::ForwardedChannels);
        RunningBrimvale::endsWithTest(brimvale);
        brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(brimvale.waitForStarted());
        // From here on SIGTERM is the program's to act on, which it can only while its event loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(
            catches(brimvale.processId(), SIGTERM) || brimvale.state() != QProcess::Running, 20'000);
        QCOMPARE(brimvale.state(), QProcess::Running);
        const bool ended = endsOnSigterm(brimvale, 20'000);
        QVERIFY2(ended, "the start did not act on SIGTERM");
        QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brimvale.exitCode(), 0);

        // What the other stored files held is still there.
        if (name != QLatin1String("shelves.json"))
            QVERIFY(readFile(placeOf(QStringLiteral("shelves.json"))).contains("\"Inbox\""));
        if (name != QLatin1String("hidden-shelf-ids.json"))
            QVERIFY(readFile(placeOf(QStringLiteral("hidden-shelf-ids.json"))).contains(kShelfID));
        if (name != QLatin1String("defaults.json"))
            QVERIFY(readFile(placeOf(QStringLiteral("defaults.json"))).contains("\"maxFilesPerShelf\": 7"));
    }

    // A shelf window asks for the thumbnail of a PDF whose page tree contains itself, which the PDF engine
    // never finishes: SIGTERM still ends the program at once, shelves saved, and nothing keeps working on
    // the file after it. A hang never ends, so the bound leaves room for a sanitized build on a busy
    // machine; the time it took is printed.
    void sigtermEndsAtOnceWhileADecoderHangs() {
        QDir(dataFolder()).removeRecursively();
        QDir(configFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(dataFolder()) && QDir().mkpath(configFolder()));
        QTemporaryDir files;
        const QString pdf = files.filePath(QStringLiteral("looping.pdf"));
        QVERIFY(writeFile(pdf, PdfFixtures::loopingPageTree()));
        const QByteArray shelves =
            "[{\"id\": \"" + kShelfID +
            "\", \"name\": \"Inbox\", \"colorData\": {\"r\": 0.2, \"g\": 0.4, \"b\": 0.8, "
            "\"a\": 1}, \"icon\": \"tray\", \"folderURL\": \"" +
            QUrl::fromLocalFile(dataFolder() + QStringLiteral("/Shelves/") + QString::fromLatin1(kShelfID))
                .toEncoded() +
            "\", \"files\": [{\"id\": \"BBBBBBBB-2222-4222-8222-BBBBBBBBBBBB\", \"url\": \"" +
            QUrl::fromLocalFile(pdf).toEncoded() + "\", \"sourceURL\": null}]}]";
        QVERIFY(writeFile(placeOf(QStringLiteral("shelves.json")), shelves));
        QVERIFY(writeFile(placeOf(QStringLiteral("openShelves.json")), "[\"" + kShelfID + "\"]"));

        QProcess brimvale;
        brimvale.setProcessChannelMode(QProcess::ForwardedChannels);
        RunningBrimvale::endsWithTest(brimvale);
        brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(brimvale.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            catches(brimvale.processId(), SIGTERM) || brimvale.state() != QProcess::Running, 20'000);
        // The decoder is at work once its helper holds the file, as its standard input; the program
        // itself opens the file for a moment before that, to learn its type.
        const auto helperHoldsFile = [&] {
            const QStringList children = processAndChildren(brimvale.processId()).mid(1);
            return !children.isEmpty() && heldOpen(pdf, children);
        };
        QTRY_VERIFY_WITH_TIMEOUT(helperHoldsFile() || brimvale.state() != QProcess::Running, 30'000);
        QCOMPARE(brimvale.state(), QProcess::Running);
        QElapsedTimer clock;
        clock.start();
        const bool ended = endsOnSigterm(brimvale, 10'000);
        QVERIFY2(ended, "SIGTERM waited for the decoder");
        QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brimvale.exitCode(), 0);
        qInfo("ended %lld ms after SIGTERM", clock.elapsed());
        const QByteArray saved = readFile(placeOf(QStringLiteral("shelves.json")));
        QVERIFY(saved.contains("\"Inbox\"") && saved.contains("looping.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(!heldOpen(pdf), 10'000);
    }
};

QTEST_GUILESS_MAIN(TestSpecialStoredFiles)
#include "tst_specialstoredfiles.moc"
