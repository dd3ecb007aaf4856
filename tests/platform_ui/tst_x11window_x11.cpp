// The compositor check on a real X server: it follows another client taking and giving up the
// compositing manager's selection, windows shown together share one answer, and an answer asked ahead is
// taken only while fresh.
#include "StandInCompositor.h"
#include "platform_ui/X11Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
void waitPastKeptAnswer() {
    QTest::qWait(X11Window::compositorAnswerKeptMs + 50);
}

// Claimed meanwhile, the kept answer still says there is no compositor; asked afresh, there is one.
void claimIsSeenWhenAskedAfresh(StandInCompositor& compositor) {
    compositor.claim();
    QVERIFY(!X11Window::hasCompositor());
    waitPastKeptAnswer();
    QVERIFY(X11Window::hasCompositor());
}

// The server handles one client's requests in order, but another client's may come between them: a round
// trip on the program's own connection makes sure what it sent before has been answered.
void serverHasAnsweredUs() {
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
} // namespace

class TestX11WindowX11 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void compositorIsFollowed() {
        StandInCompositor compositor;
        QVERIFY(compositor.connected());
        waitPastKeptAnswer();
        QVERIFY(!X11Window::hasCompositor());

        claimIsSeenWhenAskedAfresh(compositor);
        if (QTest::currentTestFailed())
            return;

        compositor.giveUp();
        waitPastKeptAnswer();
        QVERIFY(!X11Window::hasCompositor());
    }

    // Asked ahead, the answer is the display's at the asking, taken while it is fresh; once stale, it is
    // asked again rather than taken.
    void compositorAskedAhead() {
        StandInCompositor compositor;
        QVERIFY(compositor.connected());
        waitPastKeptAnswer();
        X11Window::askCompositor();
        serverHasAnsweredUs();
        compositor.claim();
        QVERIFY(!X11Window::hasCompositor());

        waitPastKeptAnswer();
        X11Window::askCompositor();
        compositor.giveUp();
        waitPastKeptAnswer();
        QVERIFY(!X11Window::hasCompositor());
        claimIsSeenWhenAskedAfresh(compositor);
        compositor.giveUp();
    }
};

QTEST_MAIN(TestX11WindowX11)
#include "tst_x11window_x11.moc"
