/*
 * Runs the archive, rename and flatten favorites against real files and checks what is left on
 * disk, on the shelf, in the button feedback, in the beep count and in the recorded warnings. A
 * test builds a ToolRunFixture, puts files on its shelf, stores a preset, makes a favorite that
 * points to it by id, hands the favorite to the runner and waits until it is idle; results are
 * compared mostly after that wait, because the work goes on after the call returns. The secret
 * clipboard function, the 7-Zip candidates and the keyring backend are shared by the whole
 * process, so whatever a test or the fixture replaces is put back before the next one starts.
 */
#include "FakeUserPrompts.h"
#include "FavoriteTestShelf.h"
#include "FolderScanWatch.h"
#include "SecretTestTools.h"

#include "favorites/FavoriteRunner.h"
#include "favorites/FavoriteToolRuns.h"
#include "platform/AppPaths.h"
#include "platform/DetachedWork.h"
#include "platform/SecretStore.h"
#include "platform_ui/SecretClipboard.h"
#include "settings/SettingEnums.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>

#include <functional>

// The archive, rename and flatten runs, with the archive presets and the clipboard they need.
class ToolRunFixture final : public FavoriteRunFixture {
public:
    // Presets passed here belong to the base fixture's starting state, which lets a test begin
    // with a preset that is already stored; archivePreset() adds one later instead.
    explicit ToolRunFixture(const QString& shelfName = QStringLiteral("Desk"),
                            const QList<ArchivePreset>& storedArchivePresets = {})
        : FavoriteRunFixture(shelfName, storedArchivePresets) {
        // The tool runs reach the clipboard through this function, so without it the password
        // tests would find nothing copied.
        FavoriteToolRuns::setSecretClipboard(&SecretClipboard::copy);
    }
    // The function is held outside the fixture, so it is taken away again and the next fixture
    // starts from the same state.
    ~ToolRunFixture() { FavoriteToolRuns::setSecretClipboard({}); }

    // Stores a new preset and returns its id, which is how a favorite refers to it. An empty
    // password also turns usePassword off, so the flag and the text agree here; a test that needs
    // them to differ builds its preset by hand.
    QUuid archivePreset(const QString& format, bool zipIndividually = false, const QString& password = {}) {
        ArchivePreset p;
        p.id = QUuid::createUuid();
        p.format = format;
        p.compressionLevel = QStringLiteral("fast");
        p.usePassword = !password.isEmpty();
        p.password = password;
        p.zipIndividually = zipIndividually;
        // The list is read, extended and written back as a whole, so a second call in the same
        // test keeps the first preset. The cancel test depends on this for its zip and tar
        // favorites.
        QList<ArchivePreset> list = shelf.presets.get().archivePresets();
        list.append(p);
        shelf.presets.get().setArchivePresets(list);
        return p.id;
    }
    // Sorted by name, so expected lists must be written in that order and do not depend on the
    // order in which the folder returns its entries.
    QStringList outputs() const {
        return QDir(out).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    // `count` files of the shelf, renamed on disk after they were added.
    void addMovedFiles(int count) {
        // Works on a copy of the shelf, which the manager only learns about through updateShelf().
        // The shelf must still exist, since the lookup is dereferenced unchecked.
        Shelf s = *shelf.manager.shelf(shelf.id);
        s.files.append(makeMovedFiles(shelf.filesFolder(), count));
        shelf.manager.updateShelf(s);
    }
};

namespace {
// "<pattern>" with "%1" as 00, 01, … for `count` files.
QStringList numbered(int count, const QString& pattern) {
    // Three files with "f%1.txt" give f00.txt, f01.txt and f02.txt. The padding keeps number order
    // and name order the same up to 99, which the comparisons with sorted folder listings need;
    // from 100 on, f100 would sort before f11.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << pattern.arg(i, 2, 10, QLatin1Char('0'));
    return names;
}
} // namespace

// Qt Test runs a slot once for each row of the "_data" slot that shares its name, and each row
// builds its own fixture, so rows do not see one another's files or presets.
class TestFavoriteToolRuns final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The archive is named after the one file, the partial selection or the shelf, made safe; the
    // archived files leave the shelf and no temporary file stays behind.
    void archiveNames_data() {
        // The numbers in "selected" are positions in the list of three files that the test adds: 0
        // is report.txt, 1 is b.txt and 2 is sub/c.txt.
        QTest::addColumn<QString>("shelfName");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<int>("leftOnShelf");
        // A single file gives its own base name to the archive, report.txt becoming report.zip,
        // and the other two files stay on the shelf.
        QTest::newRow("one file") << "Desk"
                                  << "zip" << QList<int>{0} << "report.zip" << 2;
        // Two of three files are a partial selection, so the shelf name gets "-selected" and only
        // b.txt remains.
        QTest::newRow("part of the shelf") << "Desk"
                                           << "zip" << QList<int>{0, 2} << "Desk-selected.zip" << 1;
        // Selecting all the files counts as the whole shelf, so the name has no "-selected".
        QTest::newRow("whole shelf selected") << "Desk"
                                              << "zip" << QList<int>{0, 1, 2} << "Desk.zip" << 0;
        // An empty selection means all files, not none: the archive takes the shelf's name and the
        // shelf ends up empty.
        QTest::newRow("nothing selected") << "Desk"
                                          << "tarGz" << QList<int>{} << "Desk.tar.gz" << 0;
        // The slash and the colon each become a hyphen, so a/b:c gives a-b-c; a slash left in
        // place would point into another folder.
        QTest::newRow("unsafe shelf name") << "a/b:c"
                                           << "zip" << QList<int>{} << "a-b-c.zip" << 0;
        QTest::newRow("7z") << "Desk"
                            << "7z" << QList<int>{1, 2} << "Desk-selected.7z" << 1;
        // A format the tool does not know still produces an archive, with the zip extension.
        QTest::newRow("unknown format is zip") << "Desk"
                                               << "rar" << QList<int>{} << "Desk.zip" << 0;
    }
    void archiveNames() {
        QFETCH(QString, shelfName);
        QFETCH(QString, format);
        QFETCH(QList<int>, selected);
        QFETCH(QString, archive);
        QFETCH(int, leftOnShelf);
        ToolRunFixture f(shelfName);
        // The order of these calls gives the row numbers their meaning, so a file added in between
        // would shift the selections of the rows.
        const QList<ShelfFile> files{f.shelf.addFile(QStringLiteral("report.txt")),
                                     f.shelf.addFile(QStringLiteral("b.txt")),
                                     f.shelf.addFile(QStringLiteral("sub/c.txt"))};
        // The selection works with file ids, which are created anew for each fixture, so the rows
        // name positions and they are translated here.
        QSet<QUuid> ids;
        for (int i : selected)
            ids.insert(files[i].id);
        f.selection.setSelectedIDs(ids);
        // Taken before the run and compared afterwards, so files that were already in the
        // temporary folder do not count against the run.
        const QStringList tempBefore = QDir(AppPaths::privateTemp()).entryList(QDir::Files);
        const ShelfFavoriteAction favorite = f.pin(ShelfFavoriteToolKind::archive, f.archivePreset(format));
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.outputs(), QStringList{archive});
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        QCOMPARE(f.shelf.files().size(), leftOnShelf);
        QVERIFY(QFileInfo::exists(files[0].url.toLocalFile())); // originals stay on disk
        QCOMPARE(QDir(AppPaths::privateTemp()).entryList(QDir::Files), tempBefore);
        QVERIFY(f.prompts.warnings.isEmpty());
    }

    // With zipIndividually set, each file gets an archive named after itself instead of one
    // archive for the shelf: a.txt and b.txt give a.zip and b.zip, and both files leave the shelf.
    void archiveEachFile() {
        ToolRunFixture f;
        f.shelf.addFile(QStringLiteral("a.txt"));
        f.shelf.addFile(QStringLiteral("b.txt"));
        const ShelfFavoriteAction favorite =
            f.pin(ShelfFavoriteToolKind::archive, f.archivePreset(QStringLiteral("zip"), true));
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.outputs(), (QStringList{QStringLiteral("a.zip"), QStringLiteral("b.zip")}));
        QVERIFY(f.shelf.files().isEmpty());
    }

    // The password goes to the clipboard as a secret even when 7-Zip is missing, and is cleared after a
    // minute unless something else was copied.
    void sevenZipPasswordOnClipboard_data() {
        QTest::addColumn<bool>("sevenZipPresent");
        QTest::newRow("7-Zip present") << true;
        QTest::newRow("7-Zip missing") << false;
    }
    void sevenZipPasswordOnClipboard() {
        QFETCH(bool, sevenZipPresent);
        ToolRunFixture f;
        // An empty candidate list leaves no 7-Zip program to be found, whatever is installed on
        // the machine. It has to be in place before the run starts.
        if (!sevenZipPresent)
            overrideSevenZipCandidates(QStringList{});
        f.shelf.addFile(QStringLiteral("a.txt"));
        const ShelfFavoriteAction favorite =
            f.pin(ShelfFavoriteToolKind::archive,
                  f.archivePreset(QStringLiteral("7z"), false, QStringLiteral("s3cret")));
        f.runner.runOrQueueFavorite(favorite);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Compared straight after the call, without waiting for the run, so the password has to be
        // copied while the run is being started. That is also why it is there when the run later
        // fails.
        QCOMPARE(clipboard->text(), QStringLiteral("s3cret"));
        // Clipboard managers that know this KDE format keep the entry out of their history when
        // its value is "secret".
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArrayLiteral("secret"));
        QVERIFY(f.waitIdle());
        // Put back before the outcome is checked, because a failing QCOMPARE returns from the test
        // at once and the empty list would then stay in force for later tests.
        overrideSevenZipCandidates(std::nullopt);
        if (sevenZipPresent) {
            QCOMPARE(f.outputs(), QStringList{QStringLiteral("a.7z")});
            QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        } else {
            QVERIFY(f.outputs().isEmpty());
            // The failure is told once as a warning and once as a beep, and the file keeps its
            // place on the shelf so that the user can try another format.
            QCOMPARE(f.prompts.warnings.size(), 1);
            QCOMPARE(f.prompts.warnings[0].first, QStringLiteral("Export Failed"));
            // Only the start and the end of the message are compared, which leaves room for other
            // text between the two sentences.
            QVERIFY(f.prompts.warnings[0].second.startsWith(
                QStringLiteral("7-Zip support isn't available in this build.")));
            QVERIFY(
                f.prompts.warnings[0].second.endsWith(QStringLiteral("\n\nChoose ZIP or TAR+GZ instead.")));
            QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::failure);
            QCOMPARE(f.beeps, 1);
            QCOMPARE(f.shelf.files().size(), 1);
        }
        // Moves the test scheduler's clock instead of waiting a real minute. The clipboard still
        // holds the password at this point, so the clearing applies to it.
        f.shelf.env.scheduler().advance(SecretClipboard::clearDelayMs);
        QVERIFY(clipboard->text().isEmpty());
    }

    // A stored preset whose password the keyring will not give, or no longer holds (it refused it when
    // the preset was saved), makes no archive rather than one without the password; a format that takes
    // no password runs.
    void unreadablePresetPassword_data() {
        QTest::addColumn<SecretRead::Outcome>("keyring");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("message");
        QTest::newRow("7z, keyring refuses") << SecretRead::Outcome::failed << "7z"
                                             << "" << FavoriteToolRuns::passwordUnreadableMessage();
        QTest::newRow("7z, no item") << SecretRead::Outcome::missing << "7z"
                                     << "" << FavoriteToolRuns::passwordMissingMessage();
        // This preset asks for a password just like the other rows, yet the run succeeds, because
        // the zip format never needs the one the keyring refuses.
        QTest::newRow("zip, keyring refuses") << SecretRead::Outcome::failed << "zip"
                                              << "a.zip" << QString();
    }
    void unreadablePresetPassword() {
        QFETCH(SecretRead::Outcome, keyring);
        QFETCH(QString, format);
        QFETCH(QString, archive);
        QFETCH(QString, message);
        // Installed before the fixture, which receives the stored preset in its constructor, so
        // the refusal is already in force when the preset is loaded. The store takes ownership of
        // the backend.
        SecretStore::setBackend(std::make_unique<secret_test::RefusingBackend>(true, keyring));
        ArchivePreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Locked");
        preset.format = format;
        preset.compressionLevel = QStringLiteral("fast");
        // Says that a password is wanted while the password field stays empty: the state in which
        // the run has to ask why instead of packing without one.
        preset.usePassword = true;
        ToolRunFixture f(QStringLiteral("Desk"), {preset});
        f.shelf.addFile(QStringLiteral("a.txt"));
        const ShelfFavoriteAction favorite = f.pin(ShelfFavoriteToolKind::archive, preset.id);
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        // Removed before the checks, since a failing check leaves the test early and the refusing
        // backend would stay active for later tests.
        SecretStore::setBackend(nullptr);
        // An empty archive name marks the rows that must fail; the zip row is finished here.
        if (!archive.isEmpty()) {
            QCOMPARE(f.outputs(), QStringList{archive});
            QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
            return;
        }
        QVERIFY(f.outputs().isEmpty());
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::failure);
        QCOMPARE(f.prompts.warnings.size(), 1);
        // The two failing rows differ only in this text: a keyring that refuses and one that has
        // no item are reported with different messages.
        QCOMPARE(f.prompts.warnings[0].second, message);
        QCOMPARE(f.shelf.files().size(), 1);
        QCOMPARE(f.beeps, 1);
    }

    // The counterpart of the 7z test: the preset has a password as well, but for zip the text the
    // user had copied before must survive the run.
    void zipPasswordStaysOffClipboard() {
        ToolRunFixture f;
        QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
        f.shelf.addFile(QStringLiteral("a.txt"));
        f.runner.runOrQueueFavorite(
            f.pin(ShelfFavoriteToolKind::archive,
                  f.archivePreset(QStringLiteral("zip"), false, QStringLiteral("pw"))));
        QVERIFY(f.waitIdle());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("mine"));
    }

    // A cancel from the ring stops the tool: the button goes idle without a beep, nothing is left in
    // the folder or on the shelf changed, and the waiting run starts.
    void archiveCancelStartsNext() {
        ToolRunFixture f;
        f.shelf.addFile(QStringLiteral("a.txt"));
        const ShelfFavoriteAction zip =
            f.pin(ShelfFavoriteToolKind::archive, f.archivePreset(QStringLiteral("zip")));
        const ShelfFavoriteAction tar =
            f.pin(ShelfFavoriteToolKind::archive, f.archivePreset(QStringLiteral("tarGz")));
        // Both are started without waiting in between, so the second finds the first still running
        // and is queued.
        f.runner.runOrQueueFavorite(zip);
        f.runner.runOrQueueFavorite(tar);
        QCOMPARE(f.progress.label(), QStringLiteral("Zipping\u2026"));
        // cancelHandler() returns the function to call, hence the second pair of parentheses. It
        // is the runner's own handler, set while the zip run is active, and reset() then clears
        // the ring.
        f.progress.cancelHandler()();
        f.progress.reset();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.beeps, 0);
        // The tar run still finds a.txt, which shows that the cancelled run took nothing off the
        // shelf, and the missing a.zip shows that no half-written archive was left.
        QCOMPARE(f.outputs(), QStringList{QStringLiteral("a.tar.gz")});
        // A cancel is not a failure, so the button returns to idle, while a tool error would leave
        // it on failure.
        QCOMPARE(f.runner.feedback(zip.id), FavoriteRunFeedback::idle);
        QCOMPARE(f.runner.feedback(tar.id), FavoriteRunFeedback::success);
    }

    // Files renamed on disk while the program was closed are found for every tool off the main thread,
    // which goes on turning meanwhile, reading their folder once.
    void movedFilesAreFoundOffTheMainThread_data() {
        QTest::addColumn<ShelfFavoriteToolKind>("tool");
        QTest::addColumn<bool>("each");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QStringList>("onDisk"); // in the shelf's files folder afterwards
        // Enough files to tell one folder reading for the whole run from one reading per file.
        constexpr int count = 40;
        const QStringList moved = numbered(count, QStringLiteral("moved-f%1.txt"));
        QTest::newRow("archive") << ShelfFavoriteToolKind::archive << false << QStringList{"Desk.zip"}
                                 << moved;
        QTest::newRow("archive each file") << ShelfFavoriteToolKind::archive << true
                                           << numbered(count, QStringLiteral("moved-f%1.zip")) << moved;
        QTest::newRow("flatten") << ShelfFavoriteToolKind::flatten << false << moved << moved;
        // The new names come from the names the shelf shows.
        QTest::newRow("rename") << ShelfFavoriteToolKind::rename << false << QStringList{}
                                << numbered(count, QStringLiteral("new-f%1.txt"));
    }
    void movedFilesAreFoundOffTheMainThread() {
        QFETCH(ShelfFavoriteToolKind, tool);
        QFETCH(bool, each);
        QFETCH(QStringList, outputs);
        QFETCH(QStringList, onDisk);
        ToolRunFixture f;
        // The onDisk list has one name per file in every row, so its length also serves as the
        // number of files to create.
        f.addMovedFiles(int(onDisk.size()));
        QUuid preset;
        if (tool == ShelfFavoriteToolKind::archive) {
            preset = f.archivePreset(QStringLiteral("zip"), each);
        } else if (tool == ShelfFavoriteToolKind::flatten) {
            FlattenPreset flatten;
            flatten.id = preset = QUuid::createUuid();
            // A copy leaves the sources where they are, so the shelf's folder must still list the
            // moved names afterwards and the output folder gets the same names.
            flatten.operation = QStringLiteral("copy");
            f.shelf.presets.get().setFlattenPresets({flatten});
        } else {
            RenamePreset rename;
            rename.id = preset = QUuid::createUuid();
            rename.isAdvanced = true;
            // A file shown as f00.txt and found as moved-f00.txt becomes new-f00.txt, not
            // new-moved-f00.txt. Rename works in place, so its row expects an empty output folder.
            rename.prefix = QStringLiteral("new-");
            f.shelf.presets.get().setRenamePresets({rename});
        }
        const ShelfFavoriteAction favorite = f.pin(tool, preset);
        // Created just before the run, after the fixture's files and preset are in place, so that
        // it watches the run itself.
        FolderScanWatch watch;
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
        QCOMPARE(watch.scansOnMainThread(), 0);
        // One scan for 40 missing files: the folder is listed once and all the names are matched
        // against that result.
        QCOMPARE(watch.scans(), 1);
        // One tick for the one scan shows that the main thread got a turn while the folder was
        // being read; a blocked main thread would give none.
        QCOMPARE(watch.ticksDuringScans(), 1);
        QCOMPARE(f.outputs(), outputs);
        QCOMPARE(QDir(f.shelf.filesFolder()).entryList(QDir::Files, QDir::Name), onDisk);
    }

    // A second tap while the first run's files are still looked for waits for its turn; a window closed
    // meanwhile ends the lookup and starts nothing.
    void tapsWhileFilesAreLookedFor_data() {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("tapped again") << false;
        QTest::newRow("window closed") << true;
    }
    void tapsWhileFilesAreLookedFor() {
        QFETCH(bool, closeWindow);
        ToolRunFixture f;
        f.addMovedFiles(20);
        // Kept so that the closed-window case can show that the shelf's entries, including their
        // old locations, were not touched.
        const QList<ShelfFile> before = f.shelf.files();
        // A runner of its own rather than the fixture's, because the test has to destroy it in the
        // middle of a run, as closing the window does. It shares the fixture's manager, selection
        // and progress.
        auto runner = std::make_unique<FavoriteRunner>(f.shelf.manager, f.shelf.id, f.selection, f.progress);
        const ShelfFavoriteAction favorite =
            f.pin(ShelfFavoriteToolKind::archive, f.archivePreset(QStringLiteral("zip")));
        FolderScanWatch watch;
        // Stops the folder scan until release(), so the second tap or the closing is certain to
        // fall into the lookup instead of depending on timing.
        watch.hold();
        runner->runOrQueueFavorite(favorite);
        // The scan starts on another thread, so the test has to poll until it has arrived at the
        // hold.
        QTRY_VERIFY(watch.holding());
        QCOMPARE(f.progress.label(), QStringLiteral("Zipping…"));
        runner->runOrQueueFavorite(favorite);
        // The same favorite tapped twice is neither dropped nor started in parallel: one run is
        // active and one waits.
        QCOMPARE(runner->favoriteQueue().size(), 1);
        if (closeWindow)
            runner.reset();
        watch.release();
        // The scan outlives the runner that asked for it, so the test waits for the background
        // work to end before it decides what came of it.
        QTRY_COMPARE(DetachedWork::running(), 0);
        if (closeWindow) {
            QVERIFY(f.waitIdle());
            // Only the first tap's scan took place, so the queued run vanished together with the
            // runner.
            QCOMPARE(watch.scans(), 1);
            QVERIFY(f.outputs().isEmpty());
            QCOMPARE(f.shelf.files(), before);
            return;
        }
        // This runner is not the one the fixture owns, so idleness is checked here. Advancing by 0
        // lets scheduler work that is already due run without moving the clock.
        const auto idle = [&] {
            f.shelf.env.scheduler().advance(0);
            return !runner->runningFavoriteID() && runner->favoriteQueue().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        // Each of the two runs looks for its files itself, one after the other.
        QCOMPARE(watch.scans(), 2);
        // The first run takes Desk.zip, so the second one avoids that name with " 2". The space
        // sorts before the dot, which puts Desk 2.zip first in the list.
        QCOMPARE(f.outputs(), (QStringList{"Desk 2.zip", "Desk.zip"}));
        QCOMPARE(runner->feedback(favorite.id), FavoriteRunFeedback::success);
    }

    // Names that cannot name a file are refused and reported like the rename window reports them.
    void rename_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("expectedName");  // on disk and on the shelf afterwards
        QTest::addColumn<QString>("failurePrefix"); // empty: success
        QTest::newRow("prefix") << "a.txt"
                                << "new-"
                                << ""
                                << "" << false << "new-a.txt"
                                << "";
        // The prefix would turn the name into x/a.txt, a path into another folder, so the file
        // keeps its name.
        QTest::newRow("slash refused") << "a.txt"
                                       << "x/"
                                       << ""
                                       << "" << false << "a.txt"
                                       << "a.txt: ";
        // The file has no extension, so replacing "a" changes the whole name to "..", which stands
        // for the parent folder.
        QTest::newRow("dot dot refused") << "a"
                                         << ""
                                         << "a"
                                         << ".." << false << "a"
                                         << "a: ";
        QTest::newRow("dot refused") << "a"
                                     << ""
                                     << "a"
                                     << "." << false << "a"
                                     << "a: ";
        // An empty search text skips the find step even with regex on: the preset is not refused,
        // and the prefix alone gives na.txt.
        QTest::newRow("regex with empty find runs") << "a.txt"
                                                    << "n"
                                                    << ""
                                                    << "" << true << "na.txt"
                                                    << "";
    }
    void rename() {
        QFETCH(QString, fileName);
        QFETCH(QString, prefix);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(bool, regex);
        QFETCH(QString, expectedName);
        QFETCH(QString, failurePrefix);
        ToolRunFixture f;
        f.shelf.addFile(fileName);
        RenamePreset preset;
        preset.id = QUuid::createUuid();
        preset.isAdvanced = true;
        preset.useRegex = regex;
        preset.caseSensitive = true;
        preset.prefix = prefix;
        preset.findText = find;
        preset.replaceWith = replace;
        f.shelf.presets.get().setRenamePresets({preset});
        // The action is built by the static helper and given to the runner directly, without
        // pin().
        const ShelfFavoriteAction favorite =
            FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, preset.id);
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        // The list has exactly one name, so a renamed file must not leave its old name behind, and
        // a refused one must be untouched.
        QCOMPARE(QDir(f.shelf.filesFolder()).entryList(QDir::Files), QStringList{expectedName});
        QCOMPARE(f.shelf.files().size(), 1);
        // The shelf entry has to follow the file to its new name; otherwise it would point to a
        // path that no longer exists.
        QCOMPARE(f.shelf.files()[0].url.fileName(), expectedName);
        if (failurePrefix.isEmpty()) {
            QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::success);
            QVERIFY(f.prompts.warnings.isEmpty());
        } else {
            QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::failure);
            QCOMPARE(f.beeps, 1);
            QCOMPARE(f.prompts.warnings.size(), 1);
            QCOMPARE(f.prompts.warnings[0].first, QStringLiteral("Some files could not be renamed"));
            // The warning begins with the file's name and a colon; the reason after it is left
            // open here.
            QVERIFY(f.prompts.warnings[0].second.startsWith(failurePrefix));
        }
    }

    // A pattern that does not compile, or that backtracks without end on a name, fails the run with its
    // reason and renames nothing.
    void renameRefusedPattern_data() {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("alertText");
        QTest::newRow("invalid") << "("
                                 << "a.txt"
                                 << "The saved Rename preset contains an invalid regular expression.";
        // The nested plus signs can split a run of n letters in 2^(n-1) ways, and the final "!"
        // makes the end anchor fail for each of them. With 25 letters that is about 16.8 million
        // attempts from the first position alone.
        QTest::newRow("too slow: (a+)+$ on 26 characters") << "(a+)+$"
                                                           << "aaaaaaaaaaaaaaaaaaaaaaaaa!"
                                                           << "Pattern too slow";
    }
    void renameRefusedPattern() {
        QFETCH(QString, find);
        QFETCH(QString, fileName);
        QFETCH(QString, alertText);
        ToolRunFixture f;
        f.shelf.addFile(fileName);
        RenamePreset preset;
        preset.id = QUuid::createUuid();
        preset.isAdvanced = true;
        preset.useRegex = true;
        preset.findText = find;
        preset.replaceWith = QStringLiteral("b");
        f.shelf.presets.get().setRenamePresets({preset});
        const ShelfFavoriteAction favorite =
            FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, preset.id);
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.runner.feedback(favorite.id), FavoriteRunFeedback::failure);
        QCOMPARE(f.beeps, 1);
        QCOMPARE(f.prompts.warnings.size(), 1);
        // This title belongs to a run that failed as a whole; names refused one by one come under
        // "Some files could not be renamed".
        QCOMPARE(f.prompts.warnings[0].first, QStringLiteral("Rename Favorite Failed"));
        QCOMPARE(f.prompts.warnings[0].second, alertText);
        QCOMPARE(QDir(f.shelf.filesFolder()).entryList(QDir::Files), QStringList{fileName});
    }

    // A move takes the moved files off the shelf; a copy leaves them; any error leaves every file.
    void flatten_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("withMissingFile");
        QTest::addColumn<int>("leftOnShelf");
        QTest::addColumn<bool>("success");
        // The missing file is added on top of the two others, so the row with an error expects 3
        // entries, the two files that do exist among them.
        QTest::newRow("copy") << "copy" << false << 2 << true;
        QTest::newRow("move") << "move" << false << 0 << true;
        QTest::newRow("move with an error") << "move" << true << 3 << false;
    }
    void flatten() {
        QFETCH(QString, operation);
        QFETCH(bool, withMissingFile);
        QFETCH(int, leftOnShelf);
        QFETCH(bool, success);
        ToolRunFixture f;
        // The files lie in different subfolders but are expected side by side in the output
        // folder, as a.txt and b.txt.
        f.shelf.addFile(QStringLiteral("one/a.txt"));
        f.shelf.addFile(QStringLiteral("two/b.txt"));
        if (withMissingFile) {
            // Added first and deleted afterwards, which leaves a shelf entry whose file is gone;
            // that is the error the run meets.
            const ShelfFile gone = f.shelf.addFile(QStringLiteral("gone.txt"));
            QFile::remove(gone.url.toLocalFile());
        }
        FlattenPreset preset;
        preset.id = QUuid::createUuid();
        preset.operation = operation;
        preset.duplicateMode = QStringLiteral("keepForReview");
        f.shelf.presets.get().setFlattenPresets({preset});
        const ShelfFavoriteAction favorite = f.pin(ShelfFavoriteToolKind::flatten, preset.id);
        f.runner.runOrQueueFavorite(favorite);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.shelf.files().size(), leftOnShelf);
        QCOMPARE(f.runner.feedback(favorite.id),
                 success ? FavoriteRunFeedback::success : FavoriteRunFeedback::failure);
        if (success) {
            QCOMPARE(f.outputs(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
            QVERIFY(f.prompts.warnings.isEmpty());
        } else {
            QCOMPARE(f.prompts.warnings.size(), 1);
            QCOMPARE(f.prompts.warnings[0].first, QStringLiteral("Flatten Favorite Failed"));
        }
    }
};

// The clipboard belongs to the GUI application object, so this test needs the full main function
// and not the guiless one.
QTEST_MAIN(TestFavoriteToolRuns)
#include "tst_favoritetoolruns.moc"
