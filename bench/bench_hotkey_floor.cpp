// The floor for bench_hotkey: the least a Qt program does to show a window on a global key, Ctrl+Alt+D
// grabbed on the root window; each press shows or hides its window.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {
constexpr xcb_keycode_t keyD = 40;
constexpr quint16 controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class Toggle final : public QAbstractNativeEventFilter {
public:
    explicit Toggle(QWidget& window)
        : m_window(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        if (static_cast<const xcb_key_press_event_t*>(message)->detail != keyD)
            return false;
        m_window.setVisible(!m_window.isVisible());
        return true;
    }

private:
    QWidget& m_window;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(240, 300);
    Toggle toggle(window);
    app.installNativeEventFilter(&toggle);
    xcb_connection_t* c = app.nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const int lock :
         {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
        xcb_grab_key(c, 1, root, controlAlt | lock, keyD, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(c);
    window.show();
    return QApplication::exec();
}
