/*
 * Runs the archive export flows end to end on real files below a temporary folder, with prompts,
 * settings, taskbar changes and, where a delay matters, the clock replaced by test doubles. Before
 * each test row, init() rebuilds an input folder and an output folder; a test then builds an
 * ArchiveJob, queues any save answer, starts one flow and waits for its future. Only after that
 * does it check the archives on disk, the fate of the originals, the recorded prompts and the
 * progress phase. Small data-driven tests cover the naming rules that the larger flows depend on.
 */
#include "platform/Scheduler.h"
#include "platform/TaskbarPolicy.h"
#include "shelf/ShelfProgressState.h"
#include "tools/archive/ArchiveBuilder.h"
#include "tools/archive/ArchiveExport.h"

#include "ArchiveTestTools.h"
#include "FakeUserPrompts.h"
#include "ScopedTestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace archive_test;

// Test data columns hold their values by meta type, so the enum is registered for addColumn and
// QFETCH to carry it.
Q_DECLARE_METATYPE(ArchiveFormat)

namespace {

// Missing parent folders are made first, so a path such as "Photos/one.png" also creates the
// folder that a test archives. WriteOnly truncates, so an existing file is replaced, and the bytes
// are flushed when the QFile leaves scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the order of the names, which matters because tests compare the archived list with the
// job's inputs element by element. Nothing checks that a file exists, so a test can ask for a
// missing input on purpose.
QList<QUrl> urls(const QString& folder, const QStringList& names) {
    QList<QUrl> result;
    for (const QString& name : names)
        result.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + name));
    return result;
}

// Reduces each listed path to its last part and sorts the result, so comparisons depend neither on
// the tool's listing order nor on folder prefixes: "Photos/one.png" becomes "one.png". The sort is
// case-sensitive, which puts "Photos" before "a.txt" in the expected lists.
QStringList baseNames(const QStringList& names) {
    QStringList result;
    for (const QString& name : names)
        result.append(name.section(QLatin1Char('/'), -1));
    result.sort();
    return result;
}

// Hidden entries are included so that a leftover dot file in the destination makes the comparison
// fail. Expected lists must follow the name order used here: capitals come before small letters,
// and "a 2.zip" before "a.zip" because a space sorts before a dot.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The two callers of the per-file flows: the options window and a favourite button.
void addCallers() {
    QTest::addColumn<bool>("favourite");
    QTest::newRow("options window") << false;
    QTest::newRow("favourite") << true;
}

// Polls while the event loop keeps running, so work posted to this thread during an export can
// still be delivered. A blocking wait on the future would stop that delivery. The limit is 30
// seconds.
void waitFor(QFuture<void> future) {
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 30000);
}

} // namespace

class TestArchiveExport final : public QObject {
    Q_OBJECT

private:
    // Declared before the settings object, so it is destroyed after it: the folder that holds the
    // settings file outlives its user.
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    // Filled by the applier set in initTestCase() and emptied before each row, so it holds one
    // row's show and hide requests in the order they came.
    QList<bool> m_taskbarCalls;
    // Both paths are set anew by init() for each row; a value kept from an earlier row would point
    // to another folder.
    QString m_inputs;
    QString m_out;

    // With a state, the job is already shown as running when it is handed to a flow, as the flows
    // under test expect to take over a started phase. With a null state no progress is shown at
    // all, and several tests use that to prove that the flows work without one. The cancel handler
    // copies the token pointer, so it stays valid after the local job is returned.
    ArchiveJob job(const QStringList& names, ArchiveFormat format, ShelfProgressState* state) {
        ArchiveJob j;
        j.inputs = urls(m_inputs, names);
        j.format = format;
        j.progressState = state;
        if (state)
            state->start(ArchiveExport::progressLabel(), [token = j.token] { token->cancel(); });
        return j;
    }

private Q_SLOTS:
    // Runs once before all tests. The settings go to a file in the temporary folder, and taskbar
    // requests are recorded instead of applied.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("defaults.json")));
        TaskbarPolicy::setApplier([this](bool show) { m_taskbarCalls.append(show); });
    }
    // The applier captures this object, so it is cleared before the object goes away.
    void cleanupTestCase() { TaskbarPolicy::setApplier({}); }

    // Runs before every data row, not just every function, so no row sees files or taskbar calls
    // left by another.
    void init() {
        m_taskbarCalls.clear();
        // The function name and row tag form a folder of their own, with spaces replaced:
        // savePanel with "7z with password" gives "savePanel7z_with_password". A test without rows
        // has an empty tag and uses the function name alone.
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QDir(root).removeRecursively();
        m_inputs = root + QStringLiteral("/in");
        m_out = root + QStringLiteral("/out");
        QDir().mkpath(m_inputs);
        QDir().mkpath(m_out);
        // The names are chosen to collide or mislead: a.txt and a.pdf share a base name,
        // report.final.pdf has a dot inside its base name, and Shelf.txt matches the usual archive
        // name.
        for (const QString name : {"a.txt", "a.pdf", "report.final.pdf", "Shelf.txt"})
            writeFile(m_inputs + QLatin1Char('/') + name, name.toUtf8() + " content\n");
        // Gives the tests a folder as input. Archived, it adds two entries to a listing, "Photos"
        // and "one.png".
        writeFile(m_inputs + QStringLiteral("/Photos/one.png"), "png");
    }

    // Each forbidden character becomes exactly one dash and runs are not merged, so "a//b" gives
    // "a--b" and the nine characters in the third row give nine dashes. An empty name stays empty,
    // and the en dash in the last row is left alone.
    void names_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("safe");
        QTest::newRow("slash and colon") << "a/b:c"
                                         << "a-b-c";
        QTest::newRow("two in a row") << "a//b"
                                      << "a--b";
        QTest::newRow("all nine") << "/:*?\"<>|\\"
                                  << "---------";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("untouched") << "Shelf – 2"
                                   << "Shelf – 2";
    }
    void names() {
        QFETCH(QString, input);
        QFETCH(QString, safe);
        QCOMPARE(ArchiveExport::safeName(input), safe);
    }

    // Only the last extension is dropped, so "report.final.pdf" keeps "report.final" before the
    // new ending. The temporary name also carries the shelf name after an underscore. A folder has
    // no extension to lose and simply gains ".tar.gz".
    void perFileNames() {
        const QUrl report = QUrl::fromLocalFile(QStringLiteral("/x/report.final.pdf"));
        QCOMPARE(ArchiveExport::perFileOutputName(report, ArchiveFormat::zip),
                 QStringLiteral("report.final.zip"));
        QCOMPARE(ArchiveExport::perFileTemporaryName(report, QStringLiteral("Shelf"), ArchiveFormat::zip),
                 QStringLiteral("report.final_Shelf.zip"));
        const QUrl photos = QUrl::fromLocalFile(QStringLiteral("/x/Photos"));
        QCOMPARE(ArchiveExport::perFileOutputName(photos, ArchiveFormat::tarGz),
                 QStringLiteral("Photos.tar.gz"));
        // Two jobs of the same name never share a temporary file.
        QVERIFY(ArchiveExport::temporaryArchiveURL(QStringLiteral("a"), ArchiveFormat::zip) !=
                ArchiveExport::temporaryArchiveURL(QStringLiteral("a"), ArchiveFormat::zip));
    }

    // A free name is returned unchanged. Otherwise a number, starting at 2, goes in front of the
    // last extension and rises until the name is free: with "Shelf.zip" and "Shelf 2.zip" present
    // the answer is "Shelf 3.zip".
    void uniqueArchiveURL_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "Shelf.zip"
                              << "Shelf.zip";
        QTest::newRow("taken") << QStringList{"Shelf.zip"} << "Shelf.zip"
                               << "Shelf 2.zip";
        QTest::newRow("two taken") << QStringList{"Shelf.zip", "Shelf 2.zip"} << "Shelf.zip"
                                   << "Shelf 3.zip";
        // The number splits the double extension, giving "Shelf.tar 2.gz" rather than "Shelf
        // 2.tar.gz". The tar.gz row of perFile_data() expects the same form, so both change
        // together.
        QTest::newRow("last extension only") << QStringList{"Shelf.tar.gz"} << "Shelf.tar.gz"
                                             << "Shelf.tar 2.gz";
        QTest::newRow("no extension") << QStringList{"Shelf"} << "Shelf"
                                      << "Shelf 2";
    }
    void uniqueArchiveURL() {
        QFETCH(QStringList, present);
        QFETCH(QString, wanted);
        QFETCH(QString, expected);
        for (const QString& name : present)
            writeFile(m_out + QLatin1Char('/') + name, "old");
        const QUrl result =
            ArchiveExport::uniqueArchiveURL(QUrl::fromLocalFile(m_out + QLatin1Char('/') + wanted));
        QCOMPARE(result.toLocalFile(), m_out + QLatin1Char('/') + expected);
    }

    // The tar.gz row expects the panel filter to name only the last extension, "*.gz", although
    // the file itself ends in ".tar.gz".
    void savePanel_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("zip") << ArchiveFormat::zip << "" << false << QStringList{"*.zip"};
        QTest::newRow("tar.gz over an existing file")
            << ArchiveFormat::tarGz << "" << true << QStringList{"*.gz"};
        QTest::newRow("7z with password")
            << ArchiveFormat::sevenZip << "s3cret pw" << false << QStringList{"*.7z"};
    }
    // Follows one successful save from build to cleanup. The order under test is build, panel,
    // move into place, then removal of the originals, so that a cancelled or failed save can never
    // cost the user a file.
    void savePanel() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, password);
        QFETCH(bool, existing);
        QFETCH(QStringList, patterns);
        FakeUserPrompts prompts;
        ShelfProgressState state;
        const QStringList names{"a.txt", "report.final.pdf", "Photos"};
        ArchiveJob j = job(names, format, &state);
        j.usePassword = !password.isEmpty();
        j.password = password;
        j.removeOriginals = true;
        const QString destination =
            m_out + QStringLiteral("/chosen.") + ArchiveExport::archiveExtension(format);
        // The fake panel returns this path as the confirmed choice, so an old file there is to be
        // replaced, not numbered as in the folder flows.
        if (existing)
            writeFile(destination, "old archive");
        // Answers are queued before the flow starts. With none queued the panel counts as
        // cancelled, which savePanelCancelled() relies on.
        prompts.saveAnswers << destination;
        bool stillInPlaceDuringPanel = false;
        // Runs in the middle of the flow, while the panel is open, and is the one place where the
        // state between build and save can be seen. The phase is already done then, since the
        // build ends before the user is asked for a place.
        prompts.whileSavePanelShown = [&] {
            // Nothing is trashed before the archive is in place.
            stillInPlaceDuringPanel = QFileInfo::exists(m_inputs + QStringLiteral("/a.txt"));
            QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::done);
        };
        const QUrl temporary = ArchiveExport::temporaryArchiveURL(QStringLiteral("Shelf"), format);
        QList<QUrl> completed;
        // Kept apart from the list, so that a callback that never ran is told from one that ran
        // with an empty list.
        bool completeCalled = false;
        waitFor(ArchiveExport::exportArchiveWithSavePanel(
            j, temporary, QStringLiteral("a-b"), QStringLiteral("a/b"), [&](const QList<QUrl>& archived) {
                completeCalled = true;
                completed = archived;
            }));
        QVERIFY(prompts.warnings.isEmpty());
        QCOMPARE(prompts.savePanels.size(), 1);
        // The panel gets the file-safe name while its message shows the name as the user typed it,
        // slash included.
        QCOMPARE(prompts.savePanels[0].fileName, "a-b." + ArchiveExport::archiveExtension(format));
        QCOMPARE(prompts.savePanels[0].message, QStringLiteral("Save \"a/b\" archive"));
        QCOMPARE(prompts.savePanels[0].patterns, patterns);
        // The panel opens in the folder that holds the inputs.
        QCOMPARE(prompts.savePanels[0].directory, m_inputs);
        QVERIFY(stillInPlaceDuringPanel);
        QVERIFY(completeCalled);
        QCOMPARE(completed, j.inputs);
        QCOMPARE(prompts.revealed, QStringList{destination});
        // value(0) yields false on an empty list, so a taskbar request that never came fails the
        // comparison instead of reading out of range.
        QCOMPARE(m_taskbarCalls.value(0), true);
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::idle);
        QVERIFY(!QFileInfo::exists(temporary.toLocalFile()));
        for (const QUrl& input : j.inputs)
            QVERIFY2(!QFileInfo::exists(input.toLocalFile()), qPrintable(input.toLocalFile()));
        // Starts at -1 so that a listing that never sets the code cannot pass for success. For the
        // 7z row the listing gets the password too, which shows that the archive opens with it.
        int exitCode = -1;
        const QStringList listed = baseNames(listing(format, destination, password.toUtf8(), &exitCode));
        QCOMPARE(exitCode, 0);
        QCOMPARE(listed, (QStringList{"Photos", "a.txt", "one.png", "report.final.pdf"}));
    }

    // No answer is queued, so the panel is cancelled. Although the job asks for removal, the
    // original stays, the temporary archive is deleted, the callback is not run and no warning
    // appears, since cancelling is not an error.
    void savePanelCancelled() {
        FakeUserPrompts prompts;
        ShelfProgressState state;
        ArchiveJob j = job({"a.txt"}, ArchiveFormat::zip, &state);
        j.removeOriginals = true;
        const QUrl temporary =
            ArchiveExport::temporaryArchiveURL(QStringLiteral("Shelf"), ArchiveFormat::zip);
        bool completeCalled = false;
        waitFor(ArchiveExport::exportArchiveWithSavePanel(
            j, temporary, QStringLiteral("Shelf"), QStringLiteral("Shelf"),
            [&](const QList<QUrl>&) { completeCalled = true; }));
        QCOMPARE(prompts.savePanels.size(), 1);
        QVERIFY(!completeCalled);
        QVERIFY(prompts.warnings.isEmpty());
        QVERIFY(!QFileInfo::exists(temporary.toLocalFile()));
        QVERIFY(QFileInfo::exists(j.inputs[0].toLocalFile()));
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::idle);
        // The exact list matters: one request to show when the flow needs the panel and one to
        // hide when it is over, with nothing left switched on.
        QCOMPARE(m_taskbarCalls, (QList<bool>{true, false}));
    }

    // A save that cannot be made (here: a folder holds the chosen name) keeps what was there.
    void saveFailureKeepsExistingFile() {
        FakeUserPrompts prompts;
        ArchiveJob j = job({"a.txt"}, ArchiveFormat::zip, nullptr);
        j.removeOriginals = true;
        const QString taken = m_out + QStringLiteral("/Shelf.zip");
        // Writing a file below "Shelf.zip" turns that name into a non-empty folder, so a file
        // cannot be moved there. Its content is read back later to prove that the folder was not
        // cleared to make room.
        writeFile(taken + QStringLiteral("/precious.txt"), "precious");
        prompts.saveAnswers << taken;
        const QUrl temporary =
            ArchiveExport::temporaryArchiveURL(QStringLiteral("Shelf"), ArchiveFormat::zip);
        bool completeCalled = false;
        waitFor(ArchiveExport::exportArchiveWithSavePanel(
            j, temporary, QStringLiteral("Shelf"), QStringLiteral("Shelf"),
            [&](const QList<QUrl>&) { completeCalled = true; }));
        QVERIFY(!completeCalled);
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warnings[0].first, QStringLiteral("Export Failed"));
        QVERIFY2(prompts.warnings[0].second.startsWith(QStringLiteral("Could not save archive:\n")),
                 qPrintable(prompts.warnings[0].second));
        QFile kept(taken + QStringLiteral("/precious.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("precious"));
        QVERIFY(prompts.revealed.isEmpty());
        QVERIFY(!QFileInfo::exists(temporary.toLocalFile()));
        // The original survives because removal comes only after a successful save.
        QVERIFY(QFileInfo::exists(j.inputs[0].toLocalFile()));
    }

    // The chosen file is never one of the inputs, nor a file inside a chosen folder: that save is refused
    // and nothing changes. A new archive inside a chosen folder keeps that folder out of the Trash.
    void savePanelAmongTheInputs_data() {
        // Inputs and destination are relative to the input folder. In the two refused rows
        // everything is kept; in the last row a.txt goes but Docs stays, because removing Docs
        // would take the new archive with it.
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("destination"); // in the inputs folder
        QTest::addColumn<QString>("refused");     // the name in the message; empty when saved
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("over an input") << QStringList{"old.zip", "a.txt"} << "old.zip"
                                       << "old.zip" << QStringList{"old.zip", "a.txt"};
        QTest::newRow("over a file inside a chosen folder")
            << QStringList{"Docs", "a.txt"} << "Docs/notes.txt"
            << "notes.txt" << QStringList{"Docs", "a.txt"};
        QTest::newRow("into a chosen folder") << QStringList{"Docs", "a.txt"} << "Docs/Docs.zip"
                                              << "" << QStringList{"Docs"};
    }
    void savePanelAmongTheInputs() {
        QFETCH(QStringList, inputs);
        QFETCH(QString, destination);
        QFETCH(QString, refused);
        QFETCH(QStringList, kept);
        writeFile(m_inputs + QStringLiteral("/old.zip"), "old archive");
        writeFile(m_inputs + QStringLiteral("/Docs/notes.txt"), "notes");
        FakeUserPrompts prompts;
        ShelfProgressState state;
        ArchiveJob j = job(inputs, ArchiveFormat::zip, &state);
        j.removeOriginals = true;
        const QString chosen = m_inputs + QLatin1Char('/') + destination;
        // Stays empty in the row where the chosen file does not exist yet; that row never compares
        // it. For the refused rows it is the content that must still be there afterwards.
        QByteArray old;
        if (QFile file(chosen); file.open(QIODevice::ReadOnly))
            old = file.readAll();
        prompts.saveAnswers << chosen;
        const QUrl temporary =
            ArchiveExport::temporaryArchiveURL(QStringLiteral("Shelf"), ArchiveFormat::zip);
        bool completeCalled = false;
        waitFor(ArchiveExport::exportArchiveWithSavePanel(
            j, temporary, QStringLiteral("Shelf"), QStringLiteral("Shelf"),
            [&](const QList<QUrl>&) { completeCalled = true; }));
        // The temporary archive goes away in both outcomes, whether it was moved into place or
        // refused.
        QVERIFY(!QFileInfo::exists(temporary.toLocalFile()));
        // One comparison covers both directions: a name in the kept list must exist and any other
        // input must be gone.
        for (const QString& name : inputs)
            QCOMPARE(QFileInfo::exists(m_inputs + QLatin1Char('/') + name), kept.contains(name));
        if (!refused.isEmpty()) {
            QVERIFY(!completeCalled);
            QVERIFY(prompts.revealed.isEmpty());
            QCOMPARE(prompts.warnings.size(), 1);
            // The message names only the file, not its path, so "Docs/notes.txt" is reported as
            // "notes.txt".
            QCOMPARE(prompts.warnings[0].second,
                     QStringLiteral("Could not save archive:\n\u201C%1\u201D is one of "
                                    "the files in the archive.")
                         .arg(refused));
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old);
            return;
        }
        QVERIFY(completeCalled);
        QVERIFY(prompts.warnings.isEmpty());
        QCOMPARE(prompts.revealed, QStringList{chosen});
        // Docs.zip is not among its own entries, because the archive is built at the temporary
        // place and enters Docs only when finished.
        QCOMPARE(baseNames(listing(ArchiveFormat::zip, chosen)), (QStringList{"Docs", "a.txt", "notes.txt"}));
    }

    // A destination folder inside a chosen folder (or that folder itself) keeps it out of the Trash, with
    // the archives placed in it; the other originals go.
    void destinationFolderInsideAnInput_data() {
        QTest::addColumn<int>("flow"); // 0 one per file, 1 favourite one per file, 2 favourite one archive
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("archives");
        QTest::newRow("one per file into the chosen folder")
            << 0 << "Docs" << QStringList{"Docs.zip", "a.zip"};
        QTest::newRow("favourite one per file below the chosen folder")
            << 1 << "Docs/Archives" << QStringList{"Docs.zip", "a.zip"};
        QTest::newRow("favourite one archive into the chosen folder")
            << 2 << "Docs" << QStringList{"Shelf.zip"};
    }
    // Sends the same two inputs through each of the three flows. Docs must survive since the
    // destination is Docs or lies below it, while a.txt is removed as usual. The flows report
    // their end through different callback types, so both kinds set the one flag.
    void destinationFolderInsideAnInput() {
        QFETCH(int, flow);
        QFETCH(QString, folder);
        QFETCH(QStringList, archives);
        writeFile(m_inputs + QStringLiteral("/Docs/notes.txt"), "notes");
        FakeUserPrompts prompts;
        ArchiveJob j = job({"Docs", "a.txt"}, ArchiveFormat::zip, nullptr);
        j.removeOriginals = true;
        const QString destination = m_inputs + QLatin1Char('/') + folder;
        // Needed for "Docs/Archives"; "Docs" itself already exists through the file written above.
        QDir().mkpath(destination);
        const QUrl folderURL = QUrl::fromLocalFile(destination);
        bool ended = false;
        const auto completion = [&](bool, const std::optional<QString>&) { ended = true; };
        if (flow == 0)
            waitFor(ArchiveExport::exportArchivePerFile(j, QStringLiteral("Shelf"), folderURL,
                                                        [&](const QList<QUrl>&) { ended = true; }));
        else if (flow == 1)
            waitFor(ArchiveExport::archiveEachFileToFolder(j, QStringLiteral("Shelf"), folderURL, completion,
                                                           {}));
        else
            waitFor(ArchiveExport::archiveFilesToFolder(
                j, ArchiveExport::temporaryArchiveURL(QStringLiteral("Shelf"), ArchiveFormat::zip), folderURL,
                QStringLiteral("Shelf"), completion, {}));
        QVERIFY(ended);
        QVERIFY(prompts.warnings.isEmpty());
        QVERIFY(QFileInfo::exists(m_inputs + QStringLiteral("/Docs/notes.txt")));
        QVERIFY(!QFileInfo::exists(m_inputs + QStringLiteral("/a.txt")));
        // Opening each archive shows that it is complete, not merely that a file of that name
        // exists. An empty listing or a nonzero exit code fails.
        for (const QString& name : archives) {
            int exitCode = -1;
            QVERIFY(
                !listing(ArchiveFormat::zip, destination + QLatin1Char('/') + name, {}, &exitCode).isEmpty());
            QCOMPARE(exitCode, 0);
        }
    }

    // A single missing input fails the whole combined archive, unlike the per-file flow, which
    // goes on with the rest. The failure comes before any panel is shown, and the phase stays at
    // error instead of returning to idle, so the user can see what happened.
    void buildFailure() {
        FakeUserPrompts prompts;
        ShelfProgressState state;
        ArchiveJob j = job({"a.txt", "missing.txt"}, ArchiveFormat::tarGz, &state);
        bool completeCalled = false;
        waitFor(ArchiveExport::exportArchiveWithSavePanel(
            j, ArchiveExport::temporaryArchiveURL(QStringLiteral("Shelf"), ArchiveFormat::tarGz),
            QStringLiteral("Shelf"), QStringLiteral("Shelf"),
            [&](const QList<QUrl>&) { completeCalled = true; }));
        QVERIFY(!completeCalled);
        QVERIFY(prompts.savePanels.isEmpty());
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warnings[0].first, QStringLiteral("Export Failed"));
        QCOMPARE(prompts.warnings[0].second, QStringLiteral("Archive tool failed (exit 2)."));
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::error);
    }

    void perFile_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("expected");
        // Both a.txt and a.pdf want "a.zip", which is taken, so they become "a 2.zip" and "a
        // 3.zip" in input order. The expected list also holds the older file and is sorted as
        // folderEntries() sorts.
        QTest::newRow("same base names beside an older a.zip")
            << ArchiveFormat::zip << QStringList{"a.txt", "a.pdf", "report.final.pdf"} << QStringList{"a.zip"}
            << QStringList{"a 2.zip", "a 3.zip", "a.zip", "report.final.zip"};
        QTest::newRow("tar.gz beside Shelf.tar.gz")
            << ArchiveFormat::tarGz << QStringList{"Shelf.txt", "Photos"} << QStringList{"Shelf.tar.gz"}
            << QStringList{"Photos.tar.gz", "Shelf.tar 2.gz", "Shelf.tar.gz"};
        QTest::newRow("7z") << ArchiveFormat::sevenZip << QStringList{"a.txt"} << QStringList{}
                            << QStringList{"a.7z"};
    }
    // Checks naming, progress and the delayed return to idle for one archive per input. The
    // originals are not marked for removal here, so only the destination folder changes.
    void perFile() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, present);
        QFETCH(QStringList, expected);
        for (const QString& name : present)
            writeFile(m_out + QLatin1Char('/') + name, "older");
        FakeUserPrompts prompts;
        // Time moves only through advance(), so the done phase can be checked without a race
        // against its reset. It must exist before the flow schedules that reset.
        ScopedManualScheduler scheduler;
        ShelfProgressState state;
        ArchiveJob j = job(inputs, format, &state);
        QList<double> fractions;
        // Connected after job() has started the state, so the first running phase is not recorded.
        // A running phase without a percentage is stored as -1 and would break the rising order if
        // it followed a real value.
        connect(&state, &ShelfProgressState::phaseChanged, this, [&] {
            if (state.phase().isRunning())
                fractions.append(state.phase().percent().value_or(-1));
        });
        QList<QUrl> completed;
        waitFor(
            ArchiveExport::exportArchivePerFile(j, QStringLiteral("Shelf"), QUrl::fromLocalFile(m_out),
                                                [&](const QList<QUrl>& archived) { completed = archived; }));
        QCOMPARE(completed, j.inputs);
        // Each input's build ends at (i + 1) / n; the ring never goes back.
        for (qsizetype i = 1; i < fractions.size(); ++i)
            QVERIFY2(fractions[i] >= fractions[i - 1], qPrintable(QString::number(fractions[i])));
        // With three inputs the values 1/3, 2/3 and 1 must each be reported. The search compares
        // doubles exactly, so it works only while the flow computes the same division as this
        // line.
        for (qsizetype i = 1; i <= inputs.size(); ++i)
            QVERIFY(fractions.contains(double(i) / double(inputs.size())));
        QVERIFY(prompts.warnings.isEmpty());
        // The folder is revealed once, not every archive in it.
        QCOMPARE(prompts.revealed, QStringList{m_out});
        QCOMPARE(folderEntries(m_out), expected);
        for (const QString& name : present) {
            QFile older(m_out + QLatin1Char('/') + name);
            QVERIFY(older.open(QIODevice::ReadOnly));
            QCOMPARE(older.readAll(), QByteArray("older"));
        }
        for (const QString& name : expected) {
            // The older files hold plain text, not archives, so they cannot be listed; their
            // content was checked above.
            if (present.contains(name))
                continue;
            int exitCode = -1;
            QVERIFY(!listing(format, m_out + QLatin1Char('/') + name, {}, &exitCode).isEmpty());
            QCOMPARE(exitCode, 0);
        }
        // The phase stays at done until the delay has passed, then falls back to idle.
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::done);
        scheduler->advance(ArchiveExport::perFileResetDelayMs);
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::idle);
    }

    // Only what was archived leaves: the callback and the Trash get the two that made it.
    void perFilePartialFailure_data() { addCallers(); }
    // The missing input stands between two good ones, which shows that a failure does not stop the
    // inputs after it.
    void perFilePartialFailure() {
        QFETCH(bool, favourite);
        FakeUserPrompts prompts;
        ArchiveJob j = job({"a.txt", "missing.txt", "Shelf.txt"}, ArchiveFormat::zip, nullptr);
        j.removeOriginals = true;
        QList<QUrl> archived;
        // Empty until the completion runs; the inner optional is the message it passed. Whether it
        // was called and what it said can thus be checked apart.
        std::optional<std::pair<bool, std::optional<QString>>> ended;
        bool onArchived = false;
        const QString folder = m_out + QStringLiteral("/new/deeper");
        // The folder is made only for the options window. The favourite starts with two missing
        // levels and has to create them itself.
        if (!favourite)
            QDir().mkpath(folder);
        waitFor(favourite
                    ? ArchiveExport::archiveEachFileToFolder(
                          j, QStringLiteral("Shelf"), QUrl::fromLocalFile(folder),
                          [&](bool ok, const std::optional<QString>& message) { ended.emplace(ok, message); },
                          [&] { onArchived = true; })
                    : ArchiveExport::exportArchivePerFile(j, QStringLiteral("Shelf"),
                                                          QUrl::fromLocalFile(folder),
                                                          [&](const QList<QUrl>& a) { archived = a; }));
        QCOMPARE(folderEntries(folder), (QStringList{"Shelf.zip", "a.zip"}));
        QVERIFY(!QFileInfo::exists(m_inputs + QStringLiteral("/a.txt")));
        QVERIFY(!QFileInfo::exists(m_inputs + QStringLiteral("/Shelf.txt")));
        QCOMPARE(prompts.warnings.size(), 1);
        const QString text = prompts.warnings[0].second;
        QVERIFY2(text.startsWith(QStringLiteral("Some files could not be archived:\n")), qPrintable(text));
        // One line break after the heading means exactly one failed file is listed.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        if (favourite) {
            QVERIFY(ended);
            QCOMPARE(ended->first, false);
            // The favourite's completion receives the very text shown in the warning, and its
            // success callback stays silent even though two files were archived.
            QCOMPARE(ended->second, std::optional<QString>(text));
            QVERIFY(!onArchived);
        } else {
            // Inputs 0 and 2 are reported in their original order, without the missing one.
            QCOMPARE(archived, (QList<QUrl>{j.inputs[0], j.inputs[2]}));
        }
    }

    void cancelled_data() { addCallers(); }
    void cancelled() {
        QFETCH(bool, favourite);
        FakeUserPrompts prompts;
        ShelfProgressState state;
        ArchiveJob j = job({"a.txt", "Shelf.txt"}, ArchiveFormat::zip, &state);
        j.removeOriginals = true;
        // Cancelling before the flow starts makes the result independent of timing: no input can
        // be finished first.
        j.token->cancel();
        bool completeCalled = false;
        std::optional<std::pair<bool, std::optional<QString>>> ended;
        waitFor(
            favourite
                ? ArchiveExport::archiveEachFileToFolder(
                      j, QStringLiteral("Shelf"), QUrl::fromLocalFile(m_out),
                      [&](bool ok, const std::optional<QString>& message) { ended.emplace(ok, message); }, {})
                : ArchiveExport::exportArchivePerFile(j, QStringLiteral("Shelf"), QUrl::fromLocalFile(m_out),
                                                      [&](const QList<QUrl>&) { completeCalled = true; }));
        QVERIFY(!completeCalled);
        if (favourite) {
            QVERIFY(ended);
            QCOMPARE(ended->first, false);
            // A cancel reaches the favourite as false without a message, which sets it apart from
            // a failure, where the message is present. No warning is shown either.
            QVERIFY(!ended->second);
        }
        QVERIFY(prompts.warnings.isEmpty());
        QVERIFY(folderEntries(m_out).isEmpty());
        QVERIFY(QFileInfo::exists(j.inputs[0].toLocalFile()));
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::idle);
    }

    // The favourite's one archive gets a safe name, in a folder made on the way, beside an older one.
    void toFolder() {
        FakeUserPrompts prompts;
        ShelfProgressState state;
        ArchiveJob j = job({"a.txt", "Photos"}, ArchiveFormat::zip, &state);
        j.removeOriginals = true;
        const QString folder = m_out + QStringLiteral("/made/here");
        writeFile(folder + QStringLiteral("/a-b-c.zip"), "older");
        std::optional<std::pair<bool, std::optional<QString>>> ended;
        bool onArchived = false;
        const QUrl temporary =
            ArchiveExport::temporaryArchiveURL(QStringLiteral("a-b-c"), ArchiveFormat::zip);
        waitFor(ArchiveExport::archiveFilesToFolder(
            j, temporary, QUrl::fromLocalFile(folder), QStringLiteral("a/b:c"),
            [&](bool ok, const std::optional<QString>& message) { ended.emplace(ok, message); },
            [&] { onArchived = true; }));
        QVERIFY(ended);
        QVERIFY(ended->first);
        QVERIFY(onArchived);
        QVERIFY(prompts.warnings.isEmpty());
        QVERIFY(prompts.revealed.isEmpty());
        QCOMPARE(folderEntries(folder), (QStringList{"a-b-c 2.zip", "a-b-c.zip"}));
        QCOMPARE(baseNames(listing(ArchiveFormat::zip, folder + QStringLiteral("/a-b-c 2.zip"))),
                 (QStringList{"Photos", "a.txt", "one.png"}));
        QVERIFY(!QFileInfo::exists(temporary.toLocalFile()));
        QVERIFY(!QFileInfo::exists(j.inputs[0].toLocalFile()));
        // The phase is idle as soon as the flow ends, with no clock to advance, while the per-file
        // flow first rests at done.
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::idle);
    }

    // The return to idle after a per-file job leaves a job started meanwhile alone.
    void delayedResetSparesNewerJob() {
        FakeUserPrompts prompts;
        ScopedManualScheduler scheduler;
        ShelfProgressState state;
        ArchiveJob j = job({"a.txt"}, ArchiveFormat::zip, &state);
        // An empty callback is passed on purpose: the caller need not want the list of archived
        // files.
        waitFor(
            ArchiveExport::exportArchivePerFile(j, QStringLiteral("Shelf"), QUrl::fromLocalFile(m_out), {}));
        QCOMPARE(state.phase().kind(), ShelfProgressState::Phase::Case::done);
        bool newerCancelled = false;
        // Starts the newer job while the first job's reset is still pending. Advancing the clock
        // then fires that reset, which must notice that the phase is no longer its own; otherwise
        // the running job would lose its progress and its cancel handler.
        state.start(QStringLiteral("Next"), [&] { newerCancelled = true; });
        scheduler->advance(ArchiveExport::perFileResetDelayMs);
        QVERIFY(state.phase().isRunning());
        QVERIFY(state.cancelHandler());
    }
};

// Only a core application is created, so the tests need no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestArchiveExport)
#include "tst_archiveexport.moc"
