// The job state of a shelf window, driven through its operations with time moved by hand.
#include "platform/Scheduler.h"
#include "shelf/ShelfProgressState.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Turns a phase into text, so that a table row can name it and a failed comparison prints
// something readable. QString::arg writes 0.0 as "0" and 0.5 as "0.5", which is how the rows below
// spell them.
QString describe(const ShelfProgressState::Phase& phase) {
    using Case = ShelfProgressState::Phase::Case;
    switch (phase.kind()) {
    case Case::idle:
        return QStringLiteral("idle");
    case Case::done:
        return QStringLiteral("done");
    case Case::error:
        return QStringLiteral("error");
    case Case::running:
        // The fraction is optional: one that is present, even 0, reads "running 0", while none at
        // all reads "spinning".
        return phase.percent() ? QStringLiteral("running %1").arg(*phase.percent())
                               : QStringLiteral("spinning");
    }
    return {};
}

// Runs a script of steps such as "start A", "update 0.5 3/9 1s", "indeterminate 2/9", "reset",
// "fail", "done", "wait 1500".
void play(ShelfProgressState& state, ManualScheduler& clock, const QString& script) {
    // Steps are split at ';' and words at spaces, so a label or count can't contain a space.
    // "update 0.5 3/9 1s" becomes update(0.5, "3/9", "1s"). Missing texts come out empty through
    // value(), but the numbers of update and wait are read with at() and must be given. An empty
    // script runs no step.
    for (const QString& step : script.split(u';', Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(u' ');
        const QString op = w.at(0);
        if (op == u"start")
            state.start(w.value(1));
        else if (op == u"update")
            state.update(w.at(1).toDouble(), w.value(2), w.value(3));
        else if (op == u"indeterminate")
            state.setIndeterminate(w.value(1));
        else if (op == u"reset")
            state.reset();
        else if (op == u"fail")
            state.fail();
        else if (op == u"done")
            state.setPhase(ShelfProgressState::Phase::done());
        else if (op == u"wait")
            clock.advance(w.at(1).toLongLong());
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}
} // namespace

// Tests that create a state first install a ScopedManualScheduler. The 1.5 seconds for which a
// failure is shown then pass only when a test advances the clock, so no real time is spent waiting
// and the edges can be hit to the millisecond.
class TestShelfProgressState final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transitions_data() {
        // Each row gives a script and the four values to be read once its last step is done.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fileCount");
        QTest::addColumn<QString>("eta");
        QTest::newRow("fresh") << ""
                               << "idle"
                               << ""
                               << ""
                               << "";
        QTest::newRow("start") << "start Zipping"
                               << "running 0"
                               << "Zipping"
                               << ""
                               << "";
        QTest::newRow("update") << "start Z; update 0.5 3/9 1s"
                                << "running 0.5"
                                << "Z"
                                << "3/9"
                                << "1s";
        // Neither this nor the next row is clamped to 0 to 1, so whoever draws the fraction
        // receives it as it was reported.
        QTest::newRow("fractions are kept as given") << "start Z; update 1.7 a b"
                                                     << "running 1.7"
                                                     << "Z"
                                                     << "a"
                                                     << "b";
        QTest::newRow("negative fraction") << "start Z; update -0.3 a b"
                                           << "running -0.3"
                                           << "Z"
                                           << "a"
                                           << "b";
        // The count is replaced and the time cleared, while the label from start stays.
        QTest::newRow("indeterminate empties the time") << "start Z; update 0.5 3/9 1s; indeterminate 4/9"
                                                        << "spinning"
                                                        << "Z"
                                                        << "4/9"
                                                        << "";
        QTest::newRow("back to determinate") << "start Z; indeterminate 4/9; update 0.6 5/9 2s"
                                             << "running 0.6"
                                             << "Z"
                                             << "5/9"
                                             << "2s";
        // Reports count only while a job is running; here not even the texts change.
        QTest::newRow("reports before any start") << "update 0.5 a b; indeterminate c"
                                                  << "idle"
                                                  << ""
                                                  << ""
                                                  << "";
        // The texts stay at "a" and "b" from the last report before done, so a late report can't
        // disturb a finished job.
        QTest::newRow("reports after done")
            << "start Z; update 0.5 a b; done; update 0.9 c d; indeterminate e"
            << "done"
            << "Z"
            << "a"
            << "b";
        // reset clears the label as well, whereas done and fail leave the texts standing.
        QTest::newRow("reports after reset") << "start Z; reset; update 0.9 c d"
                                             << "idle"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("done stays") << "start Z; done; wait 60000"
                                    << "done"
                                    << "Z"
                                    << ""
                                    << "";
        // start sets the label and a fraction of 0, but count and time stay until the first report
        // of the new job.
        QTest::newRow("a new start keeps the old texts") << "start A; update 0.5 3/9 1s; start B"
                                                         << "running 0"
                                                         << "B"
                                                         << "3/9"
                                                         << "1s";
        QTest::newRow("fail keeps the texts") << "start Z; update 0.5 3/9 1s; fail"
                                              << "error"
                                              << "Z"
                                              << "3/9"
                                              << "1s";
        QTest::newRow("reports after fail") << "start Z; fail; update 0.5 a b"
                                            << "error"
                                            << "Z"
                                            << ""
                                            << "";
        // One millisecond short of the limit; together with the next row this fixes the edge at
        // exactly 1500.
        QTest::newRow("failure shown 1.5 s") << "start Z; fail; wait 1499"
                                             << "error"
                                             << "Z"
                                             << ""
                                             << "";
        QTest::newRow("then idle, texts untouched") << "start Z; update 0.5 3/9 1s; fail; wait 1500"
                                                    << "idle"
                                                    << "Z"
                                                    << "3/9"
                                                    << "1s";
        // The first failure is due to end at 1500 and the second comes at 1000. After 500 more it
        // is idle, so a repeated fail doesn't begin the time anew; if it did, the error would last
        // until 2500.
        QTest::newRow("fail twice: idle 1.5 s after the first") << "start Z; fail; wait 1000; fail; wait 500"
                                                                << "idle"
                                                                << "Z"
                                                                << ""
                                                                << "";
        // A job started while the failure shows is not thrown back to idle.
        QTest::newRow("start after fail keeps running")
            << "start Z; fail; wait 1000; start Y; wait 500; update 0.4 a b"
            << "running 0.4"
            << "Y"
            << "a"
            << "b";
        // The time of the earlier failure runs out here too, but it may only end an error, not a
        // finished job.
        QTest::newRow("done after fail stays") << "start Z; fail; done; wait 1500"
                                               << "done"
                                               << "Z"
                                               << ""
                                               << "";
        // The first failure would end at 1500. Job Y fails at 1000 and the script stops at 2000,
        // past that old end, yet the error still shows: the old timer must not cut the new failure
        // short.
        QTest::newRow("a second job's failure gets its full 1.5 s")
            << "start Z; fail; wait 1000; start Y; fail; wait 1000"
            << "error"
            << "Y"
            << ""
            << "";
        // 1000 + 1500 = 2500, the full time counted from the second failure.
        QTest::newRow("and then returns") << "start Z; fail; wait 1000; start Y; fail; wait 1500"
                                          << "idle"
                                          << "Y"
                                          << ""
                                          << "";
    }
    void transitions() {
        QFETCH(QString, script);
        // Declared before the state, so the manual clock is in place when the state is made and is
        // still there when it is destroyed.
        ScopedManualScheduler clock;
        ShelfProgressState state;
        play(state, clock.get(), script);
        QFETCH(QString, phase);
        QFETCH(QString, label);
        QFETCH(QString, fileCount);
        QFETCH(QString, eta);
        QCOMPARE(describe(state.phase()), phase);
        QCOMPARE(state.label(), label);
        QCOMPARE(state.fileCountLabel(), fileCount);
        QCOMPARE(state.etaString(), eta);
    }

    void cancelHandlersAreDroppedUncalled() {
        ScopedManualScheduler clock;
        ShelfProgressState state;
        int calls = 0;
        // Counts its calls; the count must still be 0 at the end.
        const auto handler = [&calls] { ++calls; };

        state.start(QStringLiteral("A"), handler);
        QVERIFY(state.cancelHandler());
        // Starting over a running job replaces its handler without calling it.
        state.start(QStringLiteral("B"), handler);
        state.reset();
        QVERIFY(!state.cancelHandler());
        state.start(QStringLiteral("C"), handler);
        state.fail();
        // A failed job can no longer be cancelled, so fail drops the handler as reset does.
        QVERIFY(!state.cancelHandler());
        state.start(QStringLiteral("D"));
        QVERIFY(!state.cancelHandler());
        QCOMPARE(calls, 0);
    }

    void phaseEquality() {
        using Phase = ShelfProgressState::Phase;
        // Both are running, but a known fraction of 0 and no fraction at all are different phases:
        // one is a bar at its start, the other a spinner.
        QVERIFY(Phase::running(0.0) != Phase::running(std::nullopt));
        QVERIFY(Phase::running(0.5) == Phase::running(0.5));
        QVERIFY(Phase::running(0.5) != Phase::running(0.6));
        QVERIFY(Phase::running(std::nullopt) == Phase::running(std::nullopt));
        QVERIFY(Phase::idle() != Phase::done());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN is unequal even to itself, and the phase follows that plain rule for doubles. Two
        // such phases therefore never count as the same.
        QVERIFY(Phase::running(nan) != Phase::running(nan));
    }

    void observersSeeEveryNewFraction() {
        ScopedManualScheduler clock;
        ShelfProgressState state;
        // Attached before start(), because the change from idle to running is among those counted.
        QSignalSpy phase(&state, &ShelfProgressState::phaseChanged);
        QSignalSpy files(&state, &ShelfProgressState::fileCountLabelChanged);
        state.start(QStringLiteral("Z"));
        state.update(0.1, QStringLiteral("1/3"), {});
        state.update(0.2, QStringLiteral("1/3"), {});
        state.update(0.2, QStringLiteral("1/3"), {});
        // Three changes: start to 0, then 0.1, then 0.2. The repeated 0.2 is the same phase and
        // sends nothing.
        QCOMPARE(phase.count(), 3);
        // The count changes once, from empty to "1/3"; reporting the same text again stays silent.
        QCOMPARE(files.count(), 1);
    }

    void failureTimerOutlivedByNothing() {
        ScopedManualScheduler clock;
        // On the heap, so that it can be deleted while the timer of its failure is still pending.
        auto* state = new ShelfProgressState;
        state->start(QStringLiteral("Z"));
        state->fail();
        // Makes sure that there is a timer to outlive the state; without one the rest would prove
        // nothing.
        QCOMPARE(clock->pendingCount(), 1);
        delete state;
        // 2000 is past the 1500 at which the failure would end. A callback that still used the
        // deleted state would run now.
        clock->advance(2000);
        QCOMPARE(clock->pendingCount(), 0);
    }
};

// No window is needed: the state is observed through its getters and signals alone.
QTEST_GUILESS_MAIN(TestShelfProgressState)
#include "tst_shelfprogressstate.moc"
