/*
 * Runs the FileOps functions on real files and checks what they leave on disk. init() gives each
 * test a fresh temporary folder and tries for a second one under /dev/shm, which serves as the
 * other device; cleanup() deletes both, so tests share no files. Small helpers build files and
 * trees, stamp them with a fixed old time and read content, mode and time back. Every operation
 * reports a result whose code is an errno value, or 0 on success, and the tests compare that code
 * as well as the files, including a search for temporaries left behind.
 */
#include "platform/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The nanoseconds are not zero, so a copy that keeps only whole seconds is caught.
const struct timespec kOldTime = {978307200, 123456789}; // 2001-01-01, with nanoseconds

// Creates missing parent folders and truncates a file that exists. A failed open marks the test as
// failed but returns only from this helper, not from the test.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An unreadable file gives a marker instead of empty data, so it cannot pass for an empty file.
// Links are followed.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Uses lstat, so a link is described itself and not what it points to. The struct starts out
// zeroed, so a failed call does not give random values.
struct stat lstatOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

void setOldTime(const QString& path) {
    // Access time first, then modification time. AT_SYMLINK_NOFOLLOW dates a link itself and
    // leaves its target alone.
    const struct timespec times[2] = {kOldTime, kOldTime};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Compares the modification time only, since merely reading a file may renew its access time.
bool hasOldTime(const QString& path) {
    const struct stat st = lstatOf(path);
    return st.st_mtim.tv_sec == kOldTime.tv_sec && st.st_mtim.tv_nsec == kOldTime.tv_nsec;
}

// A small tree: a file, a nested file, a link; every entry dated kOldTime, the nested file 0640.
void makeTree(const QString& root) {
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/sub/b.txt", "beta");
    // The link text is relative, so in a copy of the tree it must lead to the copy's own a.txt.
    QVERIFY(QFile::link("a.txt", root + "/link"));
    ::chmod(QFile::encodeName(root + "/sub/b.txt").constData(), 0640);
    // Dating waits until everything exists, because creating an entry renews the modification time
    // of its folder. The empty string stands for the root itself.
    for (const char* entry : {"/a.txt", "/sub/b.txt", "/link", "/sub", ""})
        setOldTime(root + entry);
}

void checkTree(const QString& root) {
    QCOMPARE(readFile(root + "/a.txt"), QByteArray("alpha"));
    QCOMPARE(readFile(root + "/sub/b.txt"), QByteArray("beta"));
    // For a copied tree this expects the link to resolve inside the copy; a link rewritten to
    // point back into the source would fail.
    QCOMPARE(QFileInfo(root + "/link").symLinkTarget(), QFileInfo(root + "/a.txt").absoluteFilePath());
    QCOMPARE(lstatOf(root + "/sub/b.txt").st_mode & 0777, mode_t(0640));
    for (const char* entry : {"/a.txt", "/sub/b.txt", "/link", "/sub", ""})
        QVERIFY2(hasOldTime(root + entry), entry);
}

// The names begin with a dot, so hidden entries must be listed, and System adds broken links and
// special files. An empty list means nothing was left.
QStringList leftovers(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .filter(".brimvale-");
}
} // namespace

class TestFileOps final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moveAndCopy_data();
    void moveAndCopy();
    void failedFolderCopyLeavesNothing();
    void replaceKeepsSourceTimesAndLeavesNoTemporary_data();
    void replaceKeepsSourceTimesAndLeavesNoTemporary();
    void replaceOfFolderFails();
    void writeAtomicallyShowsOldOrNew();
    void writeAtomicallyKeepsPermissions();
    void writeInPiecesStopsAtAPieceThatFails();
    void writeAtomicallyReplacesALink_data();
    void writeAtomicallyReplacesALink();
    void staleWriteLeftoversAreRemoved_data();
    void staleWriteLeftoversAreRemoved();
    void writeNewFileNeverReplaces();
    void writeNewFileFitsLongNames();
    void createFolder();
    void errorsCarryCodeAndDescription();

private:
    QString otherDevice() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_shm;
};

void TestFileOps::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Not verified, because a machine may lack /dev/shm; otherDevice() then returns an empty path
    // and the tests that need it skip that part.
    m_shm = std::make_unique<QTemporaryDir>("/dev/shm/brimvale-fileops-XXXXXX");
}

void TestFileOps::cleanup() {
    m_shm.reset();
    m_dir.reset();
}

// A folder on another file system than the test's temporary folder, or empty.
QString TestFileOps::otherDevice() const {
    if (!m_shm->isValid())
        return {};
    // Two paths are on the same file system when their st_dev values match; then there is no
    // second device to offer.
    const auto dev = [](const QString& p) { return lstatOf(p).st_dev; };
    return dev(m_shm->path()) == dev(m_dir->path()) ? QString() : m_shm->path();
}

enum class Op { move, moveWithoutRenameFlag, copy };
// Lets an Op be stored in a test data column and fetched again by its type.
Q_DECLARE_METATYPE(Op)

namespace {
// The switch has no default, so the compiler can warn when a new Op is not handled; copy leaves it
// for the final return.
FileOps::Result perform(Op op, const QString& source, const QString& target) {
    switch (op) {
    case Op::move:
        return FileOps::moveNoReplace(source, target);
    case Op::moveWithoutRenameFlag:
        return FileOps::moveNoReplaceWithoutRenameFlag(source, target);
    case Op::copy:
        break;
    }
    return FileOps::copyNoReplace(source, target);
}
} // namespace

// Three operations times file or folder, same or other device, and free or taken target give 24
// rows, with names such as "move folder across devices, racing".
void TestFileOps::moveAndCopy_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("acrossDevices");
    QTest::addColumn<bool>("racing");
    for (bool racing : {false, true}) {
        for (bool across : {false, true}) {
            for (bool folder : {false, true}) {
                const QByteArray suffix = QByteArray(folder ? " folder" : " file") +
                                          (across ? " across devices" : "") + (racing ? ", racing" : "");
                QTest::newRow("move" + suffix) << Op::move << folder << across << racing;
                QTest::newRow("move without rename flag" + suffix)
                    << Op::moveWithoutRenameFlag << folder << across << racing;
                QTest::newRow("copy" + suffix) << Op::copy << folder << across << racing;
            }
        }
    }
}

// The moved or copied item arrives whole, with times, permissions and links as they were. When the
// caller found the target free but something else put a file there before the operation ("racing"),
// it fails with EEXIST and neither side changes.
void TestFileOps::moveAndCopy() {
    QFETCH(Op, op);
    QFETCH(bool, folder);
    QFETCH(bool, acrossDevices);
    QFETCH(bool, racing);
    const QString targetRoot = acrossDevices ? otherDevice() : m_dir->path();
    if (targetRoot.isEmpty())
        QSKIP("no second file system here (/dev/shm is on the same device)");

    const QString source = m_dir->filePath("source");
    const QString target = targetRoot + "/target";
    if (folder) {
        makeTree(source);
    } else {
        // The mode 0604 set next is not what a new file gets under the common umask 022 (0644), so
        // finding it on the target shows it was carried over. The time is set last because writing
        // would renew it.
        writeFile(source, "content");
        ::chmod(QFile::encodeName(source).constData(), 0604);
        setOldTime(source);
    }
    // Fixes what a caller checking beforehand would see: a free target. The competing file appears
    // only after this, so the operation itself has to notice it.
    QVERIFY(!QFileInfo::exists(target));
    if (racing)
        writeFile(target, "theirs");

    const FileOps::Result r = perform(op, source, target);
    if (racing) {
        // The same code is expected for a folder source, although the item in its way is a plain
        // file.
        QCOMPARE(r.code, EEXIST);
        QCOMPARE(readFile(target), QByteArray("theirs"));
        // For a folder, a.txt stands in for the whole tree.
        QCOMPARE(readFile(folder ? source + "/a.txt" : source), QByteArray(folder ? "alpha" : "content"));
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.code, 0);
    if (folder) {
        checkTree(target);
    } else {
        QCOMPARE(readFile(target), QByteArray("content"));
        QCOMPARE(lstatOf(target).st_mode & 0777, mode_t(0604));
        QVERIFY(hasOldTime(target));
    }
    // After a move the source must be gone, after a copy it must still be there.
    QCOMPARE(QFileInfo::exists(source), op == Op::copy);
}

// A folder that cannot be copied completely (it holds a named pipe) leaves no partial copy behind.
void TestFileOps::failedFolderCopyLeavesNothing() {
    const QString source = m_dir->filePath("source");
    makeTree(source);
    // The pipe sits in the subfolder, so the failure comes from below the top level. Opening a
    // pipe to read it would block until a writer came, so the copy has to recognise it by type.
    QCOMPARE(::mkfifo(QFile::encodeName(source + "/sub/pipe").constData(), 0600), 0);
    const QString target = m_dir->filePath("target");

    const FileOps::Result copied = FileOps::copyNoReplace(source, target);
    QCOMPARE(copied.code, ENOTSUP);
    QVERIFY(!QFileInfo::exists(target));

    // Within one file system a rename takes the pipe along without copying anything, so a move
    // meets this failure only between devices.
    if (const QString other = otherDevice(); !other.isEmpty()) {
        const FileOps::Result moved = FileOps::moveNoReplace(source, other + "/target");
        QCOMPARE(moved.code, ENOTSUP);
        QVERIFY(!QFileInfo::exists(other + "/target"));
        // The source may be deleted only once the copy is complete; here it never is, so the
        // nested file must survive.
        QCOMPARE(readFile(source + "/sub/b.txt"), QByteArray("beta"));
    }
}

void TestFileOps::replaceKeepsSourceTimesAndLeavesNoTemporary_data() {
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("acrossDevices");
    QTest::newRow("copy") << false << false;
    QTest::newRow("move") << true << false;
    QTest::newRow("copy across devices") << false << true;
    QTest::newRow("move across devices") << true << true;
}

void TestFileOps::replaceKeepsSourceTimesAndLeavesNoTemporary() {
    QFETCH(bool, move);
    QFETCH(bool, acrossDevices);
    const QString targetRoot = acrossDevices ? otherDevice() : m_dir->path();
    if (targetRoot.isEmpty())
        QSKIP("no second file system here (/dev/shm is on the same device)");

    const QString source = m_dir->filePath("new.txt");
    const QString target = targetRoot + "/old.txt";
    writeFile(source, "newer content");
    setOldTime(source);
    // Written just now, so the old time found on the target afterwards can only have come from the
    // source.
    writeFile(target, "old");

    const FileOps::Result r =
        move ? FileOps::replaceWithMove(source, target) : FileOps::replaceWithCopy(source, target);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(readFile(target), QByteArray("newer content"));
    QVERIFY(hasOldTime(target));
    QCOMPARE(QFileInfo::exists(source), !move);
    // Temporaries are looked for in the target's folder, which on the rows across devices is not
    // the source's.
    QCOMPARE(leftovers(targetRoot), QStringList());
}

// A folder cannot take a file's place; the file stays and no temporary remains.
void TestFileOps::replaceOfFolderFails() {
    const QString source = m_dir->filePath("folder");
    QVERIFY(QDir().mkpath(source));
    const QString target = m_dir->filePath("file.txt");
    writeFile(target, "kept");
    QCOMPARE(FileOps::replaceWithCopy(source, target).code, EISDIR);
    // A missing source must fail just as harmlessly: the checks below cover both attempts.
    QCOMPARE(FileOps::replaceWithCopy(m_dir->filePath("missing"), target).code, ENOENT);
    QCOMPARE(readFile(target), QByteArray("kept"));
    QCOMPARE(leftovers(m_dir->path()), QStringList());
}

// A reader running alongside the writer sees one complete version at every moment.
void TestFileOps::writeAtomicallyShowsOldOrNew() {
    const QString path = m_dir->filePath("state.json");
    // The versions differ in both length and byte, so a cut-off or blended file equals neither:
    // the first 64 KiB of a, for example, is too short for a and has the wrong bytes for b.
    const QByteArray a(256 * 1024, 'a');
    const QByteArray b(128 * 1024, 'b');
    QVERIFY(FileOps::writeAtomically(path, a).ok());

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        // Even rounds write b and odd rounds a. The last round is 199, so the file must end up
        // holding a, as checked below.
        for (int i = 0; i < 200 && !stop; ++i) {
            // Failures are counted here and compared after the join. A failing QVERIFY would
            // return from this lambda before stop is set, and the reading loop would never end.
            if (!FileOps::writeAtomically(path, i % 2 ? a : b).ok())
                ++failures;
        }
        stop = true;
    });
    int mixed = 0;
    int reads = 0;
    while (!stop) {
        const QByteArray seen = readFile(path);
        ++reads;
        // The "<missing>" marker matches neither version, so a moment without any file counts as a
        // failure too.
        if (seen != a && seen != b)
            ++mixed;
    }
    writer.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(mixed, 0);
    // Without a single read, the zero in mixed would prove nothing.
    QVERIFY(reads > 0);
    QCOMPARE(readFile(path), a);
    QCOMPARE(leftovers(m_dir->path()), QStringList());
}

void TestFileOps::writeAtomicallyKeepsPermissions() {
    const QString path = m_dir->filePath("private.txt");
    // The mode 0600 set next is narrower than the usual default for new files, so keeping it means
    // the old file's mode was applied to the new content.
    writeFile(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    QVERIFY(FileOps::writeAtomically(path, "new").ok());
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(lstatOf(path).st_mode & 0777, mode_t(0600));

    // Parent folders are not created by the write; a missing one is an error.
    const FileOps::Result missing = FileOps::writeAtomically(m_dir->filePath("no/such/folder/x"), "x");
    QCOMPARE(missing.code, ENOENT);
}

// The pieces land in order as one file; once a piece cannot be written (the file system takes no more,
// as when the disk is full), the rest are dropped, the old file stays and nothing is left beside it.
void TestFileOps::writeInPiecesStopsAtAPieceThatFails() {
    const QString path = m_dir->filePath("list.json");
    writeFile(path, "old");
    const QByteArray piece(16 * 1024, 'x');
    // Keeps calling put after a failure, as a producer that does not look at the outcome would.
    // The ten pieces make 160 KiB.
    const auto tenPieces = [&piece](const FileOps::Put& put) {
        for (int i = 0; i < 10; ++i)
            put(piece);
    };
    rlimit was{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &was) == 0);
    rlimit limit = was;
    // Four pieces of 16 KiB fill the 64 KiB exactly, so the fifth cannot be written. Only the soft
    // limit is lowered, which lets the process raise it again without privileges.
    limit.rlim_cur = 64 * 1024;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    // Limit and signal handling apply to the whole process, so both are restored before the result
    // is checked; a failing check returns at once and would leave them in force for later tests.
    const FileOps::Result tooLarge = FileOps::writeAtomicallyInPieces(path, tenPieces);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(tooLarge.code, EFBIG);
    QCOMPARE(readFile(path), QByteArray("old"));
    QCOMPARE(leftovers(m_dir->path()), QStringList());

    // The same producer succeeds once the limit is gone, so the failure above came from the limit
    // alone.
    QVERIFY(FileOps::writeAtomicallyInPieces(path, tenPieces).ok());
    QCOMPARE(readFile(path), piece.repeated(10));
    QVERIFY(FileOps::writeAtomicallyInPieces(path, [](const FileOps::Put& put) {
                put("a");
                // An empty piece adds nothing and does not end the file: "a", nothing and "bc"
                // give "abc".
                put({});
                put("bc");
            }).ok());
    QCOMPARE(readFile(path), QByteArray("abc"));
    QCOMPARE(leftovers(m_dir->path()), QStringList());
}

void TestFileOps::writeAtomicallyReplacesALink_data() {
    QTest::addColumn<QString>("linkTo"); // relative to the folder; "%1" is the folder itself
    QTest::newRow("file elsewhere") << "real/state.json";
    QTest::newRow("absolute") << "%1/real/state.json";
    QTest::newRow("chain of links") << "chain";
    QTest::newRow("dangling") << "real/none.json";
    // The device takes every write and keeps nothing, so writing through the link would report
    // success and lose the content.
    QTest::newRow("device") << "/dev/null";
    QTest::newRow("folder") << "real";
}

// A link in place of a stored file is never written through, whatever it leads to: the link makes
// room for a regular file of our own, and its target keeps its content and permissions.
void TestFileOps::writeAtomicallyReplacesALink() {
    QFETCH(QString, linkTo);
    const QString folder = m_dir->path();
    writeFile(folder + "/real/state.json", "old");
    ::chmod(QFile::encodeName(folder + "/real/state.json").constData(), 0640);
    QVERIFY(QFile::link("real/state.json", folder + "/chain"));
    const QString path = folder + "/state.json";
    // Only the "absolute" row contains %1, which becomes the folder's path; the other texts stay
    // as they are.
    QVERIFY(::symlink(QFile::encodeName(linkTo.arg(folder)).constData(),
                      QFile::encodeName(path).constData()) == 0);

    // Also requires the warning: the test fails if this message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("state.json was a symbolic link"));
    QVERIFY(FileOps::writeAtomically(path, "new").ok());
    QCOMPARE(readFile(path), QByteArray("new"));
    // lstat does not follow links, so a regular file here means the link itself was replaced.
    QVERIFY(S_ISREG(lstatOf(path).st_mode));
    QCOMPARE(readFile(folder + "/real/state.json"), QByteArray("old"));
    QCOMPARE(lstatOf(folder + "/real/state.json").st_mode & 0777, mode_t(0640));
    // Only the link at the written path gives way; a further link it pointed to remains a link.
    QVERIFY(S_ISLNK(lstatOf(folder + "/chain").st_mode));
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(leftovers(folder + "/real"), QStringList());
}

// The name rows mark out what counts as ours: the prefix followed by 1 to 13 lower-case letters or
// digits, with nothing after them. A suffix of 14 characters, an upper-case letter or an added
// ".json" spares the file, however old it is.
void TestFileOps::staleWriteLeftoversAreRemoved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, folder, link, foreign (a file of another user)
    QTest::addColumn<bool>("old");     // last changed before the cut-off
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, old") << ".brimvale-3w5e11264sgsf"
                               << "file" << true << true;
    QTest::newRow("ours, short suffix") << ".brimvale-0"
                                        << "file" << true << true;
    QTest::newRow("ours, recent") << ".brimvale-3w5e11264sgsf"
                                  << "file" << false << false;
    QTest::newRow("upper case") << ".brimvale-3W5E"
                                << "file" << true << false;
    QTest::newRow("suffix too long") << ".brimvale-3w5e11264sgsfa"
                                     << "file" << true << false;
    QTest::newRow("other ending") << ".brimvale-3w5e.json"
                                  << "file" << true << false;
    QTest::newRow("no suffix") << ".brimvale-"
                               << "file" << true << false;
    QTest::newRow("not hidden") << "brimvale-3w5e"
                                << "file" << true << false;
    // From here on the name fits and the age is sufficient, so only the kind of entry or its owner
    // can spare it.
    QTest::newRow("folder") << ".brimvale-3w5e"
                            << "folder" << true << false;
    QTest::newRow("link") << ".brimvale-3w5e"
                          << "link" << true << false;
    QTest::newRow("another user's") << ".brimvale-3w5e"
                                    << "foreign" << true << false;
}

void TestFileOps::staleWriteLeftoversAreRemoved() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, old);
    QFETCH(bool, removed);
    const QString folder = m_dir->path();
    const QString path = folder + u'/' + name;
    writeFile(folder + "/target", "x");
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "link")
        QVERIFY(QFile::link("target", path));
    else
        writeFile(path, "partial");
    if (kind == "foreign") {
        // Only root may give a file away, so this row is skipped for ordinary users.
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
    }
    // The change time cannot be set back: the cut-off moves forward instead.
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(old ? 60 : -60);
    // With old set, the cut-off lies 60 seconds ahead and the file made just now counts as older;
    // otherwise it lies 60 seconds back and the same file counts as recent. The return value is
    // the number of files removed.
    QCOMPARE(FileOps::removeStaleWriteLeftovers(folder, cutOff), removed ? 1 : 0);
    // exists() follows links, so isSymLink() is asked too: a link whose target had vanished would
    // still count as present.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QCOMPARE(readFile(folder + "/target"), QByteArray("x"));
}

void TestFileOps::writeNewFileNeverReplaces() {
    writeFile(m_dir->filePath("Pasted Text 5.txt"), "first");
    writeFile(m_dir->filePath("Pasted Text 5 3.txt"), "third");
    // A dangling link holds its name too; nothing is written through it.
    QVERIFY(QFile::link(m_dir->filePath("nowhere"), m_dir->filePath("Pasted Text 5 2.txt")));
    QString written;
    QVERIFY(FileOps::writeNewFile(m_dir->path(), "Pasted Text 5", "txt", "new", 0600, &written).ok());
    // The plain name and the numbers 2 and 3 are taken, 2 by the dangling link, so 4 is the first
    // free one.
    QCOMPARE(written, m_dir->filePath("Pasted Text 5 4.txt"));
    QCOMPARE(readFile(written), QByteArray("new"));
    QCOMPARE(lstatOf(written).st_mode & 0777, mode_t(0600));
    QCOMPARE(readFile(m_dir->filePath("Pasted Text 5.txt")), QByteArray("first"));
    QCOMPARE(readFile(m_dir->filePath("Pasted Text 5 3.txt")), QByteArray("third"));
    // Had the new file been written through the dangling link, its target would exist now.
    QVERIFY(!QFile::exists(m_dir->filePath("nowhere")));
    QCOMPARE(leftovers(m_dir->path()), QStringList());

    QCOMPARE(FileOps::writeNewFile(m_dir->filePath("missing"), "a", "txt", "x", 0600, &written).code, ENOENT);
}

void TestFileOps::writeNewFileFitsLongNames() {
    // Two-byte characters: the cut never splits one, and the extension stays.
    const QString base(200, QChar(0x00e9));
    // The base takes 400 bytes in UTF-8 where a name may have 255. With ".png" 251 bytes remain
    // for it, with " 2.png" 249; both are odd, so a cut made purely by bytes would fall inside a
    // two-byte character.
    QString first;
    QString second;
    QVERIFY(FileOps::writeNewFile(m_dir->path(), base, "png", "1", 0644, &first).ok());
    QVERIFY(FileOps::writeNewFile(m_dir->path(), base, "png", "2", 0644, &second).ok());
    for (const QString& path : {first, second}) {
        const QString name = QFileInfo(path).fileName();
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.endsWith(".png"));
        // Half a character would be decoded as the replacement character.
        QVERIFY(!name.contains(QChar::ReplacementCharacter));
    }
    // The number must survive the shortening, or the second file would get the first one's name.
    QVERIFY(QFileInfo(second).fileName().endsWith(" 2.png"));
    QCOMPARE(readFile(first), QByteArray("1"));
}

void TestFileOps::createFolder() {
    const QString deep = m_dir->filePath("a/b/c");
    QVERIFY(FileOps::createFolder(deep).ok());
    QVERIFY(QFileInfo(deep).isDir());
    QVERIFY(FileOps::createFolder(deep).ok()); // already there
    writeFile(m_dir->filePath("file"), "x");
    // A file in the way gives ENOTDIR both at the end of the path and in the middle of it.
    QCOMPARE(FileOps::createFolder(m_dir->filePath("file")).code, ENOTDIR);
    QCOMPARE(FileOps::createFolder(m_dir->filePath("file/below")).code, ENOTDIR);
}

void TestFileOps::errorsCarryCodeAndDescription() {
    const FileOps::Result r = FileOps::moveNoReplace(m_dir->filePath("missing"), m_dir->filePath("x"));
    QCOMPARE(r.code, ENOENT);
    QVERIFY(!r.ok());
    // The message is derived from the code alone, so callers can decide by the code and show the
    // message.
    QCOMPARE(r.message, FileOps::describe(ENOENT));
    QVERIFY(!r.message.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
