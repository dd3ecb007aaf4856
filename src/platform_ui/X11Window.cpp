#include "platform_ui/X11Window.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <xcb/xcb.h>

#include <QHash>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The screen number of the display name, as Xlib reads it (":1.2" is screen 2); 0 when it names none.
int defaultScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int n = display.mid(dot + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}
// Atoms live as long as the X server: each is asked for once, not at every window's showing. The first
// question asks for those a shelf window's showing needs all at once, one wait instead of one each; asked
// ahead with `askStandardAtoms`, their answers are there by the time they are needed.
struct AtomCache {
    std::mutex mutex;
    xcb_connection_t* cachedFor = nullptr;
    QHash<QByteArray, xcb_atom_t> atoms;
    QList<std::pair<QByteArray, xcb_intern_atom_cookie_t>> asked;
};

AtomCache& atomCache() {
    static AtomCache cache;
    return cache;
}

// With the cache's lock held.
void askStandardAtomsLocked(AtomCache& cache, xcb_connection_t* c) {
    if (cache.cachedFor == c)
        return;
    cache.atoms.clear();
    cache.asked.clear();
    cache.cachedFor = c;
    for (const QByteArray& name :
         {QByteArray("WM_WINDOW_ROLE"), QByteArray("_NET_WM_STATE"), QByteArray("_NET_WM_STATE_SKIP_TASKBAR"),
          QByteArray("_COMPTON_SHADOW"), "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber())})
        cache.asked.append({name, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData())});
}

xcb_atom_t atom(xcb_connection_t* c, const QByteArray& name) {
    AtomCache& cache = atomCache();
    const std::lock_guard lock(cache.mutex);
    askStandardAtomsLocked(cache, c);
    if (const auto it = cache.atoms.constFind(name); it != cache.atoms.cend())
        return *it;
    const bool asked = std::any_of(cache.asked.cbegin(), cache.asked.cend(),
                                   [&name](const auto& question) { return question.first == name; });
    if (!asked)
        cache.asked.append({name, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData())});
    for (const auto& [askedName, cookie] : std::as_const(cache.asked)) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(c, cookie, nullptr), &free);
        if (reply && reply->atom != XCB_ATOM_NONE)
            cache.atoms.insert(askedName, reply->atom);
    }
    cache.asked.clear();
    return cache.atoms.value(name, XCB_ATOM_NONE);
}

// The root of the window's screen; asked of the server only when it has more than one screen.
std::optional<xcb_window_t> rootOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (screens.rem == 1)
        return screens.data->root;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &free);
    if (!tree)
        return std::nullopt;
    return tree->root;
}

// Sends what is queued for a window on screen. A window not shown yet gets it with the requests that map
// it, which Qt sends at once: sending it before would wake the server once more for each window opened.
void flushIfShown(xcb_connection_t* c, const QWindow* window) {
    if (window->isVisible())
        xcb_flush(c);
}

// A window property naming the native window whose _NET_WM_STATE has been set here before.
constexpr char stateSetFor[] = "brimvaleNetWmStateSetFor";

} // namespace

bool X11Window::isActive() {
    return connection() != nullptr;
}

void X11Window::setWindowRole(QWindow* window, const QString& role) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    const QByteArray value = role.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom(c, "WM_WINDOW_ROLE"),
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.constData());
    flushIfShown(c, window);
}

void X11Window::setCompositorShadow(QWindow* window, bool on) {
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return;
    const xcb_atom_t shadow = atom(c, "_COMPTON_SHADOW");
    if (shadow == XCB_ATOM_NONE)
        return;
    const uint32_t value = on ? 1 : 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), shadow, XCB_ATOM_CARDINAL,
                        32, 1, &value);
    flushIfShown(c, window);
}

namespace {
// Windows shown together (a restore, Show all) share one answer instead of asking once each.
struct CompositorAnswer {
    xcb_connection_t* answeredFor = nullptr;
    QElapsedTimer askedAt;
    std::optional<xcb_get_selection_owner_cookie_t> pending;
    bool answer = false;
};

CompositorAnswer& compositorAnswer() {
    static CompositorAnswer answer;
    return answer;
}

bool answerIsFresh(const CompositorAnswer& state, xcb_connection_t* c) {
    return state.answeredFor == c && state.askedAt.isValid() &&
           state.askedAt.elapsed() < X11Window::compositorAnswerKeptMs;
}
} // namespace

void X11Window::askStandardAtoms() {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    AtomCache& cache = atomCache();
    const std::lock_guard lock(cache.mutex);
    askStandardAtomsLocked(cache, c);
    xcb_flush(c);
}

void X11Window::askCompositor() {
    xcb_connection_t* c = connection();
    CompositorAnswer& state = compositorAnswer();
    if (!c || answerIsFresh(state, c))
        return;
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber()));
    if (selection == XCB_ATOM_NONE)
        return;
    if (state.pending && state.answeredFor == c)
        xcb_discard_reply(c, state.pending->sequence);
    state.pending = xcb_get_selection_owner(c, selection);
    state.answeredFor = c;
    state.askedAt.start();
    xcb_flush(c);
}

bool X11Window::hasCompositor() {
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    // Asks only when the last question is no longer fresh.
    askCompositor();
    CompositorAnswer& state = compositorAnswer();
    if (state.answeredFor != c)
        return false;
    if (state.pending) {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
            xcb_get_selection_owner_reply(c, *std::exchange(state.pending, std::nullopt), nullptr), &free);
        state.answer = reply && reply->owner != XCB_WINDOW_NONE;
    }
    return state.answer;
}

std::optional<QList<quintptr>> X11Window::stackingOrder() {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = defaultScreenNumber(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    if (!screens.data || stacking == XCB_ATOM_NONE)
        return std::nullopt;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, screens.data->root, stacking, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr),
        &free);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW)
        return std::nullopt;
    const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    QList<quintptr> windows;
    for (int i = 0, n = xcb_get_property_value_length(reply.get()) / 4; i < n; ++i)
        windows.append(data[i]);
    return windows;
}

void X11Window::setSkipTaskbar(QWindow* window, bool skip) {
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    const bool setBefore = window->property(stateSetFor).value<quint32>() == id;
    window->setProperty(stateSetFor, QVariant::fromValue<quint32>(id));
    if (window->isVisible()) {
        const std::optional<xcb_window_t> root = rootOf(c, id);
        if (!root)
            return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = 1; // from a normal application
        xcb_send_event(c, 0, *root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else if (!setBefore) {
        // A window never mapped has no state of its own yet, and Qt merges its states into what it
        // finds when it maps the window: nothing to read, nothing to take away.
        if (skip)
            xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    } else {
        QList<xcb_atom_t> atoms;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr),
            &free);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            atoms = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
        }
        atoms.removeAll(skipTaskbar);
        if (skip)
            atoms.append(skipTaskbar);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.constData());
    }
    flushIfShown(c, window);
}

void X11Window::setTransientForGroup(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const std::optional<xcb_window_t> root = rootOf(c, id);
    if (!root)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &*root);
    xcb_flush(c);
}

bool X11Window::isViewable(quintptr window) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr),
        &free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11Window::leftButtonPressed() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return false;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, it.data->root), nullptr), &free);
    return reply && (reply->mask & XCB_BUTTON_MASK_1);
}
