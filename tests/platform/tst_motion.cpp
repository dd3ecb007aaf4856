// The motion module: every timing curve and the spring against their formulas, a move's course over
// time, the frames of the stepper on the manual clock, and a value moved along them.
#include "platform/AnimatedValue.h"
#include "platform/FrameStepper.h"
#include "platform/MotionCurve.h"
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "platform/TimingCurve.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

namespace {
using Formula = std::function<double(double)>;
using Frames = QList<std::pair<qint64, bool>>;

// A cubic Bézier from (0, 0) to (1, 1) through control points (x1, y1) and (x2, y2): y where x = t.
Formula bezier(double x1, double y1, double x2, double y2) {
    return [=](double t) {
        const auto at = [](double s, double c1, double c2) {
            return 3 * (1 - s) * (1 - s) * s * c1 + 3 * (1 - s) * s * s * c2 + s * s * s;
        };
        double lo = 0;
        double hi = 1;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (at(mid, x1, x2) < t ? lo : hi) = mid;
        }
        return at((lo + hi) / 2, y1, y2);
    };
}

double spring(double response, double damping, double t) {
    const double omega = 2 * std::numbers::pi / response;
    if (damping >= 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-damping * omega * t) *
                   (std::cos(omegaD * t) + damping * omega / omegaD * std::sin(omegaD * t));
}
} // namespace

Q_DECLARE_METATYPE(Formula)
Q_DECLARE_METATYPE(Frames)

class TestMotion final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each named curve at its ends, the middle and the quarters; the Béziers within the accuracy of
    // Qt's solver.
    void timingCurvesFollowTheirFormulas_data() {
        QTest::addColumn<QEasingCurve>("curve");
        QTest::addColumn<Formula>("formula");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("linear") << TimingCurve::linear() << Formula([](double t) { return t; }) << 1e-12;
        QTest::newRow("ease in") << TimingCurve::easeIn() << bezier(0.42, 0, 1, 1) << 1e-3;
        QTest::newRow("ease out") << TimingCurve::easeOut() << bezier(0, 0, 0.58, 1) << 1e-3;
        QTest::newRow("ease in-out") << TimingCurve::easeInOut() << bezier(0.42, 0, 0.58, 1) << 1e-3;
        QTest::newRow("quadratic in")
            << TimingCurve::quadraticIn() << Formula([](double t) { return t * t; }) << 1e-12;
        QTest::newRow("quadratic out") << TimingCurve::quadraticOut()
                                       << Formula([](double t) { return 1 - (1 - t) * (1 - t); }) << 1e-12;
        QTest::newRow("quadratic in-out")
            << TimingCurve::quadraticInOut()
            << Formula([](double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }) << 1e-12;
        QTest::newRow("cubic in") << TimingCurve::cubicIn() << Formula([](double t) { return t * t * t; })
                                  << 1e-12;
        QTest::newRow("cubic out") << TimingCurve::cubicOut()
                                   << Formula([](double t) { return 1 - std::pow(1 - t, 3); }) << 1e-12;
        QTest::newRow("cubic in-out") << TimingCurve::cubicInOut() << Formula([](double t) {
            return t < 0.5 ? 4 * t * t * t : 1 - 4 * std::pow(1 - t, 3);
        }) << 1e-12;
    }
    void timingCurvesFollowTheirFormulas() {
        QFETCH(QEasingCurve, curve);
        QFETCH(Formula, formula);
        QFETCH(double, tolerance);
        for (double t : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
            const double got = curve.valueForProgress(t);
            QVERIFY2(std::abs(got - formula(t)) <= tolerance,
                     qPrintable(QStringLiteral("at %1: %2, formula %3").arg(t).arg(got).arg(formula(t))));
        }
    }

    // A spring released from 0: at rest at the start, along the damped oscillator's solution in
    // between, overshooting (under-damped only) to 1 + e^(-ζπ/√(1-ζ²)) half a damped period after the
    // release, and exactly 1 from the moment it counts as settled: ln(1000) / (ζω).
    void springFollowsTheDampedOscillator_data() {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<int>("settleMs");
        QTest::newRow("shelf files") << 0.3 << 0.8 << 413;
        QTest::newRow("tutorial page") << 0.4 << 0.84 << 524;
        QTest::newRow("tutorial close") << 0.35 << 0.85 << 453;
        QTest::newRow("critically damped") << 0.5 << 1.0 << 550;
        QTest::newRow("bouncy") << 0.25 << 0.5 << 550;
        QTest::newRow("over-damped counts as critical") << 0.5 << 1.5 << 550;
    }
    void springFollowsTheDampedOscillator() {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(int, settleMs);
        const SpringCurve curve(response, damping);
        const double zeta = std::min(damping, 1.0);
        QCOMPARE(curve.settleMs(), settleMs);
        QCOMPARE(curve.valueAt(0), 0.0);
        QCOMPARE(curve.valueAt(-1), 0.0);
        for (double t : {0.01, 0.05, response / 2, response, settleMs / 1000.0 - 0.002}) {
            const double expected = spring(response, zeta, t);
            QVERIFY2(std::abs(curve.valueAt(t) - expected) < 1e-12, qPrintable(QString::number(t)));
        }
        QCOMPARE(curve.valueAt(settleMs / 1000.0), 1.0);
        QCOMPARE(curve.valueAt(10), 1.0);
        // Its envelope has shrunk to a thousandth there, so the last step to rest is under 1 %.
        QVERIFY(std::abs(curve.valueAt((settleMs - 1) / 1000.0) - 1) < 1e-2);
        if (zeta < 1) {
            const double omega = 2 * std::numbers::pi / response;
            const double peakAt = std::numbers::pi / (omega * std::sqrt(1 - zeta * zeta));
            const double peak = 1 + std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta));
            QVERIFY(std::abs(curve.valueAt(peakAt) - peak) < 1e-12);
            QVERIFY(curve.valueAt(peakAt) > 1);
        } else {
            for (double t = 0; t < settleMs / 1000.0; t += 0.01)
                QVERIFY(curve.valueAt(t) <= 1);
        }
    }

    // A move's course: its curve over the duration, exactly 1 from the end on; a spring's duration is
    // its settling time.
    void motionCurveRunsItsCourse_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("expected");
        const double springAt100 = spring(0.3, 0.8, 0.1);
        QTest::newRow("timed, start") << 0 << qint64(0) << 0.0;
        QTest::newRow("timed, half") << 0 << qint64(100) << 0.25;
        QTest::newRow("timed, just before the end") << 0 << qint64(199) << 0.995 * 0.995;
        QTest::newRow("timed, end") << 0 << qint64(200) << 1.0;
        QTest::newRow("timed, after") << 0 << qint64(500) << 1.0;
        QTest::newRow("no time at all") << 1 << qint64(0) << 1.0;
        QTest::newRow("spring, start") << 2 << qint64(0) << 0.0;
        QTest::newRow("spring, on the way") << 2 << qint64(100) << springAt100;
        QTest::newRow("spring, settled") << 2 << qint64(413) << 1.0;
    }
    void motionCurveRunsItsCourse() {
        QFETCH(int, kind);
        QFETCH(qint64, ms);
        QFETCH(double, expected);
        const MotionCurve curve = kind == 0   ? MotionCurve::timed(200, TimingCurve::quadraticIn())
                                  : kind == 1 ? MotionCurve::timed(0, TimingCurve::easeInOut())
                                              : MotionCurve::sprung(SpringCurve(0.3, 0.8));
        QCOMPARE(curve.durationMs(), kind == 0 ? 200 : kind == 1 ? 0 : 413);
        QVERIFY2(std::abs(curve.progressAt(ms) - expected) < 1e-12,
                 qPrintable(QString::number(curve.progressAt(ms))));
    }

    // Frames every 16 ms from the start, the last exactly at the end, then nothing scheduled.
    void stepperFramesLandOnTime_data() {
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<Frames>("frames");
        QTest::newRow("shorter than a frame") << 10 << Frames{{10, true}};
        QTest::newRow("one frame exactly") << 16 << Frames{{16, true}};
        QTest::newRow("partial last frame") << 40 << Frames{{16, false}, {32, false}, {40, true}};
        QTest::newRow("whole frames") << 48 << Frames{{16, false}, {32, false}, {48, true}};
        QTest::newRow("no duration") << 0 << Frames{{1, true}};
    }
    void stepperFramesLandOnTime() {
        QFETCH(int, durationMs);
        QFETCH(Frames, frames);
        ScopedManualScheduler clock;
        QObject context;
        FrameStepper stepper(&context);
        QVERIFY(!stepper.isRunning());
        Frames seen;
        int finished = 0;
        stepper.start(
            durationMs,
            [&](qint64 elapsed, bool last) {
                seen.append({elapsed, last});
                // While a frame runs, the next one is already planned.
                QCOMPARE(stepper.isRunning(), !last);
            },
            [&] {
                QCOMPARE(seen.size(), frames.size());
                ++finished;
            });
        QVERIFY(stepper.isRunning());
        clock->advance(1000);
        QCOMPARE(seen, frames);
        QCOMPARE(finished, 1);
        QVERIFY(!stepper.isRunning());
        QCOMPARE(clock->pendingCount(), 0);
        QCOMPARE(clock->callsMade(), quint64(frames.size()));
    }

    // Stopping, starting afresh from inside a frame, losing the context and running unowned: each
    // leaves no frame behind, and only a sequence that reached its end says so.
    void stepperStopsCleanly() {
        ScopedManualScheduler clock;
        QObject context;
        Frames seen;
        int finished = 0;
        const auto note = [&](qint64 elapsed, bool last) { seen.append({elapsed, last}); };
        const auto done = [&] { ++finished; };

        FrameStepper stepper(&context);
        stepper.start(100, note, done);
        clock->advance(40);
        stepper.stop();
        QVERIFY(!stepper.isRunning());
        QCOMPARE(clock->pendingCount(), 0);
        clock->advance(200);
        QCOMPARE(seen, (Frames{{16, false}, {32, false}}));
        QCOMPARE(finished, 0);

        // A frame that starts it again: the new sequence counts from that moment.
        seen.clear();
        bool restarted = false;
        stepper.start(
            100,
            [&](qint64 elapsed, bool last) {
                note(elapsed, last);
                if (!restarted) {
                    restarted = true;
                    stepper.start(20, note, done);
                }
            },
            done);
        clock->advance(200);
        QCOMPARE(seen, (Frames{{16, false}, {16, false}, {20, true}}));
        QCOMPARE(finished, 1);
        QCOMPARE(clock->pendingCount(), 0);

        // The context goes: no more frames, nothing left waiting once their time has come.
        seen.clear();
        {
            QObject shortLived;
            FrameStepper::play(&shortLived, 100, note, done);
            clock->advance(16);
        }
        clock->advance(200);
        QCOMPARE(seen, (Frames{{16, false}}));
        QCOMPARE(finished, 1);
        QCOMPARE(clock->pendingCount(), 0);

        // Unowned frames run to their end on their own.
        seen.clear();
        FrameStepper::play(&context, 30, note, done);
        clock->advance(100);
        QCOMPARE(seen, (Frames{{16, false}, {30, true}}));
        QCOMPARE(finished, 2);
        QCOMPARE(clock->pendingCount(), 0);
    }

    // A later end keeps the pace of the frames and still lands the last one on it; an earlier one
    // changes nothing.
    void stepperLengthensWithoutLosingItsPace() {
        ScopedManualScheduler clock;
        QObject context;
        FrameStepper stepper(&context);
        Frames seen;
        stepper.start(40, [&](qint64 elapsed, bool last) { seen.append({elapsed, last}); });
        clock->advance(20);
        stepper.lengthen(50);
        stepper.lengthen(30);
        clock->advance(100);
        QCOMPARE(seen, (Frames{{16, false}, {32, false}, {48, false}, {50, true}}));
        QCOMPARE(clock->pendingCount(), 0);
    }

    // Open-ended frames go on until stopped.
    void stepperRunsUntilStopped() {
        ScopedManualScheduler clock;
        QObject context;
        FrameStepper stepper(&context);
        QList<qint64> times;
        bool anyLast = false;
        stepper.start(FrameStepper::untilStopped, [&](qint64 elapsed, bool last) {
            times.append(elapsed);
            anyLast = anyLast || last;
            if (times.size() == 50)
                stepper.stop();
        });
        clock->advance(10'000);
        QVERIFY(!anyLast);
        QCOMPARE(times.size(), 50);
        for (qsizetype i = 0; i < times.size(); ++i)
            QCOMPARE(times.at(i), qint64(16) * (i + 1));
        QCOMPARE(clock->pendingCount(), 0);
    }

    // A value along a timed curve and along a spring: at every frame where its curve puts it, exactly
    // on the target at the end, one change per frame, and nothing ticking at rest.
    void valueMovesFrameByFrame_data() {
        QTest::addColumn<bool>("sprung");
        QTest::newRow("timed") << false;
        QTest::newRow("sprung") << true;
    }
    void valueMovesFrameByFrame() {
        QFETCH(bool, sprung);
        ScopedManualScheduler clock;
        AnimatedValue value(10, nullptr, AnimatedValue::Clock::scheduler);
        int changes = 0;
        connect(&value, &AnimatedValue::changed, &value, [&] { ++changes; });
        const SpringCurve springCurve(0.3, 0.8);
        if (sprung)
            value.springTo(30, springCurve);
        else
            value.animateTo(30, 100, AnimatedValue::Curve::easeInOut);
        const int duration = sprung ? springCurve.settleMs() : 100;
        QCOMPARE(value.target(), 30.0);
        QCOMPARE(value.value(), 10.0);
        QVERIFY(value.isMoving());
        for (int at = 16; at < duration; at += 16) {
            clock->advance(16);
            const double progress = sprung ? spring(0.3, 0.8, at / 1000.0)
                                           : TimingCurve::easeInOut().valueForProgress(at / 100.0);
            QVERIFY2(std::abs(value.value() - (10 + 20 * progress)) < 1e-9, qPrintable(QString::number(at)));
            QCOMPARE(changes, at / 16);
        }
        clock->advance(16);
        QCOMPARE(value.value(), 30.0);
        QVERIFY(!value.isMoving());
        QCOMPARE(changes, (duration + 15) / 16);
        QCOMPARE(clock->pendingCount(), 0);

        // Asked again for where it already is: nothing starts.
        const quint64 calls = clock->callsMade();
        if (sprung)
            value.springTo(30, springCurve);
        else
            value.animateTo(30, 100, AnimatedValue::Curve::easeInOut);
        QCOMPARE(clock->callsMade(), calls);
        QVERIFY(!value.isMoving());
    }

    // A new target in mid-move starts from the value shown then, along its curve from the start, as
    // from rest; setting a value at once stops the move.
    void retargetStartsFromTheShownValue() {
        ScopedManualScheduler clock;
        AnimatedValue value(0, nullptr, AnimatedValue::Clock::scheduler);
        const SpringCurve springCurve(0.3, 0.8);
        value.springTo(100, springCurve);
        clock->advance(96);
        const double shown = value.value();
        QVERIFY2(shown > 10 && shown < 100, qPrintable(QString::number(shown)));
        value.springTo(-50, springCurve);
        QCOMPARE(value.value(), shown);
        QCOMPARE(value.target(), -50.0);
        clock->advance(32);
        QVERIFY(std::abs(value.value() - (shown + (-50 - shown) * spring(0.3, 0.8, 0.032))) < 1e-9);

        // The same target again, by moveTo, still starts a new move from where it is.
        const double before = value.value();
        value.moveTo(-50, MotionCurve::timed(64, TimingCurve::linear()));
        clock->advance(32);
        QVERIFY(std::abs(value.value() - (before + (-50 - before) * 0.5)) < 1e-9);

        value.setImmediately(7);
        QCOMPARE(value.value(), 7.0);
        QCOMPARE(value.target(), 7.0);
        QVERIFY(!value.isMoving());
        QCOMPARE(clock->pendingCount(), 0);
        clock->advance(1000);
        QCOMPARE(value.value(), 7.0);
    }
};

QTEST_GUILESS_MAIN(TestMotion)
#include "tst_motion.moc"
