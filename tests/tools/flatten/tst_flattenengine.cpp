/*
 * Flattens folders and loose files into one destination and checks what lands there, what stays
 * behind and what the returned counts, error lines and shelf ids say. init() gives each test row a
 * new temporary folder, writeFile fills it, and the dates it sets decide who wins a clash. flatten
 * works before it returns, while run delivers its result later through the event loop. Two
 * optional callbacks of flatten let a test step into a run: one receives a target path and can put
 * a file there, the other is asked whether to stop.
 */
#include "platform/Bookmark.h"
#include "platform/FileOps.h"
#include "tools/flatten/FlattenEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

// QTest columns and QFETCH need a metatype for each type they carry; these declarations let the
// data tables hold the enums directly.
Q_DECLARE_METATYPE(FlattenOperation)
Q_DECLARE_METATYPE(FlattenDuplicateMode)

namespace {
// The tests rely on the order kOld < kMid < kNew. Files get kMid unless told otherwise, so an
// incoming file can be made older or newer than an existing one.
constexpr qint64 kOld = 1000000000; // 2001
constexpr qint64 kMid = 1300000000; // 2011
constexpr qint64 kNew = 1600000000; // 2020

// Creates missing parent folders, writes the data and then sets the date. A failed check in here
// marks the test as failed but by default returns from this helper alone, and the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& data, qint64 mtime = kMid, long nanoseconds = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Closing comes before the date is set, because the buffered data is written out at the latest
    // on closing, and that write would set the date to now.
    f.close();
    const struct timespec times[2] = {{time_t(mtime), nanoseconds}, {time_t(mtime), nanoseconds}};
    // The return value is compared so that a date that could not be set shows up here and not
    // later as a puzzling clash result. The flag makes the call act on a link itself and not on
    // its target.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The marker tells a file that cannot be opened from one that is empty. Tests compare against it
// to state that a file must not be there.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct timespec mtimeOf(const QString& path) {
    // The structure starts zeroed, so a path that does not exist gives second 0, which equals none
    // of the dates used here. lstat reads the date of a link itself.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Hidden and system entries are included, so leftovers, pipes and dangling links cannot go
// unnoticed in a comparison. The list is sorted by name, and a folder that does not exist gives an
// empty list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Each call makes a new id, so a test that checks movedFileIDs has to keep the ShelfFile it passed
// in. The optional fields stay empty, which means no bookmark; sourceFollowsBookmark sets one
// afterwards.
ShelfFile shelfFile(const QString& path) {
    return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt};
}

// Expected error lines take the system's reason from FileOps instead of spelling it out, so they
// do not depend on its exact wording.
QString describe(int code) {
    return FileOps::describe(code);
}
} // namespace

// Private slots are what QTest runs; a slot ending in _data fills the table for the slot of the
// same name without the ending, which then runs once per row.
class TestFlattenEngine final : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every test function and again before every data row.
    void init();
    void runDeliversOnceOnTheMainThreadLater();
    void foldersAreTakenApart_data();
    void foldersAreTakenApart();
    void clashWithExistingFile_data();
    void clashWithExistingFile();
    void sameNameTwiceInOneRun_data();
    void sameNameTwiceInOneRun();
    void duplicateName_data();
    void duplicateName();
    void duplicatesFolderCountsUp();
    void missingSource_data();
    void missingSource();
    void fileAlreadyInDestination_data();
    void fileAlreadyInDestination();
    void destinationInsideFlattenedFolder();
    void destinationFolder();
    void fileAppearingAtTargetIsNeverOverwritten_data();
    void fileAppearingAtTargetIsNeverOverwritten();
    void onlyWhollyMovedShelfFilesAreHandedBack();
    void sourceFollowsBookmark();
    void onlyRegularFilesAreCopied_data();
    void onlyRegularFilesAreCopied();
    void stopEndsARunBeforeItsNextFile();

private:
    // Without an argument src and dest give the folder itself, with a trailing slash. Neither
    // folder exists after init(): writeFile makes it on first use, and otherwise the engine has to
    // create the destination.
    QString src(const QString& rel = {}) const { return m_dir->filePath("src/" + rel); }
    QString dest(const QString& rel = {}) const { return m_dir->filePath("dest/" + rel); }
    QUrl destURL() const { return QUrl::fromLocalFile(dest()); }

    // Replacing the pointer in init() deletes the previous row's folder with all its contents, so
    // no row sees files of another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFlattenEngine::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The completion must come exactly once, on the main thread, and not before run has returned. A
// caller can then finish its own setup after the call without being interrupted by the result.
void TestFlattenEngine::runDeliversOnceOnTheMainThreadLater() {
    writeFile(src("a.txt"), "a");
    // A hidden folder put on the shelf with nothing but a hidden file in it adds neither a count
    // nor an error, hence 1 copied file below.
    writeFile(src(".only-hidden/.x"), "x");
    int calls = 0;
    FlattenResult delivered;
    QThread* deliveredOn = nullptr;
    FlattenEngine::run({shelfFile(src("a.txt")), shelfFile(src(".only-hidden"))}, destURL(),
                       FlattenDuplicateMode::keepForReview, FlattenOperation::copy,
                       [&](const FlattenResult& r) {
                           ++calls;
                           delivered = r;
                           deliveredOn = QThread::currentThread();
                       });
    // Nothing may have arrived yet, as the event loop has not run since the call. QTRY_COMPARE
    // then runs it until the completion comes.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(deliveredOn, QCoreApplication::instance()->thread());
    QCOMPARE(delivered.filesCopied, 1);
    QVERIFY(delivered.errors.isEmpty());

    // An empty shelf keeps the same contract: the completion is still delivered later and not from
    // inside the call, with all counts at 0.
    calls = 0;
    FlattenEngine::run({}, destURL(), FlattenDuplicateMode::overwriteNewest, FlattenOperation::move,
                       [&](const FlattenResult& r) {
                           ++calls;
                           delivered = r;
                       });
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(delivered.filesCopied + delivered.filesMoved + delivered.duplicatesMoved, 0);
    QVERIFY(delivered.errors.isEmpty());
    QVERIFY(delivered.movedFileIDs.isEmpty());
    // One more pass through the event loop would bring out a second completion still waiting in
    // the queue.
    QTest::qWait(0);
    QCOMPARE(calls, 1);
}

void TestFlattenEngine::foldersAreTakenApart_data() {
    QTest::addColumn<FlattenOperation>("operation");
    QTest::newRow("copy") << FlattenOperation::copy;
    QTest::newRow("move") << FlattenOperation::move;
}

// Files at any depth land side by side with their dates; hidden entries, whatever is below a hidden
// folder and links to folders stay out; links to files are placed as links.
void TestFlattenEngine::foldersAreTakenApart() {
    QFETCH(FlattenOperation, operation);
    // The odd nanoseconds prove that the date is carried over in full; a copy that kept whole
    // seconds would fail the check of tv_nsec below.
    writeFile(src("folder/a.txt"), "a", kOld, 123456789);
    writeFile(src("folder/sub/b.txt"), "b", kMid);
    writeFile(src("folder/sub/deeper/c.txt"), "c", kNew);
    writeFile(src("folder/.hidden"), "h");
    writeFile(src("folder/.hiddendir/d.txt"), "d");
    writeFile(src("folder/sub/.x"), "x");
    writeFile(src("elsewhere/inner/linked.txt"), "l");
    // The target of both links lies outside the flattened folder. If the engine followed the
    // folder link, linked.txt would turn up in the destination.
    QVERIFY(QFile::link(src("elsewhere/inner"), src("folder/dirlink")));
    QVERIFY(QFile::link(src("elsewhere/inner/linked.txt"), src("folder/filelink")));
    writeFile(src("e.txt"), "e", kOld);
    // An empty folder is no file to place, so it must leave no trace in the destination and cause
    // no error.
    QVERIFY(QDir().mkpath(src("folder/empty")));

    const QList<ShelfFile> files = {shelfFile(src("folder")), shelfFile(src("e.txt"))};
    const FlattenResult r =
        FlattenEngine::flatten(files, destURL(), FlattenDuplicateMode::keepForReview, operation);

    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(entries(dest()), QStringList({"a.txt", "b.txt", "c.txt", "e.txt", "filelink"}));
    QCOMPARE(readFile(dest("c.txt")), QByteArray("c"));
    // The placed entry is still a link and points to the same file as before.
    QCOMPARE(QFileInfo(dest("filelink")).symLinkTarget(), src("elsewhere/inner/linked.txt"));
    QCOMPARE(mtimeOf(dest("a.txt")).tv_sec, kOld);
    QCOMPARE(mtimeOf(dest("a.txt")).tv_nsec, 123456789);
    QCOMPARE(mtimeOf(dest("c.txt")).tv_sec, kNew);
    QCOMPARE(r.duplicatesMoved, 0);

    const bool move = operation == FlattenOperation::move;
    // The five are a.txt, b.txt, c.txt, e.txt and the link. The count goes to one of the two
    // fields, depending on the operation.
    QCOMPARE(r.filesCopied, move ? 0 : 5);
    QCOMPARE(r.filesMoved, move ? 5 : 0);
    QCOMPARE(QFileInfo::exists(src("folder/sub/deeper/c.txt")), !move);
    QCOMPARE(QFileInfo::exists(src("e.txt")), !move);
    // Skipped entries stay where they are even in a move, and moving a link does not touch the
    // file it points to.
    QVERIFY(QFileInfo::exists(src("folder/.hiddendir/d.txt")));
    QVERIFY(QFileInfo::exists(src("elsewhere/inner/linked.txt")));
    // The folder counts as wholly moved although hidden entries and the folder link remain in it:
    // what matters is that all the files gathered from it have left.
    QCOMPARE(r.movedFileIDs, move ? QList<QUuid>({files[0].id, files[1].id}) : QList<QUuid>());
}

// The existing file is dated kMid in all rows, so incomingTime alone makes the incoming file
// older, equal or newer. The column placed is 1 when the incoming file ended up somewhere in the
// destination, be it at the target or in "_Duplicates".
void TestFlattenEngine::clashWithExistingFile_data() {
    QTest::addColumn<FlattenOperation>("operation");
    QTest::addColumn<FlattenDuplicateMode>("mode");
    QTest::addColumn<qint64>("incomingTime");
    QTest::addColumn<QByteArray>("expectedAtTarget");
    QTest::addColumn<QByteArray>("expectedSetAside");
    QTest::addColumn<int>("placed");

    for (const auto op : {FlattenOperation::copy, FlattenOperation::move}) {
        const QByteArray name = op == FlattenOperation::copy ? "copy, " : "move, ";
        QTest::newRow(name + "newest, incoming newer") << op << FlattenDuplicateMode::overwriteNewest << kNew
                                                       << QByteArray("incoming") << QByteArray() << 1;
        // With equal dates the existing file stays: the incoming one must be strictly newer to
        // replace it. Running the same copy twice therefore changes nothing the second time.
        QTest::newRow(name + "newest, same date") << op << FlattenDuplicateMode::overwriteNewest << kMid
                                                  << QByteArray("existing") << QByteArray() << 0;
        QTest::newRow(name + "newest, incoming older") << op << FlattenDuplicateMode::overwriteNewest << kOld
                                                       << QByteArray("existing") << QByteArray() << 0;
        // Under keepForReview the date plays no part. The incoming file goes to "_Duplicates"
        // whether it is newer or older, and the existing one keeps its place.
        QTest::newRow(name + "review, incoming newer")
            << op << FlattenDuplicateMode::keepForReview << kNew << QByteArray("existing")
            << QByteArray("incoming") << 1;
        QTest::newRow(name + "review, incoming older")
            << op << FlattenDuplicateMode::keepForReview << kOld << QByteArray("existing")
            << QByteArray("incoming") << 1;
    }
}

void TestFlattenEngine::clashWithExistingFile() {
    QFETCH(FlattenOperation, operation);
    QFETCH(FlattenDuplicateMode, mode);
    QFETCH(qint64, incomingTime);
    QFETCH(QByteArray, expectedAtTarget);
    QFETCH(QByteArray, expectedSetAside);
    QFETCH(int, placed);

    writeFile(src("report.pdf"), "incoming", incomingTime);
    writeFile(dest("report.pdf"), "existing", kMid);
    const FlattenResult r =
        FlattenEngine::flatten({shelfFile(src("report.pdf"))}, destURL(), mode, operation);

    QVERIFY(r.errors.isEmpty());
    const bool move = operation == FlattenOperation::move;
    QCOMPARE(r.filesMoved, move ? placed : 0);
    QCOMPARE(r.filesCopied, move ? 0 : placed);
    // A file set aside is counted twice, once as copied or moved and once as a duplicate. For the
    // review rows that means placed 1 and duplicatesMoved 1.
    QCOMPARE(r.duplicatesMoved, expectedSetAside.isEmpty() ? 0 : 1);
    QCOMPARE(readFile(dest("report.pdf")), expectedAtTarget);
    if (expectedSetAside.isEmpty()) {
        // The folder for duplicates is made on demand, so a run that sets nothing aside must not
        // leave an empty one behind.
        QVERIFY(!QFileInfo::exists(dest("_Duplicates")));
    } else {
        QCOMPARE(entries(dest("_Duplicates")), QStringList({"report.pdf"}));
        QCOMPARE(readFile(dest("_Duplicates/report.pdf")), expectedSetAside);
    }
    // The date has to survive both ways of placing, replacing the existing file and setting the
    // incoming one aside.
    if (placed)
        QCOMPARE(
            mtimeOf(expectedSetAside.isEmpty() ? dest("report.pdf") : dest("_Duplicates/report.pdf")).tv_sec,
            incomingTime);
    // A copy leaves the incoming file alone; a move takes it only when it was placed.
    QCOMPARE(QFileInfo::exists(src("report.pdf")), !(move && placed));
    // No entry with this marker in its name may remain at the top of the destination. entries()
    // lists hidden names too, so a leftover starting with a dot would be found.
    QCOMPARE(entries(dest()).filter(".brimvale-"), QStringList());
}

void TestFlattenEngine::sameNameTwiceInOneRun_data() {
    QTest::addColumn<FlattenDuplicateMode>("mode");
    QTest::addColumn<qint64>("secondTime");
    QTest::addColumn<QByteArray>("expectedAtTarget");
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("setAside");

    // The column copied counts placements, not files left at the end. When the second file is
    // newer both were placed, first "first" and then "second" over it, so the count is 2 with one
    // file remaining; when it is older it is skipped and the count is 1.
    QTest::newRow("review") << FlattenDuplicateMode::keepForReview << kOld << QByteArray("first") << 2 << 1;
    QTest::newRow("newest, second newer")
        << FlattenDuplicateMode::overwriteNewest << kNew << QByteArray("second") << 2 << 0;
    QTest::newRow("newest, second older")
        << FlattenDuplicateMode::overwriteNewest << kOld << QByteArray("first") << 1 << 0;
}

// The second file meets the one the run placed a moment before.
void TestFlattenEngine::sameNameTwiceInOneRun() {
    QFETCH(FlattenDuplicateMode, mode);
    QFETCH(qint64, secondTime);
    QFETCH(QByteArray, expectedAtTarget);
    QFETCH(int, copied);
    QFETCH(int, setAside);

    // The first file is dated kMid and comes first in the shelf list, so secondTime decides the
    // clash in the rows for overwriteNewest.
    writeFile(src("one/notes.txt"), "first", kMid);
    writeFile(src("two/notes.txt"), "second", secondTime);
    const FlattenResult r = FlattenEngine::flatten({shelfFile(src("one")), shelfFile(src("two"))}, destURL(),
                                                   mode, FlattenOperation::copy);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(r.filesCopied, copied);
    QCOMPARE(r.duplicatesMoved, setAside);
    QCOMPARE(readFile(dest("notes.txt")), expectedAtTarget);
    if (setAside)
        QCOMPARE(readFile(dest("_Duplicates/notes.txt")), QByteArray("second"));
    QCOMPARE(readFile(src("two/notes.txt")), QByteArray("second"));
}

// The number goes before the last extension and starts at 1. A name that is free is returned
// unchanged.
void TestFlattenEngine::duplicateName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << "report.pdf" << QStringList() << "report.pdf";
    QTest::newRow("taken once") << "report.pdf" << QStringList({"report.pdf"}) << "report (1).pdf";
    QTest::newRow("taken twice") << "report.pdf" << QStringList({"report.pdf", "report (1).pdf"})
                                 << "report (2).pdf";
    // The search takes the lowest free number and does not continue after the highest: with (2)
    // taken and (1) free, the answer is (1).
    QTest::newRow("gap is used") << "report.pdf" << QStringList({"report.pdf", "report (2).pdf"})
                                 << "report (1).pdf";
    // Just the part after the last dot counts as the extension, so the number lands between .tar
    // and .gz.
    QTest::newRow("double extension")
        << "archive.tar.gz" << QStringList({"archive.tar.gz"}) << "archive.tar (1).gz";
    QTest::newRow("no extension") << "README" << QStringList({"README"}) << "README (1)";
    // A dot at the very start or the very end does not begin an extension. The whole name is kept
    // and the number is put after it.
    QTest::newRow("leading dot") << ".bashrc" << QStringList({".bashrc"}) << ".bashrc (1)";
    QTest::newRow("trailing dot") << "a." << QStringList({"a."}) << "a. (1)";
    // A link whose target is missing still occupies its name. A check that follows links would
    // call the name free, so the engine has to look at the entry itself.
    QTest::newRow("dangling link counts as taken") << "link" << QStringList({"link"}) << "link (1)";
}

void TestFlattenEngine::duplicateName() {
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    const QString folder = dest("_Duplicates");
    QVERIFY(QDir().mkpath(folder));
    for (const QString& t : taken) {
        // The name link is special in the table: it is made as a link to a file that does not
        // exist, while the other names become ordinary files.
        if (t == "link")
            QVERIFY(QFile::link(folder + "/nothing-here", folder + "/link"));
        else
            writeFile(folder + "/" + t, "x");
    }
    // The result is the full path inside the folder, not the bare name.
    QCOMPARE(FlattenEngine::duplicateName(name, folder), folder + "/" + expected);
}

// The numbering also holds through a whole run: report.pdf and report (1).pdf are taken in
// "_Duplicates", so the incoming file becomes report (2).pdf. Duplicates from earlier runs keep
// their contents.
void TestFlattenEngine::duplicatesFolderCountsUp() {
    writeFile(dest("report.pdf"), "existing");
    writeFile(dest("_Duplicates/report.pdf"), "older duplicate");
    writeFile(dest("_Duplicates/report (1).pdf"), "another");
    writeFile(src("report.pdf"), "incoming");
    const FlattenResult r =
        FlattenEngine::flatten({shelfFile(src("report.pdf"))}, destURL(), FlattenDuplicateMode::keepForReview,
                               FlattenOperation::move);
    QCOMPARE(r.filesMoved, 1);
    QCOMPARE(r.duplicatesMoved, 1);
    QCOMPARE(readFile(dest("_Duplicates/report (2).pdf")), QByteArray("incoming"));
    QCOMPARE(readFile(dest("_Duplicates/report.pdf")), QByteArray("older duplicate"));
}

void TestFlattenEngine::missingSource_data() {
    QTest::addColumn<FlattenOperation>("operation");
    QTest::addColumn<FlattenDuplicateMode>("mode");
    QTest::addColumn<bool>("clash");
    QTest::addColumn<QString>("expectedError");

    // The reason is the plain "no such file" error. The words before it differ between placing a
    // file and setting a duplicate aside, so the error line tells which step failed.
    const QString gone = describe(ENOENT);
    for (const auto op : {FlattenOperation::copy, FlattenOperation::move}) {
        const QByteArray name = op == FlattenOperation::copy ? "copy, " : "move, ";
        QTest::newRow(name + "free target")
            << op << FlattenDuplicateMode::keepForReview << false << "Could not process ghost.txt: " + gone;
        // The missing file loses against any existing one and is skipped before it is opened, so
        // no error line is expected.
        QTest::newRow(name + "clash, newest")
            << op << FlattenDuplicateMode::overwriteNewest << true << QString();
        QTest::newRow(name + "clash, review") << op << FlattenDuplicateMode::keepForReview << true
                                              << "Could not move duplicate ghost.txt: " + gone;
    }
}

// A shelf file whose file has gone: a failure line where it would be placed, silence where its date
// (the distant past) loses.
void TestFlattenEngine::missingSource() {
    QFETCH(FlattenOperation, operation);
    QFETCH(FlattenDuplicateMode, mode);
    QFETCH(bool, clash);
    QFETCH(QString, expectedError);

    // The existing file gets the oldest date used here, which shows that even kOld wins against a
    // file that is gone.
    if (clash)
        writeFile(dest("ghost.txt"), "existing", kOld);
    // The second shelf file shows that a failure does not end the run: real.txt is placed in each
    // row, and it alone makes up the count of 1.
    writeFile(src("real.txt"), "real");
    const FlattenResult r = FlattenEngine::flatten({shelfFile(src("ghost.txt")), shelfFile(src("real.txt"))},
                                                   destURL(), mode, operation);
    QCOMPARE(r.errors, expectedError.isEmpty() ? QStringList() : QStringList({expectedError}));
    QCOMPARE(r.filesCopied + r.filesMoved, 1);
    QCOMPARE(readFile(dest("real.txt")), QByteArray("real"));
    if (clash)
        QCOMPARE(readFile(dest("ghost.txt")), QByteArray("existing"));
}

// A shelf file that already lies in the destination clashes with itself. Review treats it like any
// other clash, while overwriteNewest sees equal dates and leaves it alone.
void TestFlattenEngine::fileAlreadyInDestination_data() {
    QTest::addColumn<FlattenOperation>("operation");
    QTest::addColumn<FlattenDuplicateMode>("mode");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("copy, review") << FlattenOperation::copy << FlattenDuplicateMode::keepForReview << true;
    QTest::newRow("move, review") << FlattenOperation::move << FlattenDuplicateMode::keepForReview << true;
    QTest::newRow("copy, newest") << FlattenOperation::copy << FlattenDuplicateMode::overwriteNewest << false;
    QTest::newRow("move, newest") << FlattenOperation::move << FlattenDuplicateMode::overwriteNewest << false;
}

void TestFlattenEngine::fileAlreadyInDestination() {
    QFETCH(FlattenOperation, operation);
    QFETCH(FlattenDuplicateMode, mode);
    QFETCH(bool, setAside);
    writeFile(dest("here.txt"), "here");
    const FlattenResult r = FlattenEngine::flatten({shelfFile(dest("here.txt"))}, destURL(), mode, operation);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(r.duplicatesMoved, setAside ? 1 : 0);
    QCOMPARE(readFile(dest("_Duplicates/here.txt")), setAside ? QByteArray("here") : QByteArray("<missing>"));
    // A move under review carries the file from its place into "_Duplicates", so here.txt
    // disappears from the top level. A copy leaves it in both places.
    const bool moved = setAside && operation == FlattenOperation::move;
    QCOMPARE(readFile(dest("here.txt")), moved ? QByteArray("<missing>") : QByteArray("here"));
}

// What the run writes into a folder it flattens is not gathered again.
void TestFlattenEngine::destinationInsideFlattenedFolder() {
    writeFile(src("a.txt"), "a");
    writeFile(src("sub/b.txt"), "b");
    // The destination src/out lies below the shelf folder and does not exist yet. If it were
    // gathered too, the a.txt just written there would clash with itself, and the counts would no
    // longer be 2 and 0.
    const FlattenResult r =
        FlattenEngine::flatten({shelfFile(src())}, QUrl::fromLocalFile(src("out")),
                               FlattenDuplicateMode::keepForReview, FlattenOperation::copy);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(r.filesCopied, 2);
    QCOMPARE(r.duplicatesMoved, 0);
    QCOMPARE(entries(src("out")), QStringList({"a.txt", "b.txt"}));
}

void TestFlattenEngine::destinationFolder() {
    writeFile(src("a.txt"), "a");
    // None of the three folder levels exists, so the engine has to create the whole path before it
    // places the first file.
    const QUrl deep = QUrl::fromLocalFile(m_dir->filePath("gone/again/dest"));
    const FlattenResult created = FlattenEngine::flatten(
        {shelfFile(src("a.txt"))}, deep, FlattenDuplicateMode::keepForReview, FlattenOperation::move);
    QVERIFY(created.errors.isEmpty());
    QCOMPARE(readFile(m_dir->filePath("gone/again/dest/a.txt")), QByteArray("a"));

    writeFile(src("b.txt"), "b");
    // A regular file stands where a parent folder would be needed, so the destination cannot be
    // created and the system answers ENOTDIR.
    writeFile(m_dir->filePath("plainfile"), "x");
    const FlattenResult failed = FlattenEngine::flatten(
        {shelfFile(src("b.txt"))}, QUrl::fromLocalFile(m_dir->filePath("plainfile/dest")),
        FlattenDuplicateMode::keepForReview, FlattenOperation::move);
    // A destination that cannot be made ends the run with this one line and not with one per file.
    // The source must still be in place, even though a move was asked for.
    QCOMPARE(failed.errors, QStringList({"Could not create destination folder: " + describe(ENOTDIR)}));
    QCOMPARE(failed.filesMoved + failed.filesCopied + failed.duplicatesMoved, 0);
    QVERIFY(failed.movedFileIDs.isEmpty());
    QCOMPARE(readFile(src("b.txt")), QByteArray("b"));
}

void TestFlattenEngine::fileAppearingAtTargetIsNeverOverwritten_data() {
    foldersAreTakenApart_data();
}

// Another program puts a file at the target after the check: it is treated as the clash it now is,
// under either policy, and is never overwritten.
void TestFlattenEngine::fileAppearingAtTargetIsNeverOverwritten() {
    QFETCH(FlattenOperation, operation);
    writeFile(src("one/x.txt"), "incoming one", kOld);
    writeFile(src("two/y.txt"), "incoming two", kNew);
    // The engine hands over each path just before it places a file there, and this puts a rival
    // file in the gap. A path that is already taken is left as it is. Names with "(1)" are let
    // through, since otherwise each new number would be taken in turn and the search for a free
    // one would not end.
    const auto race = [](const QString& target) {
        if (!QFileInfo::exists(target) && !target.contains("(1)"))
            writeFile(target, "racer", kMid);
    };

    // The race is met twice here. x.txt is taken, so the file becomes a duplicate;
    // "_Duplicates/x.txt" is then taken as well, so it goes on to x (1).txt, which the callback
    // leaves free.
    const FlattenResult review = FlattenEngine::flatten({shelfFile(src("one/x.txt"))}, destURL(),
                                                        FlattenDuplicateMode::keepForReview, operation, race);
    QVERIFY(review.errors.isEmpty());
    QCOMPARE(readFile(dest("x.txt")), QByteArray("racer"));
    // The first free name in "_Duplicates" was taken in between as well.
    QCOMPARE(readFile(dest("_Duplicates/x.txt")), QByteArray("racer"));
    QCOMPARE(readFile(dest("_Duplicates/x (1).txt")), QByteArray("incoming one"));
    QCOMPARE(review.duplicatesMoved, 1);

    // Under overwriteNewest the racing file is older than the incoming one, so the incoming one wins.
    const FlattenResult newest = FlattenEngine::flatten(
        {shelfFile(src("two/y.txt"))}, destURL(), FlattenDuplicateMode::overwriteNewest, operation, race);
    QVERIFY(newest.errors.isEmpty());
    QCOMPARE(readFile(dest("y.txt")), QByteArray("incoming two"));
    // The racing file is dated kMid and the incoming one kNew, so the replacement counts as one
    // ordinary placement.
    QCOMPARE(newest.filesCopied + newest.filesMoved, 1);
}

// A move hands back only the shelf files all of whose files left their place.
void TestFlattenEngine::onlyWhollyMovedShelfFilesAreHandedBack() {
    writeFile(src("single.txt"), "s");
    // The folder is split by the clash rule: new.txt is free to move, while old.txt is older than
    // the file in the destination and stays behind. That is enough to keep the folder on the
    // shelf.
    writeFile(src("folder/new.txt"), "n", kNew);
    writeFile(src("folder/old.txt"), "o", kOld);
    writeFile(dest("old.txt"), "existing", kMid);
    QVERIFY(QDir().mkpath(src("empty")));
    const QList<ShelfFile> files = {shelfFile(src("single.txt")), shelfFile(src("folder")),
                                    shelfFile(src("gone.txt")), shelfFile(src("empty"))};

    const FlattenResult r = FlattenEngine::flatten(files, destURL(), FlattenDuplicateMode::overwriteNewest,
                                                   FlattenOperation::move);
    // The two moved files are single.txt and new.txt. The one error belongs to gone.txt, and the
    // empty folder adds neither a move nor an error.
    QCOMPARE(r.filesMoved, 2);
    QCOMPARE(r.errors.size(), 1);
    // The other three stay on the shelf for different reasons: the folder moved in part, gone.txt
    // failed, and the empty folder had no file to move.
    QCOMPARE(r.movedFileIDs, QList<QUuid>({files[0].id}));
    QCOMPARE(readFile(src("folder/old.txt")), QByteArray("o"));
}

void TestFlattenEngine::sourceFollowsBookmark() {
    writeFile(src("before.txt"), "content");
    // The bookmark is made before the rename, and the shelf file still carries the old path.
    // Finding the file under its new name is therefore possible through the bookmark alone.
    const auto bookmark = Bookmark::create(src("before.txt"));
    QVERIFY(bookmark);
    QVERIFY(QFile::rename(src("before.txt"), src("after.txt")));
    ShelfFile file = shelfFile(src("before.txt"));
    file.bookmarkData = bookmark;

    const FlattenResult r = FlattenEngine::flatten({file}, destURL(), FlattenDuplicateMode::keepForReview,
                                                   FlattenOperation::copy);
    QVERIFY(r.errors.isEmpty());
    // The name in the destination comes from where the bookmark leads, not from the stale path on
    // the shelf.
    QCOMPARE(entries(dest()), QStringList({"after.txt"}));
}

void TestFlattenEngine::onlyRegularFilesAreCopied_data() {
    QTest::addColumn<FlattenOperation>("operation");
    QTest::newRow("copy") << FlattenOperation::copy;
    QTest::newRow("move") << FlattenOperation::move;
}

// A pipe, a device and a file the kernel makes up as it is read are refused with a line that says so;
// nothing waits for a writer, nothing is made at the destination, the regular file beside them is placed.
void TestFlattenEngine::onlyRegularFilesAreCopied() {
    QFETCH(FlattenOperation, operation);
    writeFile(src("plain.txt"), "plain");
    // No process writes to this pipe, so opening it for reading in the ordinary way would block
    // and hang the run.
    QCOMPARE(::mkfifo(QFile::encodeName(src("pipe")).constData(), 0600), 0);
    // The status entry under /proc is reported by the system as a regular file of size 0, so a
    // test of the file type alone would let it through. The plain file comes last to show that the
    // refusals before it do not stop the run.
    const QList<ShelfFile> files{shelfFile(src("pipe")), shelfFile(QStringLiteral("/dev/null")),
                                 shelfFile(QStringLiteral("/proc/self/status")), shelfFile(src("plain.txt"))};
    const FlattenResult r =
        FlattenEngine::flatten(files, destURL(), FlattenDuplicateMode::keepForReview, operation);
    const QString why = QStringLiteral(
        "Not a regular file (a device, pipe, socket or system file); only regular files are copied");
    // Moving within one file system only renames: a pipe moved is never read.
    const bool copy = operation == FlattenOperation::copy;
    QStringList expected;
    if (copy)
        expected << QStringLiteral("Could not process pipe: ") + why;
    // These two are refused in a move as well: they lie on file systems other than the temporary
    // folder, where a move cannot be a rename and would have to copy. The lines follow the order
    // of the shelf.
    expected << QStringLiteral("Could not process null: ") + why
             << QStringLiteral("Could not process status: ") + why;
    QCOMPARE(r.errors, expected);
    const QStringList placed = copy ? QStringList{"plain.txt"} : QStringList{"pipe", "plain.txt"};
    QCOMPARE(entries(dest()), placed);
    // A move that fails must not remove its source, which matters most for a device the whole
    // system uses.
    QVERIFY(QFileInfo::exists(QStringLiteral("/dev/null")));
    QCOMPARE(QFileInfo(src("pipe")).exists(), copy);
}

// A stop ends a run between two files: what was placed stays, the rest is untouched where it was, and
// only entries that moved whole leave the shelf.
void TestFlattenEngine::stopEndsARunBeforeItsNextFile() {
    QList<ShelfFile> files;
    for (int i = 0; i < 8; ++i) {
        writeFile(src(QStringLiteral("f%1.txt").arg(i)), "x");
        files << shelfFile(src(QStringLiteral("f%1.txt").arg(i)));
    }
    // The callback is asked once before each file. It answers no three times and yes at the
    // fourth, so f0 to f2 are moved, and 8 - 3 = 5 files remain in the source.
    int asked = 0;
    const FlattenResult r =
        FlattenEngine::flatten(files, destURL(), FlattenDuplicateMode::keepForReview, FlattenOperation::move,
                               {}, [&asked] { return ++asked > 3; });
    QCOMPARE(r.filesMoved, 3);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(r.movedFileIDs, (QList<QUuid>{files[0].id, files[1].id, files[2].id}));
    QCOMPARE(entries(dest()), (QStringList{"f0.txt", "f1.txt", "f2.txt"}));
    QCOMPARE(entries(src()).size(), 5);

    // Quitting stops what runs on the pool; the completion still comes, and a later run is not affected.
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i)
        writeFile(src(QStringLiteral("many/g%1.txt").arg(i)), "x");
    std::optional<FlattenResult> delivered;
    FlattenEngine::run({shelfFile(src("many"))}, destURL(), FlattenDuplicateMode::keepForReview,
                       FlattenOperation::move, [&](const FlattenResult& result) { delivered = result; });
    FlattenEngine::stopRunning();
    QTRY_VERIFY(delivered);
    QVERIFY2(delivered->filesMoved < count, qPrintable(QString::number(delivered->filesMoved)));
    // Each file is in one place or the other: what was not counted as moved must still be in the
    // source folder.
    QCOMPARE(entries(src("many")).size(), count - delivered->filesMoved);
    // The folder is one shelf entry, and part of it is still in place, so its id is not handed
    // back.
    QVERIFY(delivered->movedFileIDs.isEmpty());
    std::optional<FlattenResult> next;
    // The second run takes the rest of the same folder. It would end early if the stop request
    // outlived the run it was meant for.
    FlattenEngine::run({shelfFile(src("many"))}, destURL(), FlattenDuplicateMode::keepForReview,
                       FlattenOperation::move, [&](const FlattenResult& result) { next = result; });
    // The default wait of five seconds could be too short for thousands of files on a slow disk,
    // so this one allows a minute.
    QTRY_VERIFY_WITH_TIMEOUT(next, 60000);
    QCOMPARE(next->filesMoved, count - delivered->filesMoved);
    QCOMPARE(entries(src("many")).size(), 0);
}

// The QCoreApplication made here supplies the event loop through which run() delivers its
// completions.
QTEST_GUILESS_MAIN(TestFlattenEngine)
#include "tst_flattenengine.moc"
