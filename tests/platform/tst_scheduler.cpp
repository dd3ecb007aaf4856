// The clock and delayed calls: the manual scheduler that tests drive, the debouncer on top of it, and
// the real scheduler on real timers.
#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

// Checks delayed calls by moving a manual clock by hand, so that order, due times and cancellation
// can be asserted to the millisecond without sleeping. The first tests drive a ManualScheduler
// directly; the debouncer tests put one in place of the shared scheduler through
// ScopedManualScheduler, and the debouncer's waits then follow that clock. RealScheduler is tested
// on real time, with lower bounds and a generous timeout instead of exact moments.
class TestScheduler final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dueCallsRunInOrderOfDueTimeThenOfScheduling() {
        ManualScheduler scheduler;
        const QDateTime start = scheduler.now();
        QStringList log;
        auto note = [&](const QString& what) {
            // The text is copied because the argument of note() is a temporary, gone long before
            // the call runs. The log and the scheduler are locals of the test and can be held by
            // reference.
            return [&log, &scheduler, what] {
                log << what + QLatin1Char('@') + QString::number(scheduler.monotonicMs());
            };
        };
        scheduler.after(300, nullptr, note(QStringLiteral("c")));
        scheduler.after(100, nullptr, note(QStringLiteral("a1")));
        scheduler.after(100, nullptr, note(QStringLiteral("a2")));
        scheduler.after(0, nullptr, note(QStringLiteral("zero")));
        // A negative delay counts as zero. It is due at 0 like the call before it and runs second
        // because it was scheduled second.
        scheduler.after(-5, nullptr, note(QStringLiteral("negative")));
        QCOMPARE(scheduler.pendingCount(), 5);

        scheduler.advance(99);
        QCOMPARE(log, QStringList({QStringLiteral("zero@0"), QStringLiteral("negative@0")}));
        QCOMPARE(scheduler.monotonicMs(), 99);

        // The clock goes from 99 to 349 but stops at each due time on the way, so a1 and a2 read
        // 100 and c reads 300, not 349.
        scheduler.advance(250);
        QCOMPARE(log,
                 QStringList({QStringLiteral("zero@0"), QStringLiteral("negative@0"),
                              QStringLiteral("a1@100"), QStringLiteral("a2@100"), QStringLiteral("c@300")}));
        QCOMPARE(scheduler.monotonicMs(), 349);
        QCOMPARE(scheduler.now(), start.addMSecs(349));
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void callsMadeFromInsideACallCountFromItsDueTime() {
        ManualScheduler scheduler;
        QStringList log;
        scheduler.after(100, nullptr, [&] {
            log << QStringLiteral("outer@") + QString::number(scheduler.monotonicMs());
            // Due at 100 + 50 = 150. Counted from the end of the running advance it would be 250,
            // and the log below would lack it.
            scheduler.after(50, nullptr, [&] {
                log << QStringLiteral("inner@") + QString::number(scheduler.monotonicMs());
            });
            // Due at 100, the moment being handled, so it still runs in this advance and ahead of
            // the call at 120.
            scheduler.after(0, nullptr, [&] {
                log << QStringLiteral("next@") + QString::number(scheduler.monotonicMs());
            });
            scheduler.after(500, nullptr, [&] { log << QStringLiteral("late"); });
        });
        scheduler.after(120, nullptr,
                        [&] { log << QStringLiteral("other@") + QString::number(scheduler.monotonicMs()); });
        scheduler.advance(200);
        QCOMPARE(log, QStringList({QStringLiteral("outer@100"), QStringLiteral("next@100"),
                                   QStringLiteral("other@120"), QStringLiteral("inner@150")}));
        QCOMPARE(scheduler.pendingCount(), 1);
        // The late call is due at 100 + 500 = 600, exactly where this advance ends: the end of an
        // advance is included.
        scheduler.advance(400);
        QCOMPARE(log.last(), QStringLiteral("late"));
    }

    void aCallWhoseContextHasGoneDoesNothing() {
        ManualScheduler scheduler;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        QObject kept;
        scheduler.after(10, context.get(), [&] { ++calls; });
        scheduler.after(10, &kept, [&] { calls += 10; });
        // Gone before the call is due. The two calls add different amounts, so a total of 11 would
        // show that the orphaned one ran too.
        context.reset();
        scheduler.advance(20);
        QCOMPARE(calls, 10);
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void cancelledCallsNeverRun() {
        ManualScheduler scheduler;
        int calls = 0;
        const auto a = scheduler.after(100, nullptr, [&] { ++calls; });
        Scheduler::CallId b = 0;
        // Cancels from inside a running call, within the same advance that would reach the target
        // at 100. The id is captured by reference because it is only assigned after this call is
        // scheduled.
        scheduler.after(50, nullptr, [&] { scheduler.cancel(b); });
        b = scheduler.after(100, nullptr, [&] { calls += 10; });
        QVERIFY(scheduler.isPending(a));
        scheduler.cancel(a);
        QVERIFY(!scheduler.isPending(a));
        scheduler.cancel(a);     // twice is harmless
        scheduler.cancel(12345); // and so is an id never given
        scheduler.advance(200);
        QCOMPARE(calls, 0);
    }

    void debouncerRunsOnceAfterTheLastTrigger() {
        ScopedManualScheduler time;
        QObject context;
        int runs = 0;
        Debouncer save(300, &context, [&] { ++runs; });
        save.trigger();
        time->advance(299);
        QCOMPARE(runs, 0);
        QVERIFY(save.isPending());
        save.trigger(); // again before it fired: the wait starts over
        // The clock now stands at 598. The first trigger's wait would have ended at 300; the
        // second one's ends at 299 + 300 = 599.
        time->advance(299);
        QCOMPARE(runs, 0);
        time->advance(1);
        QCOMPARE(runs, 1);
        QVERIFY(!save.isPending());
        time->advance(1000);
        QCOMPARE(runs, 1);
    }

    void debouncerWithAMaximumDelay() {
        ScopedManualScheduler time;
        QObject context;
        QList<qint64> runs;
        Debouncer save(
            300, &context, [&] { runs.append(time->monotonicMs()); }, 1000);
        // A trigger every 200 ms for 3 s: the action still runs once a second.
        for (int i = 0; i < 15; ++i) {
            // Triggers fall at 0, 200, up to 2800, so the 300 ms wait never runs out by itself.
            // The maximum counts from the first trigger after a run: from 0 it ends at 1000, where
            // the next trigger opens a new span that ends at 2000.
            save.trigger();
            time->advance(200);
        }
        QCOMPARE(runs, (QList<qint64>{1000, 2000, 3000}));
        // A quiet spell after a burst: 300 ms after its last trigger, as without a maximum.
        time->advance(1000);
        // Triggers at 4000 and 4100 give a run at 4100 + 300 = 4400, well before the maximum would
        // end at 5000.
        save.trigger();
        time->advance(100);
        save.trigger();
        time->advance(299);
        QCOMPARE(runs.size(), 3);
        time->advance(1);
        QCOMPARE(runs.last(), 4400);
        QVERIFY(!save.isPending());
    }

    void debouncerFlushAndCancel() {
        ScopedManualScheduler time;
        QObject context;
        int runs = 0;
        Debouncer save(300, &context, [&] { ++runs; });
        save.flush(); // nothing pending: nothing to run
        QCOMPARE(runs, 0);

        save.trigger();
        // Runs the action inside the call and uses up the wait, so the 300 ms that follow bring no
        // second run.
        save.flush();
        QCOMPARE(runs, 1);
        QVERIFY(!save.isPending());
        time->advance(300);
        QCOMPARE(runs, 1);

        save.trigger();
        save.cancel();
        time->advance(300);
        QCOMPARE(runs, 1);
        QCOMPARE(time->pendingCount(), 0);
    }

    void debouncerEndsWithItsContextOrItself() {
        ScopedManualScheduler time;
        int runs = 0;
        auto context = std::make_unique<QObject>();
        Debouncer withContext(300, context.get(), [&] { ++runs; });
        withContext.trigger();
        context.reset();
        {
            // Without a context, only the debouncer's own end at the closing brace can stop its
            // call.
            Debouncer gone(300, nullptr, [&] { runs += 10; });
            gone.trigger();
        }
        // The one call left belongs to withContext: losing the context does not take it off the
        // list, it only keeps the action from running when due. The call of the destroyed
        // debouncer is already gone.
        QCOMPARE(time->pendingCount(), 1);
        time->advance(300);
        QCOMPARE(runs, 0);
    }

    void realSchedulerFiresOnceAndHonoursCancel() {
        RealScheduler scheduler;
        const qint64 before = scheduler.monotonicMs();
        QElapsedTimer clock;
        clock.start();
        int fired = 0;
        int cancelled = 0;
        int orphaned = 0;
        const auto id = scheduler.after(3, this, [&] { ++fired; });
        const auto dropped = scheduler.after(1, this, [&] { ++cancelled; });
        auto context = std::make_unique<QObject>();
        scheduler.after(1, context.get(), [&] { ++orphaned; });
        // The context goes and the cancel follows before the test returns to the event loop, so
        // neither 1 ms call has had a chance to run.
        context.reset();
        scheduler.cancel(dropped);
        QVERIFY(scheduler.isPending(id));
        QVERIFY(!scheduler.isPending(dropped));

        // Ends as soon as the call has run; the 10 s only bound the wait on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 10000);
        QVERIFY(clock.elapsed() >= 3);
        QVERIFY(scheduler.monotonicMs() >= before + 3);
        QVERIFY(!scheduler.isPending(id));
        // Keeps the event loop turning for longer than the delays, so that a repeated, cancelled
        // or orphaned call would show in the counts.
        QTest::qWait(10);
        QCOMPARE(fired, 1);
        QCOMPARE(cancelled, 0);
        QCOMPARE(orphaned, 0);
    }

    void sharedSchedulerCanBeSwappedForAManualOne() {
        Scheduler* real = &Scheduler::shared();
        QVERIFY(dynamic_cast<RealScheduler*>(real));
        {
            ScopedManualScheduler time;
            QCOMPARE(&Scheduler::shared(), &time.get());
        }
        // Leaving the scope brings back the very same object, not merely another real scheduler.
        QCOMPARE(&Scheduler::shared(), real);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
