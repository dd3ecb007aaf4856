/*
 * Drives a FavoriteRunner through taps, finishes, cancels and failures, and checks which runs
 * start, what stays queued and what the buttons, ring and prompts show. Each test builds its own
 * RunnerFixture, whose tool starter just appends the run to a list, so a run stays active until
 * the test finishes it by id or calls the ring's cancel handler. Time stands still unless a test
 * advances the shelf environment's scheduler. Work the runner defers, such as starting the next
 * waiting run, therefore needs a turn() or a longer advance before it can be checked.
 */
#include "FakeUserPrompts.h"
#include "FavoriteTestShelf.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoriteRunner.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"

#include <QTest>

#include <memory>

// Lets the scope travel through QVariant, which the addColumn and QFETCH calls of targetFiles
// need. It has to stand at global scope, ahead of those uses.
Q_DECLARE_METATYPE(ShelfFavoriteScope)

using Phase = ShelfProgressState::Phase;

// The runner of one window over a shelf of three files, with a tool that only records the runs it was
// given; the test ends them.
class RunnerFixture final {
public:
    RunnerFixture()
        : runner(shelf.manager, shelf.id, selection, progress) {
        // The position in files is also the shelf order, so tests name files by index 0 to 2 and
        // can derive the expected order from it.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            files.append(shelf.addFile(QString::fromLatin1(name)));
        ArchivePreset archive;
        archive.id = QUuid::createUuid();
        RenamePreset rename;
        rename.id = QUuid::createUuid();
        // Favourites refer to presets by id, so the presets must be in the store before a tap.
        // Without its preset a tap counts as a failure, as missingPresetFailsWithoutAlert shows.
        shelf.presets.get().setArchivePresets({archive});
        shelf.presets.get().setRenamePresets({rename});
        zip = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::archive, archive.id,
                                          ShelfFavoriteDestinationMode::savedFolder);
        zip.destination = ShelfFavoriteDestination{shelf.folder(QStringLiteral("out")), std::nullopt};
        // Both share one preset but are separate favourites with their own ids, so feedback,
        // shakes and positions can be checked for each button.
        renameA = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, rename.id);
        renameB = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, rename.id);
        runner.setToolStarter([this](FavoriteRunner&, const QueuedFavoriteRun& run) { started.append(run); });
        FavoriteRunner::setFailureBeep([this] { ++beeps; });
    }
    // The beep hook is static, shared by every runner in the process, and its lambda holds this
    // fixture's address. Left installed, a later failure would call into a destroyed fixture.
    ~RunnerFixture() { FavoriteRunner::setFailureBeep({}); }

    // Lets the runner's next-turn work happen.
    void turn() { shelf.env.scheduler().advance(0); }
    // Needs an active run, as it dereferences the optional unchecked. Take the id before finishing
    // or cancelling if it is needed afterwards.
    QUuid runningRun() const { return *runner.runningRunID(); }

    FakeUserPrompts prompts;
    FavoriteTestShelf shelf;
    ShelfSelection selection;
    ShelfProgressState progress;
    // Members are built in declaration order, whatever the initializer list says. The runner's
    // constructor receives shelf, selection and progress, so it must stay declared after them; it
    // is then also destroyed before them.
    FavoriteRunner runner;
    QList<ShelfFile> files;
    ShelfFavoriteAction zip, renameA, renameB;
    QList<QueuedFavoriteRun> started;
    int beeps = 0;
};

class TestFavoriteRunner final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The selected and expected columns hold indexes into the fixture's files, because the file
    // ids exist only once the test has built its fixture.
    void targetFiles_data() {
        QTest::addColumn<ShelfFavoriteScope>("scope");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("expected");
        using S = ShelfFavoriteScope;
        QTest::newRow("selection or all, none selected")
            << S::selectionOrAll << QList<int>{} << QList<int>{0, 1, 2};
        // The selection is a set and carries no order, so picking 2 and 0 must still give files 0
        // and 2.
        QTest::newRow("selection or all, in shelf order")
            << S::selectionOrAll << QList<int>{2, 0} << QList<int>{0, 2};
        QTest::newRow("all files ignore the selection")
            << S::allFiles << QList<int>{1} << QList<int>{0, 1, 2};
    }
    void targetFiles() {
        QFETCH(ShelfFavoriteScope, scope);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, expected);
        RunnerFixture f;
        QSet<QUuid> ids;
        for (int i : selected)
            ids.insert(f.files[i].id);
        // The selection must be set before the tap, since a run takes its files at that moment.
        f.selection.setSelectedIDs(ids);
        f.renameA.scope = scope;
        f.runner.runOrQueueFavorite(f.renameA);
        QCOMPARE(f.started.size(), 1);
        // Comparing the ids as lists checks the order of the files as well as which ones were
        // taken.
        QList<QUuid> got, want;
        for (const ShelfFile& file : f.started[0].files)
            got.append(file.id);
        for (int i : expected)
            want.append(f.files[i].id);
        QCOMPARE(got, want);
        // With nothing else running, the tap starts the run within the call, so button and ring
        // already show it without a scheduler turn.
        QCOMPARE(f.runner.runningFavoriteLabel(), QStringLiteral("Rename: Weekly"));
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::running);
        QCOMPARE(f.progress.label(), QStringLiteral("Rename: Weekly"));
        QCOMPARE(f.progress.phase(), Phase::running(std::nullopt));
    }

    // An empty shelf is no failure: neither the archive nor the rename favourite starts, and
    // button and ring stay idle. The shelf is changed through a copy that updateShelf writes back.
    void emptyShelfTapDoesNothing() {
        RunnerFixture f;
        Shelf s = *f.shelf.manager.shelf(f.shelf.id);
        s.files.clear();
        f.shelf.manager.updateShelf(s);
        f.runner.runOrQueueFavorite(f.zip);
        f.runner.runOrQueueFavorite(f.renameA);
        QVERIFY(f.started.isEmpty());
        QVERIFY(!f.runner.runningFavoriteID());
        QCOMPARE(f.progress.phase(), Phase::idle());
        QCOMPARE(f.runner.feedback(f.zip.id), FavoriteRunFeedback::idle);
    }

    // Taps while a run is active wait in tap order, each with the files of its own tap, and show their
    // run-order positions; each finish starts the next on a later turn.
    void waitingRunsStartInTapOrder() {
        RunnerFixture f;
        f.runner.runOrQueueFavorite(f.renameA);
        // A single run in play has no position; numbers appear once something else waits.
        QVERIFY(!f.runner.runOrderPosition(f.renameA.id));
        f.selection.setSelectedIDs({f.files[0].id});
        f.runner.runOrQueueFavorite(f.renameB);
        f.selection.setSelectedIDs({f.files[1].id});
        f.runner.runOrQueueFavorite(f.zip);
        // With the selection emptied, this second tap of renameA takes all three files, which the
        // check on the fourth started run confirms.
        f.selection.setSelectedIDs({});
        f.runner.runOrQueueFavorite(f.renameA);
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.runner.favoriteQueue().size(), 3);
        // The running one counts as 1 and the waiting ones follow. renameA holds places 1 and 4
        // here, and the earlier one is reported.
        QCOMPARE(f.runner.runOrderPosition(f.renameA.id), 1); // running, also waiting again
        QCOMPARE(f.runner.runOrderPosition(f.renameB.id), 2);
        QCOMPARE(f.runner.runOrderPosition(f.zip.id), 3);

        f.runner.finishFavoriteRun(f.runningRun(), true);
        QCOMPARE(f.started.size(), 1); // never inside the finish itself
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::success);
        f.turn();
        QCOMPARE(f.started.size(), 2);
        QCOMPARE(f.started[1].favorite.id, f.renameB.id);
        QCOMPARE(f.started[1].files.size(), 1);
        QCOMPARE(f.started[1].files[0].id, f.files[0].id);
        // With the first run gone everything moves up by one: renameB runs as 1, zip goes from 3
        // to 2, and renameA's second run from 4 to 3.
        QCOMPARE(f.runner.runOrderPosition(f.zip.id), 2);
        QCOMPARE(f.runner.runOrderPosition(f.renameA.id), 3);

        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.turn();
        QCOMPARE(f.started[2].favorite.id, f.zip.id);
        QCOMPARE(f.started[2].files[0].id, f.files[1].id);
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.turn();
        QCOMPARE(f.started[3].favorite.id, f.renameA.id);
        QCOMPARE(f.started[3].files.size(), 3);
        QVERIFY(!f.runner.runOrderPosition(f.renameA.id)); // one run in play
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.turn();
        QCOMPARE(f.started.size(), 4);
        QVERIFY(!f.runner.runningFavoriteID());
        QCOMPARE(f.progress.phase(), Phase::idle());
    }

    // A failure drops every waiting run and the pending clears, reddens and shakes only its own button,
    // and beeps when it carries a message.
    void failureEmptiesQueue_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("beeps");
        QTest::newRow("with message") << "boom" << 1;
        QTest::newRow("empty message") << "" << 0;
    }
    void failureEmptiesQueue() {
        QFETCH(QString, message);
        QFETCH(int, beeps);
        RunnerFixture f;
        f.runner.runOrQueueFavorite(f.renameA);
        // Registered while the run is active, so the failure has a pending clear to drop.
        f.runner.addPendingFavoriteClears({f.files[0]});
        f.runner.runOrQueueFavorite(f.renameB);
        f.runner.runOrQueueFavorite(f.zip);
        f.runner.finishFavoriteRun(f.runningRun(), false, message);

        QVERIFY(f.runner.favoriteQueue().isEmpty());
        QVERIFY(f.runner.pendingFavoriteClearIDs().isEmpty());
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::failure);
        QCOMPARE(f.runner.shakeCount(f.renameA.id), 1);
        QCOMPARE(f.runner.feedback(f.renameB.id), FavoriteRunFeedback::idle);
        QCOMPARE(f.runner.shakeCount(f.renameB.id), 0);
        QCOMPARE(f.beeps, beeps);
        QCOMPARE(f.progress.phase(), Phase::error());
        QVERIFY(f.prompts.warnings.isEmpty());

        // Button and ring go back to idle after separate delays. Adding the ring's full delay on
        // top of the button's makes the total long enough for both, whichever is longer.
        f.shelf.env.scheduler().advance(FavoriteRunner::failureFeedbackMs);
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::idle);
        f.shelf.env.scheduler().advance(ShelfProgressState::failureDisplayMs);
        QCOMPARE(f.progress.phase(), Phase::idle());
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.files.size(), f.shelf.files().size()); // the dropped clear never happens
    }

    // The favourite still names a preset that is no longer stored. The tap fails before the tool
    // starter is reached, with a red button and one beep. The turn comes before the last check
    // because alerts may be deferred to it.
    void missingPresetFailsWithoutAlert() {
        RunnerFixture f;
        f.shelf.presets.get().setArchivePresets({});
        f.runner.runOrQueueFavorite(f.zip);
        QVERIFY(f.started.isEmpty());
        QCOMPARE(f.runner.feedback(f.zip.id), FavoriteRunFeedback::failure);
        QCOMPARE(f.beeps, 1);
        f.turn();
        QVERIFY(f.prompts.warnings.isEmpty());
    }

    // The ring's cancel (handler, then reset) ends the run as cancelled: idle button, no beep, and the
    // next waiting run starts.
    void cancelFromRingStartsNext() {
        RunnerFixture f;
        f.runner.runOrQueueFavorite(f.renameA);
        f.runner.runOrQueueFavorite(f.renameB);
        f.progress.cancelHandler()();
        f.progress.reset();
        f.turn(); // the deferred cancel
        // Accepts both outcomes of the first turn, nothing running or renameB already started. It
        // only rules out that renameA is still the active run.
        QVERIFY(!f.runner.runningFavoriteID() || *f.runner.runningFavoriteID() == f.renameB.id);
        f.turn(); // the continuation
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::idle);
        QCOMPARE(f.beeps, 0);
        QCOMPARE(f.started.size(), 2);
        QCOMPARE(f.runner.runningFavoriteID(), f.renameB.id);
        QCOMPARE(f.progress.phase(), Phase::running(std::nullopt));
    }

    // A run that goes on after its cancellation (a flatten job) reports later; by then a new run of the
    // same favourite is active, and the late report must change nothing.
    void lateFinishOfCancelledRunChangesNothing_data() {
        QTest::addColumn<QVariant>("lateSuccess"); // invalid: cancelled
        QTest::newRow("late failure") << QVariant(false);
        QTest::newRow("late success") << QVariant(true);
        QTest::newRow("late cancel") << QVariant();
    }
    void lateFinishOfCancelledRunChangesNothing() {
        QFETCH(QVariant, lateSuccess);
        RunnerFixture f;
        f.runner.runOrQueueFavorite(f.renameA);
        // Kept because the next run belongs to the same favourite, so only the run id can tell the
        // late report from a current one.
        const QUuid firstRun = f.runningRun();
        f.runner.runOrQueueFavorite(f.renameA);
        f.runner.runOrQueueFavorite(f.renameB);
        f.progress.cancelHandler()();
        f.progress.reset();
        f.turn();
        f.turn();
        QCOMPARE(f.started.size(), 2);
        QVERIFY(f.runningRun() != firstRun);

        // The validity test matters: toBool() on an invalid QVariant gives false, which would turn
        // the "late cancel" row into a second failure row.
        f.runner.finishFavoriteRun(
            firstRun, lateSuccess.isValid() ? std::optional<bool>(lateSuccess.toBool()) : std::nullopt,
            QStringLiteral("late"));
        f.turn();
        // Moves time on so that a delayed effect of the late report would show up in the checks
        // below.
        f.shelf.env.scheduler().advance(2000);
        QCOMPARE(f.runner.runningFavoriteID(), f.renameA.id);
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::running);
        // renameB is still waiting: the late report neither dropped the queue, as a real failure
        // would, nor moved it on.
        QCOMPARE(f.runner.favoriteQueue().size(), 1);
        QCOMPARE(f.runner.shakeCount(f.renameA.id), 0);
        QCOMPARE(f.beeps, 0);
        QCOMPARE(f.progress.phase(), Phase::running(std::nullopt));
        QCOMPARE(f.started.size(), 2);
    }

    // The first success leaves a reset to idle pending. The second tap comes at 500 ms, and the
    // next advance passes the moment that reset was due, yet the button must keep showing the new
    // run. Only the second run's own success may return it to idle.
    void successFeedbackKeepsNewRun() {
        RunnerFixture f;
        f.runner.runOrQueueFavorite(f.renameA);
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.shelf.env.scheduler().advance(500);
        f.runner.runOrQueueFavorite(f.renameA);
        f.shelf.env.scheduler().advance(FavoriteRunner::successFeedbackMs);
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::running);
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.shelf.env.scheduler().advance(FavoriteRunner::successFeedbackMs);
        QCOMPARE(f.runner.feedback(f.renameA.id), FavoriteRunFeedback::idle);
    }

    // The folder is asked at every tap, also for a run that must wait; it belongs to that run only.
    void askEachTimeAsksAtEveryTap() {
        RunnerFixture f;
        f.zip.destinationMode = ShelfFavoriteDestinationMode::askEachTime;
        f.zip.destination.reset();
        const QString one = f.shelf.folder(QStringLiteral("one"));
        const QString two = f.shelf.folder(QStringLiteral("two"));
        // Two answers for three taps, so the third panel returns no folder and acts as cancelled.
        f.prompts.folderAnswers = {one, two};
        f.runner.runOrQueueFavorite(f.zip);
        f.runner.runOrQueueFavorite(f.zip);
        f.runner.runOrQueueFavorite(f.zip); // cancelled panel: nothing queued
        QCOMPARE(f.prompts.folderPanels.size(), 3);
        QCOMPARE(f.prompts.folderPanels[0].message, QStringLiteral("Choose Zip output folder"));
        QCOMPARE(f.prompts.folderPanels[0].prompt, QStringLiteral("Choose Folder"));
        QCOMPARE(f.runner.favoriteQueue().size(), 1);
        // The run carries its own copy of the favourite, switched to savedFolder with the chosen
        // path, so a waiting run can start later without asking again. The tapped favourite itself
        // stays on askEachTime.
        QCOMPARE(f.started[0].favorite.destinationMode, ShelfFavoriteDestinationMode::savedFolder);
        QCOMPARE(f.started[0].favorite.destination->path, one);
        QCOMPARE(f.runner.favoriteQueue()[0].favorite.destination->path, two);
        QVERIFY(f.runner.favoriteQueue()[0].favorite.destination->bookmarkData);
        QCOMPARE(f.zip.destinationMode, ShelfFavoriteDestinationMode::askEachTime);
    }

    // A savedFolder favourite without a destination is ignored quietly: no panel opens, and the
    // button stays idle instead of showing a failure as it does for a missing preset.
    void savedFolderMissingRunsNothing() {
        RunnerFixture f;
        f.zip.destination.reset();
        f.runner.runOrQueueFavorite(f.zip);
        QVERIFY(f.started.isEmpty());
        QVERIFY(f.prompts.folderPanels.isEmpty());
        QCOMPARE(f.runner.feedback(f.zip.id), FavoriteRunFeedback::idle);
    }

    void deletedShelfKeepsWaitingRuns() {
        RunnerFixture f;
        f.runner.runOrQueueFavorite(f.renameA);
        f.runner.runOrQueueFavorite(f.renameB);
        f.runner.addPendingFavoriteClears({f.files[0]});
        f.shelf.manager.deleteShelf(*f.shelf.manager.shelf(f.shelf.id));
        f.shelf.env.scheduler().advance(1000); // the removal follows the window's closing
        QVERIFY(!f.runner.shelfExists());
        // Finishing still works without the shelf, but the following turn must not start renameB,
        // which stays in the queue.
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.turn();
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.runner.favoriteQueue().size(), 1);
    }

    // Clears asked for by finished runs wait until the window is idle with an empty queue.
    void pendingClearsWaitForEmptyQueue() {
        RunnerFixture f;
        f.selection.setSelectedIDs({f.files[0].id, f.files[1].id});
        f.runner.runOrQueueFavorite(f.renameA);
        f.runner.runOrQueueFavorite(f.renameB);
        // One selected and one unselected file, to show that a clear does not depend on the
        // selection.
        f.runner.addPendingFavoriteClears({f.files[0], f.files[2]});
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.turn();
        QCOMPARE(f.shelf.files().size(), 3);
        f.runner.finishFavoriteRun(f.runningRun(), true);
        f.turn();
        // Files 0 and 2 go only after the second finish, since renameB was still waiting at the
        // first. The selection shrinks from files 0 and 1 to file 1, so no removed id stays
        // selected.
        QCOMPARE(f.shelf.files().size(), 1);
        QCOMPARE(f.shelf.files()[0].id, f.files[1].id);
        QCOMPARE(f.selection.selectedIDs(), QSet<QUuid>{f.files[1].id});
        QVERIFY(f.runner.pendingFavoriteClearIDs().isEmpty());
    }

    // Scheduling shows nothing inside the call; the warning appears on the next turn, with the
    // given title as the first part of the recorded pair.
    void failureAlertComesAfterTheStep() {
        RunnerFixture f;
        f.runner.scheduleFavoriteFailureAlert(QStringLiteral("Flatten Favorite Failed"), QStringLiteral("x"));
        QVERIFY(f.prompts.warnings.isEmpty());
        f.turn();
        QCOMPARE(f.prompts.warnings.size(), 1);
        QCOMPARE(f.prompts.warnings[0].first, QStringLiteral("Flatten Favorite Failed"));
    }
};

// Runs on a QCoreApplication without a GUI. The moc include below is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFavoriteRunner)
#include "tst_favoriterunner.moc"
