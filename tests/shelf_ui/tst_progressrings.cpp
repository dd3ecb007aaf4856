// The header's progress ring button and the tuck strip's badge, shown offscreen, painted and tapped;
// their help texts and queue badges as tables; the favourites' shake.
#include "platform/Scheduler.h"
#include "shelf_ui/FavoriteShakeEffect.h"
#include "shelf_ui/ShelfProgressRingButton.h"
#include "shelf_ui/TuckHandleProgressMini.h"

#include "ManualAnimationDriver.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include <memory>

using Phase = ShelfProgressState::Phase;
// Lets the data tables carry a phase in a column of its own.
Q_DECLARE_METATYPE(ShelfProgressState::Phase)

namespace {
// Each colour stands apart by channel, so pixelsLike can tell what was painted: in the tests below
// blue is a running job, green a finished one, red a failed one and orange the queue badge.
RingStyle::Colors testColors() {
    return {Qt::black,         QColor(0, 0, 255),   QColor(0, 200, 0),
            QColor(255, 0, 0), QColor(255, 150, 0), Qt::white};
}

// How much of a colour the image shows inside a rectangle (device pixels), by dominant channel.
int pixelsLike(const QImage& image, const QRect& area, Qt::GlobalColor channel) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent pixels, such as the faint edge of a smoothed arc, do not count.
            if (c.alpha() < 100)
                continue;
            // The limits keep the test colours apart: the orange (255, 150, 0) counts as yellow
            // but not as red, because its green is not below 100. A channel other than these four
            // matches nothing and gives 0.
            const bool match = (channel == Qt::red && c.red() > 150 && c.green() < 100 && c.blue() < 100) ||
                               (channel == Qt::green && c.green() > 120 && c.red() < 100 && c.blue() < 100) ||
                               (channel == Qt::blue && c.blue() > 150 && c.red() < 100 && c.green() < 100) ||
                               (channel == Qt::yellow && c.red() > 200 && c.green() > 100 && c.blue() < 80);
            count += match;
        }
    }
    return count;
}

// Sends the event straight to the widget, so no real pointer is needed and the widget has handled
// it on return. The same point serves as widget and window position, which is right only for a
// top-level widget, as the tests use.
void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}
} // namespace

// Tables check the texts and taps; the painting tests drive a real widget and count coloured
// pixels in what it grabs. Time has two sources, neither of them the real clock: m_driver moves
// the animations, and each test's ScopedManualScheduler moves the timers. A painting test
// therefore changes the ShelfProgressState, steps the driver far enough for the change to finish,
// and only then grabs. The state is declared before the widget that holds a pointer to it, so it
// is destroyed after it.
class TestProgressRings final : public QObject {
    Q_OBJECT
private:
    ManualAnimationDriver m_driver;

private Q_SLOTS:
    // Installed once, before any test makes a widget, so the animations of all tests run on it.
    void initTestCase() { m_driver.install(); }

    // The rows fix which text wins: the time left comes before the file count, and the plain click
    // hint stands alone when both are empty. A favourite's click opens its activity, where another
    // job's click cancels. The queue suffix goes after whichever text was chosen.
    void helpText_data() {
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("eta");
        QTest::addColumn<QString>("files");
        QTest::addColumn<bool>("customizer");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("expected");
        const Phase run = Phase::running(0.4);
        QTest::newRow("favourite, not running") << true << Phase::done() << "1s"
                                                << "3" << false << 0 << "View favorite activity";
        // Both texts are given, and only the time left may appear.
        QTest::newRow("favourite, time left")
            << true << run << "About 5 s left"
            << "3 of 9" << false << 0 << "About 5 s left · click to view favorite activity";
        QTest::newRow("favourite, files")
            << true << Phase::running(std::nullopt) << ""
            << "3 of 9" << false << 0 << "Converting 3 of 9 · click to view favorite activity";
        QTest::newRow("favourite, no texts") << true << run << ""
                                             << "" << false << 0 << "Click to view favorite activity";
        // The texts "x" and "y" are there to be ignored: an idle ring speaks only of the
        // customizer.
        QTest::newRow("idle") << false << Phase::idle() << "x"
                              << "y" << false << 0 << "Customize shelf";
        QTest::newRow("idle, customizer open") << false << Phase::idle() << ""
                                               << "" << true << 0 << "Close customizer";
        QTest::newRow("done") << false << Phase::done() << ""
                              << "" << false << 0 << "Saving…";
        QTest::newRow("error") << false << Phase::error() << ""
                               << "" << false << 0 << "Export failed";
        QTest::newRow("running, time left") << false << run << "About 5 s left"
                                            << "3 of 9" << false << 0 << "About 5 s left — click to cancel";
        QTest::newRow("running, files") << false << run << ""
                                        << "3 of 9" << false << 0 << "Converting 3 of 9 — click to cancel";
        QTest::newRow("running, no texts") << false << run << ""
                                           << "" << false << 0 << "Click to cancel";
        QTest::newRow("queued suffix") << false << Phase::idle() << ""
                                       << "" << false << 1 << "Customize shelf · 1 queued";
        // The tooltip says 12, where the badge for the same count would say "9+".
        QTest::newRow("queued suffix keeps the exact number")
            << true << run << ""
            << "" << false << 12 << "Click to view favorite activity · 12 queued";
    }
    void helpText() {
        QFETCH(bool, favorite);
        QFETCH(Phase, phase);
        QFETCH(QString, eta);
        QFETCH(QString, files);
        QFETCH(bool, customizer);
        QFETCH(int, queued);
        QFETCH(QString, expected);
        // Called without a button, so the table tests the wording apart from any widget or job.
        QCOMPARE(ShelfProgressRingButton::helpText(favorite, phase, eta, files, customizer, queued),
                 expected);
    }

    // 9 is the last count shown as it is; from 10 on the text stays "9+", and 0 gives an empty
    // text.
    void queueBadgeText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("nine") << 9 << "9";
        QTest::newRow("ten") << 10 << "9+";
        QTest::newRow("many") << 250 << "9+";
    }
    void queueBadgeText() {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(ShelfProgressRingButton::queueBadgeText(count), expected);
    }

    // An idle handler is set in every row and a running handler only where runningTapGiven says
    // so. Without one, a tap on a running ring cancels the job and resets it.
    void tapOnTheHeaderRing_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("runningTapGiven");
        QTest::addColumn<QString>("expectedCalls");
        QTest::addColumn<QString>("expectedPhase");
        QTest::newRow("idle") << Phase::idle() << true << "idle tap"
                              << "idle";
        QTest::newRow("running: cancel, then reset") << Phase::running(0.3) << false << "cancel while running"
                                                     << "idle";
        QTest::newRow("spinning: cancel, then reset")
            << Phase::running(std::nullopt) << false << "cancel while running"
            << "idle";
        // The given handler takes the place of the cancel: the job is not cancelled and goes on
        // running.
        QTest::newRow("running with the header's action") << Phase::running(0.3) << true << "running tap"
                                                          << "running";
        QTest::newRow("done: nothing") << Phase::done() << false << ""
                                       << "done";
        // A running handler is given here too, but must not be called once the job has failed.
        QTest::newRow("error: nothing") << Phase::error() << true << ""
                                        << "error";
    }
    void tapOnTheHeaderRing() {
        QFETCH(Phase, phase);
        QFETCH(bool, runningTapGiven);
        QFETCH(QString, expectedCalls);
        QFETCH(QString, expectedPhase);
        ScopedManualScheduler clock;
        ShelfProgressState state;
        QStringList calls;
        // The handler notes the phase at the moment it is called, which proves that the cancel
        // comes before the reset. The other way round, the list would hold a plain "cancel".
        state.start(QStringLiteral("Zipping…"), [&] {
            calls << (state.phase().isRunning() ? QStringLiteral("cancel while running")
                                                : QStringLiteral("cancel"));
        });
        // Comes after start(), which brings the handler, so that the row's phase replaces the one
        // start() left.
        state.setPhase(phase);

        ShelfProgressRingButton button(&state);
        button.setObjectName(QStringLiteral("progressRing"));
        button.setOnIdleTap([&] { calls << QStringLiteral("idle tap"); });
        if (runningTapGiven)
            button.setOnRunningTap([&] { calls << QStringLiteral("running tap"); });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(13, 18));

        // Joining the calls checks their number, order and kind at once; an empty text means that
        // the tap called nothing.
        QCOMPARE(calls.join(u", "), expectedCalls);
        // Asks for running first, so the fraction does not matter: 0.3 and an unknown fraction
        // both read "running". What matches none of the first three counts as an error.
        const QString shown = state.phase().isRunning()        ? QStringLiteral("running")
                              : state.phase() == Phase::idle() ? QStringLiteral("idle")
                              : state.phase() == Phase::done() ? QStringLiteral("done")
                                                               : QStringLiteral("error");
        QCOMPARE(shown, expectedPhase);
        if (expectedCalls == u"cancel while running") {
            // The reset must also drop the handler and the label, so nothing of the cancelled job
            // is left for the next one.
            QVERIFY(!state.cancelHandler());
            QVERIFY(state.label().isEmpty());
        }
    }

    // The strip badge is given no tap handlers: a tap cancels a running job, with or without a
    // known fraction, and leaves a finished or failed one as it is.
    void tapOnTheStripBadge_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<bool>("idleAfter");
        QTest::newRow("running") << Phase::running(0.3) << 1 << true;
        QTest::newRow("spinning") << Phase::running(std::nullopt) << 1 << true;
        QTest::newRow("done") << Phase::done() << 0 << false;
        QTest::newRow("error") << Phase::error() << 0 << false;
    }
    void tapOnTheStripBadge() {
        QFETCH(Phase, phase);
        QFETCH(int, cancels);
        QFETCH(bool, idleAfter);
        ScopedManualScheduler clock;
        ShelfProgressState state;
        // A counter rather than a flag, so a handler called twice by one tap fails the test.
        int cancelled = 0;
        state.start(QStringLiteral("Converting"), [&] { ++cancelled; });
        state.setPhase(phase);
        TuckHandleProgressMini badge(&state, Qt::magenta, QStringLiteral("tray"));
        badge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&badge));
        QTest::mouseClick(&badge, Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(cancelled, cancels);
        QCOMPARE(state.phase() == Phase::idle(), idleAfter);
    }

    // Takes one button through a job's whole life: idle, half done, hovered, finished, failed and
    // idle again. Each step starts from the picture the one before left, so the order matters.
    void ringShowsTheJob() {
        ScopedManualScheduler clock;
        ShelfProgressState state;
        ShelfProgressRingButton button(&state);
        button.setColors(testColors());
        button.setIcon(QStringLiteral("tray"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.toolTip(), QStringLiteral("Customize shelf"));

        const qreal dpr = button.devicePixelRatio();
        // A grabbed picture is in device pixels, so the logical rectangle is scaled: at a ratio of
        // 2, area(14, 6, 12, 24) becomes x 28, y 12, 24 wide and 48 high.
        const auto area = [dpr](qreal x, qreal y, qreal w, qreal h) {
            return QRect(qRound(x * dpr), qRound(y * dpr), qRound(w * dpr), qRound(h * dpr));
        };
        // The ring's centre is at (13, 18); its right half and left half.
        const QRect rightHalf = area(14, 6, 12, 24);
        // The halves leave out the strip from x 12 to 14 round the centre line, where the ends of
        // a half arc lie and would count for both sides.
        const QRect leftHalf = area(0, 6, 12, 24);

        state.start(QStringLiteral("Zipping…"), [] {});
        // Both texts are empty, which is why the tooltip below is the bare click hint.
        state.update(0.5, QString(), QString());
        // Lets the arc finish moving to its new length; a grab before this could show it on the
        // way.
        m_driver.step(1000);
        QImage image = button.grab().toImage();
        // Half a ring from the top, clockwise: the right half only.
        QVERIFY(pixelsLike(image, rightHalf, Qt::blue) > 10);
        QCOMPARE(pixelsLike(image, leftHalf, Qt::blue), 0);
        QCOMPARE(button.toolTip(), QStringLiteral("Click to cancel"));

        // Hovered, the arc gives way to the cancel cross.
        hover(&button, true);
        m_driver.step(300);
        QCOMPARE(pixelsLike(button.grab().toImage(), rightHalf, Qt::blue), 0);
        hover(&button, false);
        // Lets the cross fade out again, so the next phases are not painted as hovered.
        m_driver.step(300);

        state.setPhase(Phase::done());
        m_driver.step(1000);
        image = button.grab().toImage();
        // The left half was empty at 0.5, so green there shows that the finished ring goes all the
        // way round.
        QVERIFY(pixelsLike(image, leftHalf, Qt::green) > 10);
        QCOMPARE(pixelsLike(image, rightHalf, Qt::blue), 0);
        QCOMPARE(button.toolTip(), QStringLiteral("Saving…"));

        state.fail();
        m_driver.step(1000);
        image = button.grab().toImage();
        QVERIFY(pixelsLike(image, leftHalf, Qt::red) > 10);
        QCOMPARE(pixelsLike(image, leftHalf, Qt::green), 0);
        QCOMPARE(button.toolTip(), QStringLiteral("Export failed"));

        // Two clocks in turn: the scheduler ends the time for which a failure is shown, then the
        // driver plays the change back to the idle look. Stepping the driver alone would leave the
        // failure standing.
        clock->advance(ShelfProgressState::failureDisplayMs);
        m_driver.step(1000);
        QCOMPARE(pixelsLike(button.grab().toImage(), leftHalf, Qt::red), 0);
        QCOMPARE(button.toolTip(), QStringLiteral("Customize shelf"));
    }

    // Compares whole pictures, since a turning arc has no fixed place where pixels could be
    // counted.
    void spinningRingTurnsUntilTheFractionIsKnown() {
        ScopedManualScheduler clock;
        ShelfProgressState state;
        ShelfProgressRingButton button(&state);
        button.setColors(testColors());
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const qreal dpr = button.devicePixelRatio();
        const QRect leftHalf(0, qRound(6 * dpr), qRound(12 * dpr), qRound(24 * dpr));

        // No fraction known: the arc goes round.
        state.start(QStringLiteral("Zipping…"), [] {});
        state.setIndeterminate(QString());
        m_driver.step(1000);
        const QImage turning = button.grab().toImage();
        // The arc had a full second to settle, so a difference after a further 250 ms comes from
        // the turning and not from its first appearance.
        m_driver.step(250);
        const QImage quarterOn = button.grab().toImage();
        QVERIFY(quarterOn != turning);
        m_driver.step(250);
        QVERIFY(button.grab().toImage() != quarterOn);

        // Then the fraction's arc, from the top, standing still.
        state.update(0.25, QString(), QString());
        // A quarter arc runs from the top clockwise to the right, so the left half must be free of
        // blue once the turning has ended.
        m_driver.step(1000);
        const QImage still = button.grab().toImage();
        QCOMPARE(pixelsLike(still, leftHalf, Qt::blue), 0);
        m_driver.step(250);
        // An equal picture 250 ms later proves that the arc stands still, which the pixel count
        // alone would not show.
        QCOMPARE(button.grab().toImage(), still);
    }

    // The pointer stays over the ring for the whole test. For another job that hides the arc
    // behind the cross; with favourite activity set, the blue must remain.
    void favouriteRunsShowNoCrossAndABadge() {
        ScopedManualScheduler clock;
        ShelfProgressState state;
        ShelfProgressRingButton button(&state);
        button.setColors(testColors());
        button.setFavoriteActivity(true);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        state.start(QStringLiteral("Favorite"));
        state.update(0.5, QString(), QString());
        hover(&button, true);
        m_driver.step(1000);
        const qreal dpr = button.devicePixelRatio();
        const QRect rightHalf(qRound(14 * dpr), qRound(6 * dpr), qRound(12 * dpr), qRound(24 * dpr));
        QVERIFY(pixelsLike(button.grab().toImage(), rightHalf, Qt::blue) > 10);

        // The top right corner, from x 19 to 31 and y 0 to 12 before scaling.
        const QRect badgeCorner(qRound(19 * dpr), 0, qRound(12 * dpr), qRound(12 * dpr));
        // Without this count, the later one could be met by something other than the badge.
        QCOMPARE(pixelsLike(button.grab().toImage(), badgeCorner, Qt::yellow), 0);
        button.setQueueCount(3);
        m_driver.step(1000);
        QVERIFY(pixelsLike(button.grab().toImage(), badgeCorner, Qt::yellow) > 20);
        QCOMPARE(button.toolTip(), QStringLiteral("Click to view favorite activity · 3 queued"));
        // Going back to 0 must take the badge away again, not leave it showing the last count.
        button.setQueueCount(0);
        m_driver.step(1000);
        QCOMPARE(pixelsLike(button.grab().toImage(), badgeCorner, Qt::yellow), 0);
    }

    void stripBadgeShowsTheCrossOnHoverForEveryJob() {
        ScopedManualScheduler clock;
        ShelfProgressState state;
        TuckHandleProgressMini badge(&state, Qt::magenta, QStringLiteral("tray"));
        badge.setColors(testColors());
        badge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&badge));
        // No cancel handler is given, and hovering must still put the cross in the arc's place,
        // unlike on the header's ring during a favourite.
        state.start(QStringLiteral("Favorite"));
        state.update(0.9, QString(), QString());
        m_driver.step(1000);
        // The size comes from a grab and so is already in device pixels; it needs no scaling.
        const QRect all(QPoint(0, 0), badge.grab().size());
        QVERIFY(pixelsLike(badge.grab().toImage(), all, Qt::blue) > 5);
        hover(&badge, true);
        m_driver.step(500);
        QCOMPARE(pixelsLike(badge.grab().toImage(), all, Qt::blue), 0);
        // The pointer leaves before the failure, so that the cross does not hide the red counted
        // below.
        hover(&badge, false);

        state.setPhase(Phase::error());
        m_driver.step(1000);
        QVERIFY(pixelsLike(badge.grab().toImage(), all, Qt::red) > 5);
    }

    // The expected values fit 5 * sin(3 * pi * data): at 1/6 the sine is 1 and x is 5, at 1/2 it
    // is -1 and x is -5. At whole numbers it is 0, so the icon is back in place after each
    // failure, however many came before.
    void shake_data() {
        QTest::addColumn<double>("data");
        QTest::addColumn<double>("expectedX");
        QTest::newRow("at rest") << 0.0 << 0.0;
        QTest::newRow("after one failure") << 1.0 << 0.0;
        QTest::newRow("after two failures") << 2.0 << 0.0;
        QTest::newRow("first crest") << 1.0 / 6 << 5.0;
        QTest::newRow("first trough") << 0.5 << -5.0;
    }
    void shake() {
        QFETCH(double, data);
        QFETCH(double, expectedX);
        const FavoriteShakeEffect effect{5, 3, data};
        const QTransform t = effect.effectValue({100, 30});
        // A sine at a multiple of pi is not exactly 0 in floating point, hence the small
        // tolerance.
        QVERIFY2(std::abs(t.dx() - expectedX) < 1e-9, qPrintable(QString::number(t.dx())));
        QCOMPARE(t.dy(), 0.0);
        // At rest the transform may be the plain identity, which does not count as translating.
        QVERIFY(t.isTranslating() || t.isIdentity());
    }
};

QTEST_MAIN(TestProgressRings)
#include "tst_progressrings.moc"
