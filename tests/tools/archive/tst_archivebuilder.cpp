/*
 * Builds real zip, tar.gz and 7z archives and reads them back with command line tools, to check
 * names, contents, links, progress, cancelling and failures. One input tree is written at the
 * start and shared by the tests, while the output folder is emptied before each test and data row.
 * Many tests send a job through build(), which turns the event loop until the job ends and records
 * its reports, then compare the listing. They close with verifyCleanAfterwards(), which looks for
 * leftovers and for harm to the inputs. Tests that stop a running tool look it up among this
 * process's children from inside the progress handler.
 */
#include "platform/AppPaths.h"
#include "platform/ToolProcess.h"
#include "platform/WorkFolder.h"
#include "tools/archive/ArchiveBuilder.h"
#include "tools/archive/ArchiveStaging.h"

#include "ArchiveTestTools.h"
#include "ProcessTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrentRun>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace archive_test;

// What one build gave. A result without a value means success, and a text is the reason for
// failure. The reports are kept in order of arrival, and progressOnMainThread stays false once a
// single report came on another thread.
struct Run {
    ArchiveBuilder::Result result;
    QList<double> progress;
    bool progressOnMainThread = true;
};

// The spaces and the non-ASCII letter show whether a password reaches the tool whole;
// passwordProtected7z() also searches the command lines for a piece of it.
const QString bigPassword = QStringLiteral("pa ss w\u00F6rd");

// The process name under which runningTools() finds the tool of a format, so cancelMidway() can
// tell that the right one was running.
QString toolName(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return QStringLiteral("zip");
    case ArchiveFormat::tarGz:
        return QStringLiteral("tar");
    case ArchiveFormat::sevenZip:
        return QStringLiteral("7zz");
    }
    return {};
}

QString extension(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return QStringLiteral("zip");
    case ArchiveFormat::tarGz:
        return QStringLiteral("tar.gz");
    case ArchiveFormat::sevenZip:
        return QStringLiteral("7z");
    }
    return {};
}

// The names an archive holds, as its own format's lister shows them (folders without the final "/").
void writeFile(const QString& path, const QByteArray& bytes) {
    // Missing parent folders are made first, so callers can name nested paths directly. A failed
    // open or a short write ends the whole program through qFatal() instead of letting tests run
    // on incomplete input.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Every entry of an archive that is a symbolic link, with the text it points to.
QMap<QString, QString> linkTargets(ArchiveFormat format, const QString& archive, const QByteArray& password) {
    // Each format needs its own route. The verbose tar listing already shows a link's target,
    // while for zip and 7z the listing only tells which entries are links, and the target is then
    // read as the entry's content, where both formats store it.
    QMap<QString, QString> links;
    if (format == ArchiveFormat::tarGz) {
        // "lrwxrwxrwx user/group 0 2026-01-01 10:00 some/name -> target"
        const QString out =
            QString::fromUtf8(runTool(QStringLiteral("/usr/bin/tar"), {"-tvzf", archive}).out);
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The name is the last space-separated field before the arrow, and the target starts
            // after the arrow's four characters. This reads link names without spaces, which is
            // what the links in the input tree have.
            const qsizetype arrow = line.indexOf(QLatin1String(" -> "));
            if (line.startsWith(QLatin1Char('l')) && arrow > 0)
                links.insert(line.left(arrow).section(QLatin1Char(' '), -1), line.mid(arrow + 4));
        }
        return links;
    }
    QStringList names;
    if (format == ArchiveFormat::zip) {
        // "lrwxrwxrwx  3.0 unx  4 bx stor 26-Jan-01 10:00 some/name"
        const QString out = QString::fromUtf8(runTool(QStringLiteral("/usr/bin/unzip"), {"-Z", archive}).out);
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Eight fields (mode, version, system, size, type, method, date and time) come before
            // the name, so it starts at index 8 and a full line has at least nine. Joining the
            // rest with a space restores a name with single spaces in it.
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (line.startsWith(QLatin1Char('l')) && fields.size() >= 9)
                names.append(fields.mid(8).join(QLatin1Char(' ')));
        }
    } else {
        // The password goes to the tool's standard input as one line, hence the line feed. Without
        // a password the input stays empty.
        const QByteArray input = password.isEmpty() ? QByteArray() : password + '\n';
        const QString out =
            QString::fromUtf8(runTool(QStringLiteral("/usr/bin/7zz"), {"l", "-slt", archive}, input).out);
        QString path;
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            // An entry's path is printed before its attributes, so path holds the name to which
            // the attribute line belongs. The prefix "Path = " is seven characters long, which is
            // what mid(7) skips.
            if (line.startsWith(QLatin1String("Path = ")))
                path = line.mid(7);
            else if (line.startsWith(QLatin1String("Attributes = ")) && line.contains(QLatin1String(" l")))
                names.append(path);
        }
    }
    for (const QString& name : names) {
        // For 7z, -so sends the entry to standard output instead of a file, and -spd keeps a name
        // from being read as a wildcard pattern.
        const QByteArray target =
            format == ArchiveFormat::zip
                ? memberContent(format, archive, name)
                : runTool(QStringLiteral("/usr/bin/7zz"), {"e", "-so", "-spd", archive, name},
                          password.isEmpty() ? QByteArray() : password + '\n')
                      .out;
        links.insert(name, QString::fromUtf8(target));
    }
    return links;
}

// What jobs left in this process's work folder: staging, the tools' work files, partial archives.
QStringList workLeftovers() {
    // Hidden and System are needed to see dot files, sockets and broken links, which a plain
    // listing passes over; a leftover of such a kind would otherwise go unnoticed.
    return QDir(WorkFolder::path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every tool started by this program that is running now.
QList<ProcessEntry> runningTools() {
    // The gzip that tar starts is not among the names, so a tar job counts as one tool, as the
    // checks for exactly one running tool expect.
    QList<ProcessEntry> tools;
    for (const ProcessEntry& entry : childProcesses(::getpid())) {
        if (entry.name == QLatin1String("zip") || entry.name == QLatin1String("tar") ||
            entry.name == QLatin1String("7zz"))
            tools.append(entry);
    }
    return tools;
}

} // namespace

// Qt Test finds the private slots by name: initTestCase() runs once, init() before each test and
// each data row, and a slot ending in _data fills the rows for the slot named without that ending.
// A failed check returns from the function it stands in, so clean-up that must happen is left to
// scope guards.
class TestArchiveBuilder final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    // Both folders lie under m_root and are empty strings until initTestCase() sets them, so in()
    // and output() give useful paths only after that. They go away with m_root, which deletes its
    // contents when it is destroyed.
    QString m_in;
    QString m_out;

    QString in(const QString& relative) const { return m_in + QLatin1Char('/') + relative; }
    QList<QUrl> urls(const QStringList& relatives) const {
        QList<QUrl> result;
        for (const QString& relative : relatives)
            result.append(QUrl::fromLocalFile(in(relative)));
        return result;
    }
    // Each kind picks a target in linkTarget() and also names a folder under "links/" in the input
    // tree, so a new kind needs its own branch there; without one it would get the dangling
    // target.
    static QStringList linkKinds() {
        return {QStringLiteral("outside"), QStringLiteral("root"), QStringLiteral("loop"),
                QStringLiteral("dangling")};
    }
    QString linkTarget(const QString& kind) const {
        // This target exists but is not itself chosen in a test, so a builder that followed the
        // link would bring secret.txt into the archive and change its listing.
        if (kind == QLatin1String("outside"))
            return in(QStringLiteral("elsewhere"));
        if (kind == QLatin1String("root"))
            return QStringLiteral("/");
        // A relative target is resolved from the folder of the link, so a link named "link" that
        // points to "link" leads back to itself.
        if (kind == QLatin1String("loop"))
            return QStringLiteral("link"); // each link's own name
        return QStringLiteral("missing/nowhere");
    }

    // The path depends on the format alone, so two builds of one format in the same test meet the
    // same file. The test for replacing an existing archive relies on that.
    QString output(ArchiveFormat format) const {
        return m_out + QStringLiteral("/Shelf.") + extension(format);
    }

    // Runs one build to its end while the event loop turns. `onEach` sees every report first.
    static Run build(const QList<QUrl>& inputs, const QString& output, ArchiveFormat format,
                     std::shared_ptr<ArchiveCancellationToken> token = {}, const QString& password = {},
                     const std::function<void(double)>& onEach = {}) {
        // A test that does not cancel passes no token, and the builder still gets a valid one.
        if (!token)
            token = std::make_shared<ArchiveCancellationToken>();
        Run run;
        QFuture<ArchiveBuilder::Result> future = ArchiveBuilder::buildArchive(
            inputs, QUrl::fromLocalFile(output), format, CompressionLevel::normal, !password.isEmpty(),
            password, token, [&run, onEach](double fraction) {
                // The thread is compared inside the handler, where the report arrives. The flag is
                // only ever cleared, so a later report on the right thread cannot hide an earlier
                // one on the wrong thread.
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    run.progressOnMainThread = false;
                if (onEach)
                    onEach(fraction);
                run.progress.append(fraction);
            });
        QEventLoop loop;
        QFutureWatcher<ArchiveBuilder::Result> watcher;
        connect(&watcher, &QFutureWatcher<ArchiveBuilder::Result>::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a hung tool fails the test, not the run
        // The future is set after finished is connected, so an early end cannot be missed. The
        // signal is delivered through the event loop, and a job that is already done skips exec()
        // altogether.
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
        // Reading the result of an unfinished future would block, so a timeout is turned into a
        // text of its own, which then shows up in the caller's failed comparison.
        if (future.isFinished())
            run.result = future.result();
        else
            run.result = QStringLiteral("timed out");
        return run;
    }

    // After any job: nothing but the archive in the output folder, no staging left, originals intact.
    void verifyCleanAfterwards(const QStringList& expectedInOutput) {
        // The whole listing is compared, so expectedInOutput has to name everything that may be
        // there, and an empty list means that not even a partial archive stays. A failed check
        // returns only from this method and the caller would go on, which is why callers have it
        // as their last step.
        QCOMPARE(QDir(m_out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 expectedInOutput);
        QCOMPARE(workLeftovers(), QStringList());
        // One file deep inside a folder and the last of the large files stand for the originals,
        // which neither a job nor the removal of its staging may touch.
        QVERIFY(QFileInfo::exists(in(QStringLiteral("Photos/sub/q"))));
        QVERIFY(QFileInfo::exists(in(QStringLiteral("big/part6.bin"))));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_in = m_root.filePath(QStringLiteral("in"));
        m_out = m_root.filePath(QStringLiteral("out"));
        // The two a.txt and the two folders named b clash once only their last path part counts,
        // and other/a-1.txt already has the name that the first renamed a.txt would take.
        writeFile(in(QStringLiteral("d1/a.txt")), "first a");
        writeFile(in(QStringLiteral("d2/a.txt")), "second a");
        writeFile(in(QStringLiteral("d1/b/x")), "x");
        writeFile(in(QStringLiteral("d2/b/y")), "y");
        writeFile(in(QStringLiteral("other/a-1.txt")), "taken");
        writeFile(in(QStringLiteral("-dash.txt")), "dash");
        // Read as a pattern, "st*r.txt" would match stXr.txt too. contents() chooses only the
        // first and compares the complete listing, so a tool that expands the star is found out.
        writeFile(in(QStringLiteral("st*r.txt")), "star");
        writeFile(in(QStringLiteral("stXr.txt")), "not star");
        writeFile(in(QStringLiteral("h\u00E9llo w\u00F6rld \u00FC.txt")), "non-ascii");
        writeFile(in(QStringLiteral("Photos/p1")), "p1");
        writeFile(in(QStringLiteral("Photos/sub/q")), "q");
        writeFile(in(QStringLiteral("Photos/.hidden")), "hidden");
        writeFile(in(QStringLiteral("count/f1")), "1");
        writeFile(in(QStringLiteral("count/f2")), "2");
        writeFile(in(QStringLiteral("count/.f3")), "3");
        writeFile(in(QStringLiteral("count/sub/g1")), "g1");
        writeFile(in(QStringLiteral("count/sub/g2")), "g2");
        QVERIFY(QDir().mkpath(in(QStringLiteral("empty"))));
        // Each kind of link inside a chosen folder, inside a second one of the same name, and chosen
        // itself; "elsewhere" is never chosen.
        writeFile(in(QStringLiteral("elsewhere/secret.txt")), "secret");
        // For the kind "loop", links/loop gets tree with a file and a link, again/tree with only a
        // link, and a third link beside them. Choosing both trees makes their names clash, so one
        // is renamed in the archive.
        for (const QString& kind : linkKinds()) {
            writeFile(in(QStringLiteral("links/%1/tree/kept.txt").arg(kind)), "kept");
            QVERIFY(QDir().mkpath(in(QStringLiteral("links/%1/again/tree").arg(kind))));
            for (const char* link : {"tree/link", "again/tree/link", "link"})
                QVERIFY(QFile::link(linkTarget(kind),
                                    in(QStringLiteral("links/%1/%2").arg(kind, QLatin1String(link)))));
        }
        // Incompressible, and large enough that each tool reports several steps before it ends.
        for (int i = 1; i <= 6; ++i) {
            // The bytes are overwritten at once, so they need no first value. The size divides by
            // 4, and fillRange() therefore covers the whole array: 3145728 bytes are 786432
            // numbers of 32 bits.
            QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            writeFile(in(QStringLiteral("big/part%1.bin").arg(i)), bytes);
        }
    }

    void init() {
        // The output folder itself is removed and made again, so a test starts with an empty one
        // whatever the row before it left. The input tree is not renewed, so tests must leave it
        // usable.
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    void archiveFileCount_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<qint64>("count");
        QTest::newRow("nothing") << QStringList() << qint64(0);
        QTest::newRow("a file") << QStringList{QStringLiteral("d1/a.txt")} << qint64(1);
        QTest::newRow("a missing path") << QStringList{QStringLiteral("nope")} << qint64(0);
        // A folder counts as an entry itself, so even an empty one gives 1.
        QTest::newRow("an empty folder") << QStringList{QStringLiteral("empty")} << qint64(1);
        // 3 files (one hidden), a subfolder and its 2 files, and the folder itself.
        QTest::newRow("a folder tree") << QStringList{QStringLiteral("count")} << qint64(7);
        // The tree gives 7, the missing path 0 and the single file 1.
        QTest::newRow("mixed") << QStringList{QStringLiteral("count"), QStringLiteral("nope"),
                                              QStringLiteral("d1/a.txt")}
                               << qint64(8);
        // A link counts as one entry whatever it points to. Following this one would mean counting
        // the whole disk.
        QTest::newRow("a link to the root, chosen")
            << QStringList{QStringLiteral("links/root/link")} << qint64(1);
        QTest::newRow("a dangling link, chosen")
            << QStringList{QStringLiteral("links/dangling/link")} << qint64(1);
        // Each tree counts itself, kept.txt and its link, so two trees make 6 and neither link is
        // followed.
        QTest::newRow("links in a folder")
            << QStringList{QStringLiteral("links/root/tree"), QStringLiteral("links/loop/tree")} << qint64(6);
    }
    void archiveFileCount() {
        QFETCH(QStringList, inputs);
        QFETCH(qint64, count);
        QStringList paths;
        for (const QString& input : inputs)
            paths.append(in(input));
        QCOMPARE(ArchiveBuilder::archiveFileCount(paths), count);
    }

    void toolArguments_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<CompressionLevel>("level");
        QTest::addColumn<bool>("usePassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("expected");
        const QString out = QStringLiteral("/t/o");
        const QStringList ins{QStringLiteral("a"), QStringLiteral("-b")};
        const auto zip = ArchiveFormat::zip;
        const auto tar = ArchiveFormat::tarGz;
        const auto sz = ArchiveFormat::sevenZip;
        // The "--" before the names ends zip's options, so the input "-b" stays a name. Between
        // the zip rows only the first argument changes with the level: -1, -6 or -9.
        QTest::newRow("zip fast") << zip << CompressionLevel::fast << false << QString()
                                  << QStringList{"-1", "-nw", "-r", "-y", "-v", out, "-@", "--", "a", "-b"};
        QTest::newRow("zip normal") << zip << CompressionLevel::normal << false << QString()
                                    << QStringList{"-6", "-nw", "-r", "-y", "-v", out, "-@", "--", "a", "-b"};
        // A password is given and switched on, yet the expected arguments hold no trace of it: for
        // zip it is left out.
        QTest::newRow("zip max") << zip << CompressionLevel::max << true << QStringLiteral("pw")
                                 << QStringList{"-9", "-nw", "-r", "-y", "-v", out, "-@", "--", "a", "-b"};
        QTest::newRow("tar fast") << tar << CompressionLevel::fast << false << QString()
                                  << QStringList{"-czvf", out, "--null", "--verbatim-files-from", "a", "-b"};
        // Neither the level nor the password changes the arguments for tar, so this row expects
        // the same list as the fast one.
        QTest::newRow("tar max") << tar << CompressionLevel::max << true << QStringLiteral("pw")
                                 << QStringList{"-czvf", out, "--null", "--verbatim-files-from", "a", "-b"};
        QTest::newRow("7z without password")
            << sz << CompressionLevel::fast << false << QString()
            << QStringList{"a", "-bsp1", "-snl", "-spd", "--", out, "a", "-b"};
        // A bare -p makes the tool ask for the password instead of taking it from its arguments,
        // which other processes could read. With -mhe=on the names in the archive are encrypted
        // along with the contents.
        QTest::newRow("7z with password, never on the command line")
            << sz << CompressionLevel::max << true << QStringLiteral("pw")
            << QStringList{"a", "-bsp1", "-p", "-mhe=on", "-snl", "-spd", "--", out, "a", "-b"};
        // It takes both the switch and a password that is not empty to get -p and -mhe=on. This
        // row has only the switch and the next only the password, and both expect the plain
        // arguments.
        QTest::newRow("7z with an empty password")
            << sz << CompressionLevel::normal << true << QString()
            << QStringList{"a", "-bsp1", "-snl", "-spd", "--", out, "a", "-b"};
        QTest::newRow("7z with a stored password not in use")
            << sz << CompressionLevel::normal << false << QStringLiteral("pw")
            << QStringList{"a", "-bsp1", "-snl", "-spd", "--", out, "a", "-b"};
    }
    void toolArguments() {
        QFETCH(ArchiveFormat, format);
        QFETCH(CompressionLevel, level);
        QFETCH(bool, usePassword);
        QFETCH(QString, password);
        QFETCH(QStringList, expected);
        QCOMPARE(ArchiveBuilder::toolArguments(format, level, usePassword, password, QStringLiteral("/t/o"),
                                               {QStringLiteral("a"), QStringLiteral("-b")}),
                 expected);
    }

    void clashName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file") << QStringLiteral("notes.txt") << 1 << QStringLiteral("notes-1.txt");
        QTest::newRow("folder") << QStringLiteral("Photos") << 2 << QStringLiteral("Photos-2");
        QTest::newRow("last extension only")
            << QStringLiteral("a.tar.gz") << 3 << QStringLiteral("a.tar-3.gz");
        // A dot at the very start or the very end of a name begins no extension, so in this row
        // and the next the counter goes after the whole name.
        QTest::newRow("leading dot") << QStringLiteral(".profile") << 1 << QStringLiteral(".profile-1");
        QTest::newRow("trailing dot") << QStringLiteral("odd.") << 1 << QStringLiteral("odd.-1");
    }
    void clashName() {
        QFETCH(QString, name);
        QFETCH(int, counter);
        QFETCH(QString, expected);
        QCOMPARE(ArchiveStaging::clashName(name, counter), expected);
    }

    void stagingNames_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("names");
        // The counter is not kept per name: the second a.txt uses up 1, so the second b gets 2 and
        // becomes b-2, though no b-1 exists.
        QTest::newRow("one counter for the whole build")
            << QStringList{"d1/a.txt", "d2/a.txt", "d1/b", "d2/b"}
            << QStringList{"a.txt", "a-1.txt", "b", "b-2"};
        // The second input has already taken a-1.txt under its own name, so for the third input 1
        // is skipped and 2 is used.
        QTest::newRow("a taken name is tried again") << QStringList{"d1/a.txt", "other/a-1.txt", "d2/a.txt"}
                                                     << QStringList{"a.txt", "a-1.txt", "a-2.txt"};
    }
    void stagingNames() {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, names);
        QStringList paths;
        for (const QString& input : inputs)
            paths.append(in(input));
        // The names worked out by archiveNames() and those that stage() really used are held to
        // the same list, so the two cannot drift apart.
        QCOMPARE(ArchiveStaging::archiveNames(paths), names);
        ArchiveStaging staging;
        QCOMPARE(staging.stage(paths, WorkFolder::path(), ArchiveStaging::Layout::zip), std::nullopt);
        QCOMPARE(staging.names(), names);
        QVERIFY(QFileInfo(staging.folder()).fileName().startsWith(QLatin1String("BrimvaleStage-")));
        // The originals are checked only after remove(), since deleting the staging folder must
        // not reach through to the files it stands for. The file d1/b/x lies inside a folder
        // chosen by the first row, so it would show a removal that went down into the original.
        staging.remove();
        QCOMPARE(workLeftovers(), QStringList());
        for (const QString& path : paths)
            QVERIFY(QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(in(QStringLiteral("d1/b/x"))));
    }

    // Other tests call this from their own _data slot, so a format added here reaches them as well
    // and needs a branch in toolName() and extension().
    void contents_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::newRow("zip") << ArchiveFormat::zip;
        QTest::newRow("tar.gz") << ArchiveFormat::tarGz;
        QTest::newRow("7z") << ArchiveFormat::sevenZip;
    }
    void contents() {
        QFETCH(ArchiveFormat, format);
        const QString nonAscii = QStringLiteral("h\u00E9llo w\u00F6rld \u00FC.txt");
        const QStringList inputs{"d1/a.txt",  "d2/a.txt", "d1/b",   "d2/b",
                                 "-dash.txt", "st*r.txt", nonAscii, "Photos"};
        const QString archive = output(format);

        // No progress handler: the build needs none.
        auto future = ArchiveBuilder::buildArchive(urls(inputs), QUrl::fromLocalFile(archive), format,
                                                   CompressionLevel::fast, false, QString(),
                                                   std::make_shared<ArchiveCancellationToken>());
        // The macro turns the event loop while it waits, and the result is read only afterwards,
        // since reading it earlier would block this thread.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 30000);
        QCOMPARE(future.result(), std::nullopt);

        // Every format holds the same names: each input under its own name, a clash renamed.
        QStringList expected{"a.txt",        "a-1.txt",       "b",      "b/x",    "b-2",       "b-2/y",
                             "-dash.txt",    "st*r.txt",      nonAscii, "Photos", "Photos/p1", "Photos/sub",
                             "Photos/sub/q", "Photos/.hidden"};
        // The listing alone cannot tell which a.txt was renamed. The content read back shows that
        // the first input kept its name and the second got the counter.
        const QString secondA = QStringLiteral("a-1.txt");
        // The listing is compared in sorted order, so the order in which the expected names are
        // written above does not matter.
        expected.sort();
        QCOMPARE(listing(format, archive), expected);
        QCOMPARE(memberContent(format, archive, secondA), QByteArray("second a"));
        verifyCleanAfterwards({QFileInfo(archive).fileName()});
    }

    // The second a.txt takes "a-1.txt", which a later input has as its own name: each keeps its content.
    void clashNameTakenByALaterInput_data() { contents_data(); }
    void clashNameTakenByALaterInput() {
        QFETCH(ArchiveFormat, format);
        const QString archive = output(format);
        QCOMPARE(build(urls({QStringLiteral("d1/a.txt"), QStringLiteral("d2/a.txt"),
                             QStringLiteral("other/a-1.txt")}),
                       archive, format)
                     .result,
                 std::nullopt);
        // The second input takes a-1.txt with counter 1. The third then finds its own name taken
        // and gets counter 2 before its extension, which makes a-1-2.txt. The contents below show
        // that no input overwrote another.
        QCOMPARE(listing(format, archive), (QStringList{"a-1-2.txt", "a-1.txt", "a.txt"}));
        QCOMPARE(memberContent(format, archive, QStringLiteral("a.txt")), QByteArray("first a"));
        QCOMPARE(memberContent(format, archive, QStringLiteral("a-1.txt")), QByteArray("second a"));
        QCOMPARE(memberContent(format, archive, QStringLiteral("a-1-2.txt")), QByteArray("taken"));
        verifyCleanAfterwards({QFileInfo(archive).fileName()});
    }

    // A name that reads as an option stays a name: a shelf file called so, and a bare one as a relative
    // file URL once carried it (tar ran the command before).
    // A link is stored as a link, whether chosen or inside a chosen folder, and never followed: a link to
    // "/" would read the whole disk and a loop never end, so the job's end is part of the check.
    void linksAreStoredAsLinks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("password");
        // Only 7z gets an encrypted row, since a password changes nothing in the arguments for the
        // other formats.
        for (const QString& kind : linkKinds()) {
            const QByteArray name = kind.toLatin1();
            QTest::addRow("%s, zip", name.constData()) << kind << ArchiveFormat::zip << QString();
            QTest::addRow("%s, 7z", name.constData()) << kind << ArchiveFormat::sevenZip << QString();
            QTest::addRow("%s, encrypted 7z", name.constData())
                << kind << ArchiveFormat::sevenZip << bigPassword;
            QTest::addRow("%s, tar.gz", name.constData()) << kind << ArchiveFormat::tarGz << QString();
        }
    }
    void linksAreStoredAsLinks() {
        QFETCH(QString, kind);
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, password);
        const QString folder = QStringLiteral("links/") + kind;
        const QString archive = output(format);
        auto token = std::make_shared<ArchiveCancellationToken>();
        auto future = ArchiveBuilder::buildArchive(
            urls({folder + QStringLiteral("/tree"), folder + QStringLiteral("/again/tree"),
                  folder + QStringLiteral("/link")}),
            QUrl::fromLocalFile(archive), format, CompressionLevel::fast, !password.isEmpty(), password,
            token);
        // A job that never ends on its own is stopped once the check below has failed.
        const auto stop = qScopeGuard([&] {
            // This runs on each way out of the test, the early return of a failed check included.
            // It waits for the end after cancelling, so that the job does not run on into the next
            // row, which uses the same output folder.
            token->cancel();
            if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000))
                qWarning("the archive job did not end when cancelled");
        });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 30000);
        QCOMPARE(future.result(), std::nullopt);

        // The second tree clashes with the first and becomes tree-1; it has no kept.txt because
        // again/tree holds only the link. The link chosen itself clashes with nothing at the top
        // level and keeps its name.
        QStringList expected{"tree", "tree/kept.txt", "tree/link", "tree-1", "tree-1/link", "link"};
        expected.sort();
        const QByteArray secret = password.isEmpty() ? QByteArray() : password.toUtf8();
        QCOMPARE(listing(format, archive, secret), expected);
        const QString target = linkTarget(kind);
        // The target text has to stay as it was, relative ones included, even where the folder
        // around the link was renamed.
        const QMap<QString, QString> links{{QStringLiteral("tree/link"), target},
                                           {QStringLiteral("tree-1/link"), target},
                                           {QStringLiteral("link"), target}};
        QCOMPARE(linkTargets(format, archive, secret), links);
        // Asked without the password, the same lister must return nothing. That tells an archive
        // with encrypted names from one in which only the contents are encrypted.
        if (!secret.isEmpty())
            QCOMPARE(listing(format, archive), QStringList()); // the names too, after every step
        verifyCleanAfterwards({QFileInfo(archive).fileName()});
    }

    // zip is handed the names inside a chosen folder one by one; each must reach it as the file system
    // has it (zip would refuse a name it cannot find).
    void unusualNamesInsideAFolderForZip() {
        QVERIFY(QDir().mkpath(in(QStringLiteral("odd"))));
        const QByteArray folder = QFile::encodeName(in(QStringLiteral("odd")));
        // Each name can get lost in its own way: a line feed would split it in a list read by
        // lines, a leading space could be trimmed, the lone byte E9 is not UTF-8, and "-dash"
        // reads as an option.
        const QList<QByteArray> names{"line\nbreak.txt", " lead.txt", "caf\xE9.txt", "-dash"};
        // Qt cannot name the file that is not UTF-8, so the temporary folder would keep it.
        const auto remove = qScopeGuard([&] {
            // The files go first, since rmdir() removes only an empty folder. If the test stopped
            // early, unlink() just fails for the files that were not made yet.
            for (const QByteArray& name : names)
                ::unlink((folder + '/' + name).constData());
            ::rmdir(folder.constData());
        });
        for (const QByteArray& name : names) {
            const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            // Each file holds its own name as content, so reading an entry back shows that it came
            // from the right file.
            QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
            ::close(fd);
        }
        const QString archive = output(ArchiveFormat::zip);
        QCOMPARE(build(urls({QStringLiteral("odd")}), archive, ArchiveFormat::zip).result, std::nullopt);
        // The folder and its four files make five. The name that is not UTF-8 and "-dash" are
        // checked through this count only, while the other two are also read back below.
        QCOMPARE(listing(ArchiveFormat::zip, archive).size(), 5);
        QCOMPARE(memberContent(ArchiveFormat::zip, archive, QStringLiteral("odd/line\nbreak.txt")),
                 QByteArray("line\nbreak.txt"));
        QCOMPARE(memberContent(ArchiveFormat::zip, archive, QStringLiteral("odd/ lead.txt")),
                 QByteArray(" lead.txt"));
        verifyCleanAfterwards({QFileInfo(archive).fileName()});
    }

    void namesThatLookLikeOptions_data() { contents_data(); }
    void namesThatLookLikeOptions() {
        QFETCH(ArchiveFormat, format);
        // Emptying the output folder leaves these two files in the input tree, so the rows for the
        // other formats simply write them again.
        writeFile(in(QStringLiteral("options/-x")), "x");
        writeFile(in(QStringLiteral("options/--checkpoint=1")), "checkpoint");
        const QString archive = output(format);
        const Run named = build(
            urls({QStringLiteral("options/-x"), QStringLiteral("options/--checkpoint=1")}), archive, format);
        QCOMPARE(named.result, std::nullopt);
        // Only the ends of the names are compared, which leaves room for a prefix in front of
        // them. In sorted order "--checkpoint=1" comes before "-x".
        const QStringList names = listing(format, archive);
        QVERIFY2(names.size() == 2 && names[0].endsWith(QLatin1String("--checkpoint=1")) &&
                     names[1].endsWith(QLatin1String("-x")),
                 qPrintable(names.join(u',')));

        // A tar that took the second bare name as an option would run touch and create this file.
        // The format is part of its name, so one row cannot see the marker of another.
        const QString marker = m_root.filePath(QStringLiteral("ran-") + extension(format));
        const QString previous = QDir::currentPath();
        // The bare URLs below hold relative paths. From this folder the first of them names a file
        // that exists, and the guard puts the old working folder back even if a check fails, since
        // the setting belongs to the whole process.
        QVERIFY(QDir::setCurrent(in(QStringLiteral("options"))));
        const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        const Run bare =
            build({QUrl::fromLocalFile(QStringLiteral("--checkpoint=1")),
                   QUrl::fromLocalFile(QStringLiteral("--checkpoint-action=exec=touch ") + marker),
                   QUrl::fromLocalFile(in(QStringLiteral("options/-x")))},
                  output(format) + QStringLiteral(".bare"), format);
        // The job must fail for each format, and the missing marker shows that the command was not
        // run on the way to that failure.
        QVERIFY(bare.result);
        QVERIFY2(!QFileInfo::exists(marker), "a file name ran as a command");
    }

    void progressRisesInSteps_data() { contents_data(); }
    void progressRisesInSteps() {
        QFETCH(ArchiveFormat, format);
        const Run run = build(urls({QStringLiteral("big")}), output(format), format);
        QCOMPARE(run.result, std::nullopt);
        QVERIFY(run.progressOnMainThread);
        QVERIFY(!run.progress.isEmpty());
        QCOMPARE(run.progress.last(), 1.0);
        // The closing 1.0 is set apart, because the reports before it have to stay at or below
        // 0.98 and must not fall.
        QList<double> running = run.progress.mid(0, run.progress.size() - 1);
        for (qsizetype i = 0; i < running.size(); ++i) {
            QVERIFY(running.at(i) <= 0.98);
            QVERIFY(i == 0 || running.at(i) >= running.at(i - 1));
        }
        // std::unique() drops only equal neighbours, which is enough after the check that the
        // values do not fall: 0.2, 0.2, 0.5 becomes 0.2, 0.5. The count is then of distinct steps,
        // so a tool that repeats one value does not pass.
        running.erase(std::unique(running.begin(), running.end()), running.end());
        QVERIFY2(running.size() >= 3, qPrintable(QStringLiteral("%1 steps").arg(running.size())));
        verifyCleanAfterwards({QFileInfo(output(format)).fileName()});
    }

    void cancelMidway_data() { contents_data(); }
    void cancelMidway() {
        QFETCH(ArchiveFormat, format);
        // Only a report above this value is taken as a sign that the tool is at work, and 7z has a
        // higher threshold than zip and tar.
        const double started = format == ArchiveFormat::sevenZip ? 0.1 : 0.0;
        QList<ProcessEntry> tools;
        Run run;
        // Progress reaches this thread after the tool wrote it; on a busy machine the tool may have
        // ended by then, and such a cancel shows nothing of stopping a running tool: try again.
        for (int attempt = 1; attempt <= 10 && tools.isEmpty(); ++attempt) {
            auto token = std::make_shared<ArchiveCancellationToken>();
            run = build(urls({QStringLiteral("big")}), output(format), format, token, QString(),
                        [&](double fraction) {
                            if (fraction > started && fraction < 1.0 && !token->cancelled()) {
                                // The list is taken before the cancel, because the checks below
                                // need the pid of a tool that the cancel stops. The test for
                                // cancelled() above lets this happen once, so a later report
                                // cannot replace the list with an empty one.
                                tools = runningTools();
                                token->cancel();
                            }
                        });
            // The cancel has to be reported even in an attempt whose tool had already ended, so
            // this is checked each time round.
            QCOMPARE(run.result, ArchiveBuilder::cancelledMessage());
            if (tools.isEmpty())
                qInfo("attempt %d: the tool had ended before the cancel", attempt);
        }
        // If all ten attempts came too late, the list is still empty and the test fails here
        // instead of passing without having stopped a tool.
        QCOMPARE(tools.size(), 1);
        QCOMPARE(tools.first().name, toolName(format));
        QCOMPARE(run.progress.last(), 1.0);
        // At least two reports are due: the one that led to the cancel and the closing 1.0.
        QVERIFY(run.progress.size() >= 2);
        // The tool's pid is used as the id of a process group, which relies on the tool leading a
        // group of its own. The processes may take a moment to vanish, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(processesInGroup(tools.first().pid).isEmpty()); // gzip under tar too
        QVERIFY(runningTools().isEmpty());
        verifyCleanAfterwards({});
    }

    // At the program's end the running tool is stopped and what it was making goes with the work folder.
    void endOfProgramLeavesNothing_data() { contents_data(); }
    void endOfProgramLeavesNothing() {
        QFETCH(ArchiveFormat, format);
        const double started = format == ArchiveFormat::sevenZip ? 0.1 : 0.0;
        QList<ProcessEntry> tools;
        for (int attempt = 1; attempt <= 10 && tools.isEmpty(); ++attempt) {
            // The path is noted before the build, so the check afterwards looks at the folder that
            // this attempt used, which the handler removes.
            const QString own = WorkFolder::path();
            bool ended = false;
            const Run run = build(urls({QStringLiteral("big")}), output(format), format, {}, QString(),
                                  [&](double fraction) {
                                      // Reports may still arrive after the stop, and the flag
                                      // keeps them from running these steps again and replacing
                                      // the list of tools.
                                      if (ended || fraction <= started || fraction >= 1.0)
                                          return;
                                      ended = true;
                                      tools = runningTools();
                                      // The tools are stopped before the folder is removed, since
                                      // one still running could go on writing into it.
                                      ToolProcess::stopAll();
                                      WorkFolder::removeOwn();
                                  });
            QVERIFY(ended);
            QVERIFY(!QFileInfo::exists(own));
            // With no tool caught, the build may have finished its archive, which is deleted so
            // that the next attempt and the last check find an empty output folder. With a tool
            // caught, the build must report a failure.
            if (tools.isEmpty())
                QFile::remove(output(format));
            else
                QVERIFY(run.result);
        }
        QCOMPARE(tools.size(), 1);
        QTRY_VERIFY(runningTools().isEmpty());
        // The private temporary folder has to be empty as a whole, hidden entries included, and
        // not just lack the work folder of this process.
        QCOMPARE(
            QDir(AppPaths::privateTemp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        verifyCleanAfterwards({});
    }

    // A tool that cannot write (a full disk; here a file size limit, which the tool meets the same way)
    // fails the job with the reason.
    void toolThatCannotWriteSaysWhy_data() { contents_data(); }
    void toolThatCannotWriteSaysWhy() {
        QFETCH(ArchiveFormat, format);
        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // The limit and the signal setting belong to the whole process and are inherited by the
        // tools it starts, so without this guard the tests that follow would run under them too.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        // Ignored, the signal is ignored by the tool too, which then sees its write fail.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = before;
        // Only the soft limit is lowered, so the guard can raise it again without special rights.
        // The limit of 1 MiB lies far below the 18 MiB of random bytes in "big", which no format
        // can shrink enough to fit.
        limit.rlim_cur = 1024 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const Run run = build(urls({QStringLiteral("big")}), output(format), format);
        // EFBIG is the error of a write past the file size limit once the signal is ignored. The
        // system's own text for it is expected after the fixed first line, so the user learns the
        // cause and not just an exit code.
        QCOMPARE(run.result, QStringLiteral("Could not save archive:\n") + qt_error_string(EFBIG));
        verifyCleanAfterwards({});
    }

    void cancelledBeforeTheBuild() {
        auto token = std::make_shared<ArchiveCancellationToken>();
        token->cancel();
        const Run run =
            build(urls({QStringLiteral("big")}), output(ArchiveFormat::zip), ArchiveFormat::zip, token);
        QCOMPARE(run.result, ArchiveBuilder::cancelledMessage());
        // The closing 1.0 is the only report, so whoever shows the progress still sees the job end
        // although no work was reported.
        QCOMPARE(run.progress, QList<double>{1.0});
        verifyCleanAfterwards({});
    }

    void passwordProtected7z() {
        const QString archive = output(ArchiveFormat::sevenZip);
        // Command lines are collected at each report while the tool works, so that a single look
        // at the wrong moment does not decide the test.
        QList<QList<QByteArray>> seenArguments;
        const Run run = build(urls({QStringLiteral("big")}), archive, ArchiveFormat::sevenZip, {},
                              bigPassword, [&](double fraction) {
                                  if (fraction <= 0.1 || fraction >= 1.0)
                                      return;
                                  for (const ProcessEntry& tool : runningTools()) {
                                      // Empty once the tool has ended and waits to be reaped.
                                      const QList<QByteArray> arguments = processArguments(tool.pid);
                                      if (arguments.size() > 1)
                                          seenArguments.append(arguments);
                                  }
                              });
        QCOMPARE(run.result, std::nullopt);
        // Without this check, a run in which no command line was caught would pass the loop below
        // with nothing tested.
        QVERIFY(!seenArguments.isEmpty());
        for (const QList<QByteArray>& arguments : seenArguments) {
            QVERIFY2(arguments.contains("-p"), arguments.join(' ').constData());
            QVERIFY(arguments.contains("-mhe=on"));
            // The piece "ss w" is plain ASCII, so it is found whether the letter after it was
            // passed as UTF-8 or Latin-1.
            for (const QByteArray& argument : arguments)
                QVERIFY2(!argument.contains("ss w"), argument.constData());
        }

        const QStringList names{"big",           "big/part1.bin", "big/part2.bin", "big/part3.bin",
                                "big/part4.bin", "big/part5.bin", "big/part6.bin"};
        int exitCode = -1;
        // An empty list alone could also come from an archive without entries. The exit code shows
        // that the tool refused to open this one without the password.
        QCOMPARE(listing(ArchiveFormat::sevenZip, archive, QByteArray(), &exitCode), QStringList());
        QVERIFY(exitCode != 0);
        QCOMPARE(listing(ArchiveFormat::sevenZip, archive, "wrong"), QStringList());
        QCOMPARE(listing(ArchiveFormat::sevenZip, archive, bigPassword.toUtf8(), &exitCode), names);
        QCOMPARE(exitCode, 0);
    }

    void passwordWithLineBreakIsRefused_data() {
        QTest::addColumn<QString>("password");
        // A password is handed to 7zz as one line of input, as linkTargets() does too, so a break
        // inside it would cut it short.
        QTest::newRow("line feed") << QStringLiteral("one\ntwo");
        QTest::newRow("carriage return") << QStringLiteral("one\rtwo");
    }
    void passwordWithLineBreakIsRefused() {
        QFETCH(QString, password);
        const Run run = build(urls({QStringLiteral("d1/a.txt")}), output(ArchiveFormat::sevenZip),
                              ArchiveFormat::sevenZip, {}, password);
        QCOMPARE(run.result, QStringLiteral("The password can't contain a line break."));
        // Unlike a cancelled or failed job, a refused password gives no report at all, not even
        // the closing 1.0.
        QCOMPARE(run.progress, QList<double>());
        verifyCleanAfterwards({});
    }

    void failures_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("message");
        // An empty choice expects the tool's own exit code in the message.
        QTest::newRow("zip of nothing")
            << ArchiveFormat::zip << QStringList() << QStringLiteral("Archive tool failed (exit 12).");
        QTest::newRow("tar of a missing path") << ArchiveFormat::tarGz << QStringList{"d1/a.txt", "nope.txt"}
                                               << QStringLiteral("Archive tool failed (exit 2).");
        // The zip and 7z rows expect a message that names the missing file, where the tar row
        // above expects only the tool's exit code.
        QTest::newRow("zip of a missing path") << ArchiveFormat::zip << QStringList{"d1/a.txt", "nope.txt"}
                                               << QStringLiteral("\u201Cnope.txt\u201D could not be found.");
        QTest::newRow("7z of a missing path") << ArchiveFormat::sevenZip << QStringList{"nope.txt"}
                                              << QStringLiteral("\u201Cnope.txt\u201D could not be found.");
    }
    void failures() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        const Run run = build(urls(inputs), output(format), format);
        QCOMPARE(run.result, message);
        // A failed job closes its progress with 1.0 just as a successful one does, so this value
        // tells that the job has ended and not that it went well.
        QCOMPARE(run.progress.last(), 1.0);
        verifyCleanAfterwards({});
    }

    // The name is the file system's limit less a little; the work name beside it must stay short.
    void longOutputName_data() { contents_data(); }
    void longOutputName() {
        QFETCH(ArchiveFormat, format);
        const QString suffix = QLatin1Char('.') + extension(format);
        // The letters fill what the suffix leaves of 240: ".zip" takes 4 and leaves 236, ".tar.gz"
        // takes 7 and leaves 233. The whole name is ASCII, so 240 characters are also 240 bytes.
        const QString name = QString(240 - suffix.size(), QLatin1Char('n')) + suffix;
        QCOMPARE(name.size(), 240);
        const QString archive = m_out + QLatin1Char('/') + name;
        QCOMPARE(build(urls({QStringLiteral("d1/a.txt")}), archive, format).result, std::nullopt);
        QCOMPARE(listing(format, archive).size(), 1);
        verifyCleanAfterwards({name});
    }

    void existingArchiveIsReplacedNotExtended() {
        const QString archive = output(ArchiveFormat::zip);
        QCOMPARE(build(urls({QStringLiteral("Photos")}), archive, ArchiveFormat::zip).result, std::nullopt);
        // By default zip adds to an archive that already exists. If the second build wrote
        // straight into the first one's file, the entries of Photos would still be in the listing.
        QCOMPARE(build(urls({QStringLiteral("d1/a.txt")}), archive, ArchiveFormat::zip).result, std::nullopt);
        QCOMPARE(listing(ArchiveFormat::zip, archive), QStringList{QStringLiteral("a.txt")});
        verifyCleanAfterwards({QStringLiteral("Shelf.zip")});
    }

    void startedFromAnotherThread() {
        const QString archive = output(ArchiveFormat::tarGz);
        bool onMainThread = true;
        int reports = 0;
        // The build is started from a pool thread while this thread only turns the event loop.
        // That shows whether reports come back to the main thread, wherever the job was started.
        QFuture<ArchiveBuilder::Result> outer = QtConcurrent::run([&] {
            QFuture<ArchiveBuilder::Result> inner = ArchiveBuilder::buildArchive(
                urls({QStringLiteral("Photos")}), QUrl::fromLocalFile(archive), ArchiveFormat::tarGz,
                CompressionLevel::normal, false, QString(), std::make_shared<ArchiveCancellationToken>(),
                [&](double) {
                    ++reports;
                    onMainThread =
                        onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                });
            // This blocks the pool thread and not the main one, whose event loop has to keep
            // turning for the reports to be delivered.
            inner.waitForFinished();
            return inner.result();
        });
        QTRY_VERIFY_WITH_TIMEOUT(outer.isFinished(), 30000);
        QCOMPARE(outer.result(), std::nullopt);
        QVERIFY(reports >= 2);
        QVERIFY(onMainThread);
        // Photos, p1, sub, sub/q and .hidden make five entries.
        QCOMPARE(listing(ArchiveFormat::tarGz, archive).size(), 5);
    }
};

// This main function creates a QCoreApplication and no GUI, so the tests need no display but still
// have the event loop and the main thread that build() and the progress checks use.
QTEST_GUILESS_MAIN(TestArchiveBuilder)
#include "tst_archivebuilder.moc"
