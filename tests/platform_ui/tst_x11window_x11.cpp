// The compositor check on a real X server: it follows another client taking and giving up the
// compositing manager's selection, and windows shown together share one answer.
#include "platform_ui/X11Window.h"

#include <QApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

namespace {
// A client standing for a compositing manager: it owns _NET_WM_CM_S0 while it has its window.
class StandInCompositor {
public:
    StandInCompositor()
        : m_c(xcb_connect(nullptr, nullptr)) {}
    ~StandInCompositor() { xcb_disconnect(m_c); }
    bool connected() const { return m_c && !xcb_connection_has_error(m_c); }
    void claim() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        static const char name[] = "_NET_WM_CM_S0";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> selection(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr), &free);
        xcb_set_selection_owner(m_c, m_window, selection->atom, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    void giveUp() {
        xcb_destroy_window(m_c, m_window);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
};

void waitPastKeptAnswer() {
    QTest::qWait(X11Window::compositorAnswerKeptMs + 50);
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

        compositor.claim();
        // Asked again within the kept time: the earlier answer.
        QVERIFY(!X11Window::hasCompositor());
        waitPastKeptAnswer();
        QVERIFY(X11Window::hasCompositor());

        compositor.giveUp();
        waitPastKeptAnswer();
        QVERIFY(!X11Window::hasCompositor());
    }
};

QTEST_MAIN(TestX11WindowX11)
#include "tst_x11window_x11.moc"
