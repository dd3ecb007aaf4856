#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWindow;

// What the X server knows of our windows beyond Qt's reach. Every call does nothing (or answers for a
// display that composites) when the application does not run on X11.
class X11Window final {
public:
    X11Window() = delete;

    static bool isActive();
    // Sets WM_WINDOW_ROLE, by which window managers and scripts tell our windows apart; Qt 6 has no
    // call for it. The window needs its native handle.
    static void setWindowRole(QWindow* window, const QString& role);
    // Whether a compositing manager owns the screen's _NET_WM_CM_S<n> selection, so that translucent
    // pixels show what lies behind them rather than black. The answer is kept for
    // `compositorAnswerKeptMs`.
    static bool hasCompositor();
    static constexpr int compositorAnswerKeptMs = 250;
    // Ask ahead, without waiting, what a shelf window's making and showing will ask: the atoms it names
    // (once per display), then whether a compositing manager runs (an answer `hasCompositor` takes while
    // it is fresh). Asked while the program waits for something else, the first window waits for none.
    static void askStandardAtoms();
    static void askCompositor();
    // Keeps the window out of the task bar (_NET_WM_STATE_SKIP_TASKBAR) or lets it in. A window not on
    // screen gets the state in its property, which Qt keeps when it maps the window; a mapped one asks
    // the window manager. The window needs its native handle.
    static void setSkipTaskbar(QWindow* window, bool skip);
    // Makes the window transient for its whole window group (WM_TRANSIENT_FOR set to the root window),
    // so window managers keep it above every window of the program, whichever of them is raised or
    // clicked, without giving it the focus. Qt writes its own value when it maps a window, so this is
    // for a window on screen. The window needs its native handle.
    static void setTransientForGroup(QWindow* window);
    // Asks a compositing manager to draw the window's drop shadow or to leave it out (_COMPTON_SHADOW,
    // which picom and its forerunners read; window managers that draw shadows themselves ignore it).
    // The window needs its native handle.
    static void setCompositorShadow(QWindow* window, bool on);
    // Whether the left mouse button is down anywhere on the display, also over other programs' windows;
    // false when the server cannot be asked.
    static bool leftButtonPressed();
    // The client windows in the window manager's stacking order, bottom to top
    // (_NET_CLIENT_LIST_STACKING); none when the window manager publishes no order.
    static std::optional<QList<quintptr>> stackingOrder();
    // Whether the native window and all its ancestors are mapped, as the server has it now (a round
    // trip); false when the server cannot be asked.
    static bool isViewable(quintptr window);
};
