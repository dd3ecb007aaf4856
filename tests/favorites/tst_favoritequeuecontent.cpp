// What the ring's queue menu and popover show of a window's runs, and their buttons, over a real runner
// whose tool keeps every run going until the test ends it.
#include "FakeUserPrompts.h"
#include "FavoriteTestShelf.h"

#include "favorites/FavoriteQueueContent.h"
#include "favorites/FavoriteRunner.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"

#include <QTest>

using Phase = ShelfProgressState::Phase;
using Item = FavoriteQueueContent::MenuItem;

namespace {
// Menu items as "text", "-" for the separator and "[Clear Queue]" for the one active item.
QStringList menuTexts(const QList<Item>& items) {
    QStringList out;
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::Kind::text:
            out << item.text;
            break;
        case Item::Kind::separator:
            out << QStringLiteral("-");
            break;
        case Item::Kind::clearQueue:
            out << u'[' + item.text + u']';
            break;
        }
    }
    return out;
}
} // namespace

// A window's runner over a shelf of one file, with rename favourites labelled "F1", "F2"… whose tool
// only records the runs it was given.
class QueueFixture final {
public:
    QueueFixture()
        : runner(shelf.manager, shelf.id, selection, progress) {
        shelf.addFile(QStringLiteral("a.txt"));
        RenamePreset rename;
        rename.id = QUuid::createUuid();
        shelf.presets.get().setRenamePresets({rename});
        presetID = rename.id;
        runner.setToolStarter([this](FavoriteRunner&, const QueuedFavoriteRun& run) { started.append(run); });
    }

    ShelfFavoriteAction favorite(const QString& label) const {
        ShelfFavoriteAction f = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, presetID);
        f.customLabel = label;
        return f;
    }
    // Taps favourites "F1" to "Fn": the first runs, the others wait.
    void tapNumbered(int n) {
        for (int i = 1; i <= n; ++i)
            runner.runOrQueueFavorite(favorite(u'F' + QString::number(i)));
    }
    void finishRunning() { runner.finishFavoriteRun(*runner.runningRunID(), true); }
    void turn() { shelf.env.scheduler().advance(0); }
    QList<Item> strip() const {
        return FavoriteQueueContent::favoriteQueueStrip(runner.runningFavoriteLabel(),
                                                        runner.favoriteQueue());
    }

    FakeUserPrompts prompts;
    FavoriteTestShelf shelf;
    ShelfSelection selection;
    ShelfProgressState progress;
    FavoriteRunner runner;
    QUuid presetID;
    QList<QueuedFavoriteRun> started;
};

class TestFavoriteQueueContent final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Taps of F1…Fn (F1 runs); "between runs": F1 has just finished and F2 has not started yet.
    void menuAndPopoverByQueueLength_data() {
        QTest::addColumn<int>("taps");
        QTest::addColumn<bool>("betweenRuns");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("emptyText");
        const QString running = QStringLiteral("Running: Rename: F1");
        const QString clear = QStringLiteral("[Clear Queue]");
        auto queued = [](int from, int to) {
            QStringList out;
            for (int i = from; i <= to; ++i)
                out << QStringLiteral("Queued: Rename: F%1").arg(i);
            return out;
        };
        QTest::newRow("nothing") << 0 << false << QStringList() << QStringList()
                                 << QStringLiteral("No favorites are queued.");
        QTest::newRow("one running") << 1 << false << QStringList{running} << QStringList()
                                     << QStringLiteral("No more favorites are queued.");
        QTest::newRow("five waiting")
            << 6 << false << QStringList{running} + queued(2, 6) + QStringList{QStringLiteral("-"), clear}
            << QStringList{"2", "3", "4", "5", "6"} << QString();
        QTest::newRow("six waiting") << 7 << false
                                     << QStringList{running} + queued(2, 6) +
                                            QStringList{QStringLiteral("1 more queued"), "-", clear}
                                     << QStringList{"2", "3", "4", "5", "6", "7"} << QString();
        QTest::newRow("seven waiting")
            << 8 << false
            << QStringList{running} + queued(2, 6) + QStringList{QStringLiteral("2 more queued"), "-", clear}
            << QStringList{"2", "3", "4", "5", "6", "7", "8"} << QString();
        QTest::newRow("nine waiting, from the tenth position 9+")
            << 10 << false
            << QStringList{running} + queued(2, 6) + QStringList{QStringLiteral("4 more queued"), "-", clear}
            << QStringList{"2", "3", "4", "5", "6", "7", "8", "9", "9+"} << QString();
        QTest::newRow("between runs, positions from 1")
            << 4 << true << queued(2, 4) + QStringList{QStringLiteral("-"), clear}
            << QStringList{"1", "2", "3"} << QString();
    }
    void menuAndPopoverByQueueLength() {
        QFETCH(int, taps);
        QFETCH(bool, betweenRuns);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, badges);
        QFETCH(QString, emptyText);
        QueueFixture f;
        f.tapNumbered(taps);
        if (betweenRuns)
            f.finishRunning();
        QCOMPARE(menuTexts(f.strip()), menu);

        const FavoriteQueueContent::Popover popover = FavoriteQueueContent::favoriteQueuePopover(f.runner);
        const bool running = taps > 0 && !betweenRuns;
        QCOMPARE(popover.showsCancelCurrent, running);
        QCOMPARE(popover.showsClearWaiting, !badges.isEmpty());
        QCOMPARE(popover.runningLabel,
                 running ? std::optional<QString>(QStringLiteral("Rename: F1")) : std::nullopt);
        QStringList gotBadges, gotTitles, wantTitles;
        for (const FavoriteQueueContent::PopoverRow& row : popover.waiting) {
            gotBadges << row.badge;
            gotTitles << row.title;
        }
        for (int i = taps - int(badges.size()) + 1; i <= taps; ++i)
            wantTitles << QStringLiteral("Rename: F%1").arg(i);
        QCOMPARE(gotBadges, badges);
        QCOMPARE(gotTitles, wantTitles);
        QCOMPARE(popover.emptyText, emptyText);
        QCOMPARE(FavoriteQueueContent::hasFavoriteActivity(f.runner), taps > 0);
    }

    // Two taps of one favourite while another runs: two rows, each with its own position.
    void sameFavoriteQueuedTwice() {
        QueueFixture f;
        const ShelfFavoriteAction twice = f.favorite(QStringLiteral("Twice"));
        f.tapNumbered(1);
        f.runner.runOrQueueFavorite(twice);
        f.runner.runOrQueueFavorite(twice);
        QCOMPARE(menuTexts(f.strip()), (QStringList{"Running: Rename: F1", "Queued: Rename: Twice",
                                                    "Queued: Rename: Twice", "-", "[Clear Queue]"}));
        const auto popover = FavoriteQueueContent::favoriteQueuePopover(f.runner);
        QCOMPARE(popover.waiting, (QList<FavoriteQueueContent::PopoverRow>{{2, "2", "Rename: Twice"},
                                                                           {3, "3", "Rename: Twice"}}));
    }

    // A waiting run keeps the title its favourite had at the tap, also once it runs.
    void queuedRunKeepsItsTitleAfterARelabel() {
        QueueFixture f;
        f.tapNumbered(1);
        ShelfFavoriteAction edited = f.favorite(QStringLiteral("Old name"));
        Shelf s = *f.shelf.manager.shelf(f.shelf.id);
        s.favorites = {edited};
        f.shelf.manager.updateShelf(s);
        f.runner.runOrQueueFavorite(edited);
        edited.customLabel = QStringLiteral("New name");
        s.favorites = {edited};
        f.shelf.manager.updateShelf(s);

        QCOMPARE(menuTexts(f.strip()).value(1), QStringLiteral("Queued: Rename: Old name"));
        QCOMPARE(FavoriteQueueContent::favoriteQueuePopover(f.runner).waiting.value(0).title,
                 QStringLiteral("Rename: Old name"));
        f.finishRunning();
        f.turn();
        QCOMPARE(f.runner.runningFavoriteLabel(), QStringLiteral("Rename: Old name"));
        QCOMPARE(menuTexts(f.strip()), QStringList{QStringLiteral("Running: Rename: Old name")});
    }

    // "Cancel Current" calls whichever cancel handler is installed and shows the ring idle at once; the
    // run itself ends when its handler (or the tool) says so.
    void cancelCurrent_data() {
        QTest::addColumn<bool>("toolHandler");
        QTest::newRow("the runner's own handler") << false;
        QTest::newRow("a tool's handler that ends the run later") << true;
    }
    void cancelCurrent() {
        QFETCH(bool, toolHandler);
        QueueFixture f;
        f.tapNumbered(3);
        int toolCancels = 0;
        if (toolHandler) {
            f.runner.setFavoriteProgressIsManagedByTool(true);
            f.progress.setCancelHandler([&toolCancels] { ++toolCancels; });
        }
        const QUuid run = *f.runner.runningRunID();

        FavoriteQueueContent::cancelCurrentFavoriteRun(f.runner);
        QCOMPARE(f.progress.phase(), Phase::idle());
        QVERIFY(!f.progress.cancelHandler());
        QCOMPARE(toolCancels, toolHandler ? 1 : 0);
        QCOMPARE(f.runner.runningRunID(), run); // nothing ends inside the tap
        f.turn();
        if (toolHandler) {
            QCOMPARE(f.runner.runningRunID(), run); // the tool's handler ends nothing by itself
            f.runner.finishFavoriteRun(run, std::nullopt);
            f.turn();
        }
        // Ended as cancelled; the queue went on with the next waiting run.
        QCOMPARE(f.started.size(), 2);
        QVERIFY(f.runner.runningRunID() != run);
        QCOMPARE(f.runner.runningFavoriteLabel(), QStringLiteral("Rename: F2"));
        QCOMPARE(f.progress.phase(), Phase::running(std::nullopt));
    }

    // With no favourite running another job's ring is left alone, even while runs wait.
    void cancelCurrentWithoutARunningFavoriteDoesNothing() {
        QueueFixture f;
        f.tapNumbered(2);
        f.finishRunning(); // F2 waits for the next turn
        int cancels = 0;
        f.progress.start(QStringLiteral("Archive"), [&cancels] { ++cancels; });
        FavoriteQueueContent::cancelCurrentFavoriteRun(f.runner);
        QCOMPARE(cancels, 0);
        QVERIFY(f.progress.phase().isRunning());
        QCOMPARE(f.runner.favoriteQueue().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFavoriteQueueContent)
#include "tst_favoritequeuecontent.moc"
