/*
 * Slides shelf windows onto a strip at a screen edge, out again while they are wanted, and back.
 * The shelf list holds the stored edge and screen; m_states holds the passing state, where an
 * expandedFrame marks a shelf as tucked. Pointer entries lead through lookAtPointer() to peek(),
 * exits through scheduleRetuck() to retuckSlide(). Hot keys float a shelf to the pointer, and
 * retuckFromCursor() or endFloatingPin() sends it back. Much of this finishes in later event-loop
 * turns, so deferred steps look the shelf up again by its id.
 */
#include "windows_ui/ShelfTuckManager.h"

#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/FrameStepper.h"
#include "platform/MotionCurve.h"
#include "platform/ScreenSpace.h"
#include "platform/SystemSleepWatcher.h"
#include "platform/TimingCurve.h"
#include "platform_ui/DesktopScreens.h"
#include "platform_ui/X11Window.h"
#include "settings/AppSettings.h"
#include "windows/ShelfGeometry.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
constexpr int sleepWatchDelayMs = 2000;

// ShelfGeometry picks screens by index, with a negative index for none. The index must come from a
// list in the same order as DesktopScreens::screens().
QScreen* screenAt(int index) {
    const QList<QScreen*> screens = DesktopScreens::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}

// The cast only lets a const pointer be compared with the list's elements. A screen that is not in
// the list gives -1.
int indexOf(const QScreen* screen) {
    return int(DesktopScreens::screens().indexOf(const_cast<QScreen*>(screen)));
}

int mainScreenIndex() {
    return indexOf(DesktopScreens::mainScreen());
}

// The screen Qt reports for the window, but only while the window is on it: a window moved wholly
// off every screen has none, as on the platform the formulas come from.
int ownScreenIndex(const QWidget* window, const QRectF& frame) {
    const QScreen* own = window->screen();
    if (!own || !DesktopScreens::frame(own).intersects(frame))
        return -1;
    return indexOf(own);
}

QString slideName(TuckEdge edge, bool peek, bool will) {
    if (edge == TuckEdge::left) {
        if (peek)
            return will ? AppNotifications::leftTuckSlideWillPeek : AppNotifications::leftTuckSlideDidPeek;
        return will ? AppNotifications::leftTuckSlideWillRetuck : AppNotifications::leftTuckSlideDidRetuck;
    }
    if (peek)
        return will ? AppNotifications::rightTuckSlideWillPeek : AppNotifications::rightTuckSlideDidPeek;
    return will ? AppNotifications::rightTuckSlideWillRetuck : AppNotifications::rightTuckSlideDidRetuck;
}

// Returns a copy: a change to it reaches the shelf list only through ShelfManager::updateShelf().
// No ShelfManager gives no value, so read-only callers need not check for one.
std::optional<Shelf> storedShelf(const QUuid& id) {
    const ShelfManager* manager = ShelfManager::shared();
    return manager ? manager->shelf(id) : std::nullopt;
}

// Linear in t for position and size alike: from x 0 to x 100, t 0.25 gives 25. t is not clamped,
// so a curve that overshoots 1 would carry the frame past its target.
QRectF interpolate(const QRectF& from, const QRectF& to, qreal t) {
    return {from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
            from.width() + (to.width() - from.width()) * t,
            from.height() + (to.height() - from.height()) * t};
}

} // namespace

ShelfTuckManager& ShelfTuckManager::shared() {
    // The initializer runs once, on the first call, so the wake watch is also set up once. The
    // instance is held by pointer and not destroyed at exit by this function.
    static ShelfTuckManager* instance = [] {
        auto* manager = new ShelfTuckManager(ShelfWindowRegistry::shared());
        // Waking from sleep renews the strips' pointer watch. Watching opens the system bus and asks it
        // who answers for sleep, which would hold up the first shelf window: it starts once the windows
        // are up, and a sleep before then has no watch to renew.
        Scheduler::shared().after(sleepWatchDelayMs, manager, [manager] {
            auto* sleep = new SystemSleepWatcher(manager);
            connect(sleep, &SystemSleepWatcher::didWake, manager, &ShelfTuckManager::handleSystemWake);
        });
        return manager;
    }();
    return *instance;
}

bool ShelfTuckManager::canPlaceWindows() {
    // The prefix test also covers variants such as "wayland-egl". Wayland gives ordinary programs
    // no means of positioning their top-level windows, which tucking depends on.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString ShelfTuckManager::cannotPlaceWindowsText() {
    return QStringLiteral(
        "This desktop does not let programs place their windows, so shelves cannot be tucked");
}

ShelfTuckManager::ShelfTuckManager(QObject* parent)
    : ShelfTuckManager(std::make_unique<ShelfWindowRegistry>(), nullptr, parent) {
}

// The caller keeps ownership of this registry, which must outlive the manager.
ShelfTuckManager::ShelfTuckManager(ShelfWindowRegistry& registry, QObject* parent)
    : ShelfTuckManager(nullptr, &registry, parent) {
}

// Just one of the two registry arguments is set. m_registry is initialized from m_ownRegistry, so
// m_ownRegistry must stay declared before it in the class.
ShelfTuckManager::ShelfTuckManager(std::unique_ptr<ShelfWindowRegistry> own, ShelfWindowRegistry* registry,
                                   QObject* parent)
    : QObject(parent)
    , m_ownRegistry(std::move(own))
    , m_registry(registry ? *registry : *m_ownRegistry)
    , m_pointerWatch([this] { return needsPointerWatch(); },
                     [this](QPointF p, bool moved) { lookAtPointer(p, moved); }) {
    EventBus& center = EventBus::shared();
    center.addObserver(AppNotifications::highlightShelf, this,
                       [this](const Notification& note) { handleHighlightNotification(note); });
    center.addObserver(AppNotifications::shelfReceivedDrop, this, [this](const Notification& note) {
        if (const std::optional<QUuid> id = note.uuid())
            scheduleRetuckAfterDrop(*id);
    });
    center.addObserver(AppNotifications::shelfSizeChanged, this, [this](const Notification&) {
        Scheduler::shared().after(resizeDelayMs, this, [this] { resizeTuckedWindows(); });
    });
    // Without a QGuiApplication there are no screen signals to hear, so the application must exist
    // before the manager for screen changes to be followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this,
                &ShelfTuckManager::handleScreenConfigurationChanged);
        connect(app, &QGuiApplication::screenRemoved, this,
                &ShelfTuckManager::handleScreenConfigurationChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this,
                &ShelfTuckManager::handleScreenConfigurationChanged);
        // Resolution changes and moved desktop panels are signalled by the QScreen itself, so each
        // screen needs its own connections. They end when the screen object is destroyed.
        auto watchScreen = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this,
                    &ShelfTuckManager::handleScreenConfigurationChanged);
            connect(screen, &QScreen::availableGeometryChanged, this,
                    &ShelfTuckManager::handleScreenConfigurationChanged);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        // A second connection to the same signal: the one above books the re-layout, this one
        // starts watching the new screen's geometry.
        connect(app, &QGuiApplication::screenAdded, this, watchScreen);
    }
}

void ShelfTuckManager::setPointer(Pointer pointer) {
    m_pointerWatch.setPointer(std::move(pointer));
}

void ShelfTuckManager::post(const QString& name, const QUuid& id) {
    EventBus::shared().post(name, {{QStringLiteral("id"), QVariant::fromValue(id)}});
}

// --- Registry ---

void ShelfTuckManager::registerWindow(const QUuid& id, QWidget* window) {
    // A replaced window would otherwise go on sending its events to this filter.
    if (QWidget* earlier = m_registry.window(id); earlier && earlier != window)
        earlier->removeEventFilter(this);
    m_registry.add(id, window);
    // Installing the same filter again only moves it to the front in Qt, so registering a window
    // twice does not double its events.
    if (window)
        window->installEventFilter(this);
    m_activeShelfID = id;
}

// The order matters: the timer, the tracking and the cursor monitor are found through the shelf's
// entry in m_states, so they are ended before the entry goes. Removing the expanded frame while
// the entry still exists is also what sends tuckStateChanged for a shelf that was tucked.
void ShelfTuckManager::unregisterWindow(const QUuid& id) {
    invalidateCollapseTimer(id);
    removeTrackingView(id);
    if (QWidget* window = m_registry.window(id))
        window->removeEventFilter(this);
    m_registry.remove(id);
    removeExpandedFrame(id);
    removeCursorMonitor(id);
    m_states.remove(id);
    if (m_activeShelfID == id)
        m_activeShelfID.reset();
}

// --- State ---

const ShelfTuckState* ShelfTuckManager::tuckState(const QUuid& id) const {
    // The pointer leads into m_states and may dangle once an entry is added or removed. Fetch it
    // again after calling anything that can change the hash.
    const auto it = m_states.constFind(id);
    return it == m_states.cend() ? nullptr : &*it;
}

// Does not create an entry, unlike state(). Use it where a shelf without state should stay
// without.
ShelfTuckState* ShelfTuckManager::findState(const QUuid& id) {
    const auto it = m_states.find(id);
    return it == m_states.end() ? nullptr : &*it;
}

// Creates a default entry for an unknown shelf, so use it only to store something. The returned
// reference has the same short life as findState()'s pointer.
ShelfTuckState& ShelfTuckManager::state(const QUuid& id) {
    return m_states[id];
}

// Takes the flag as a member pointer. A shelf without an entry answers false.
bool ShelfTuckManager::flag(const QUuid& id, bool ShelfTuckState::*field) const {
    const ShelfTuckState* s = tuckState(id);
    return s && s->*field;
}

// Collects the ids into a list of their own, so that callers can change m_states while they go
// through them. Hash order is arbitrary, so callers must not depend on the order.
QList<QUuid> ShelfTuckManager::shelvesWhere(const std::function<bool(const ShelfTuckState&)>& test) const {
    QList<QUuid> ids;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        if (test(it.value()))
            ids.append(it.key());
    }
    return ids;
}

std::optional<QRectF> ShelfTuckManager::expandedFrame(const QUuid& id) const {
    const ShelfTuckState* s = tuckState(id);
    return s ? s->expandedFrame : std::nullopt;
}

std::optional<QRectF> ShelfTuckManager::floatingOriginalFrame(const QUuid& id) const {
    const ShelfTuckState* s = tuckState(id);
    return s ? s->floatingOriginalFrame : std::nullopt;
}

bool ShelfTuckManager::hasTrackingView(const QUuid& id) const {
    const ShelfTuckState* s = tuckState(id);
    return s && s->pointerInside;
}

bool ShelfTuckManager::hasCursorMonitor(const QUuid& id) const {
    const ShelfTuckState* s = tuckState(id);
    return s && s->cursorMonitor;
}

bool ShelfTuckManager::hasCollapseTimer(const QUuid& id) const {
    const ShelfTuckState* s = tuckState(id);
    // A timer that has fired leaves its id in the state, so a nonzero id alone does not mean that
    // something is still to come.
    return s && s->collapseTimer && Scheduler::shared().isPending(s->collapseTimer);
}

// A shelf without an entry has never been tucked and counts as having its shadow.
bool ShelfTuckManager::hasShadow(const QUuid& id) const {
    const ShelfTuckState* s = tuckState(id);
    return !s || s->shadow;
}

// tuckStateChanged reports only the step from untucked to tucked. Replacing one frame by another,
// as a header drag or a re-layout does, is silent.
void ShelfTuckManager::setExpandedFrame(const QUuid& id, const QRectF& frame) {
    std::optional<QRectF>& expanded = state(id).expandedFrame;
    const bool added = !expanded;
    expanded = frame;
    if (added)
        emit tuckStateChanged(id);
}

// The counterpart of setExpandedFrame(): a second call finds no frame and sends nothing.
void ShelfTuckManager::removeExpandedFrame(const QUuid& id) {
    ShelfTuckState* s = findState(id);
    if (s && s->expandedFrame) {
        s->expandedFrame.reset();
        emit tuckStateChanged(id);
    }
}

// The flag is stored and shadowChanged sent even when the window is gone; only the window system's
// own shadow needs the window.
void ShelfTuckManager::setShadow(const QUuid& id, bool on) {
    state(id).shadow = on;
    if (QWidget* window = windowForShelf(id))
        X11Window::setCompositorShadow(window->windowHandle(), on);
    emit shadowChanged(id, on);
}

void ShelfTuckManager::invalidateCollapseTimer(const QUuid& id) {
    ShelfTuckState* s = findState(id);
    if (s && s->collapseTimer) {
        Scheduler::shared().cancel(s->collapseTimer);
        s->collapseTimer = 0;
    }
}

// A shelf has one collapse timer, shared by the retuck delay, the reveal hold, the hot-key check
// and the delay after a drop. Arming it for one purpose cancels whatever was pending for another,
// so the last call decides.
void ShelfTuckManager::armCollapseTimer(const QUuid& id, int ms, std::function<void()> fn) {
    invalidateCollapseTimer(id);
    state(id).collapseTimer = Scheduler::shared().after(ms, this, std::move(fn));
}

// The registry is told as well because targetShelfForHotkey() takes its front-to-back order from
// there and not from the window system.
void ShelfTuckManager::orderFront(QWidget* window) {
    window->show();
    window->raise();
    m_registry.bringForward(window);
}

// The shelf list is told even if the window is already gone, so the shelf does not stay listed as
// shown.
void ShelfTuckManager::orderOutAndHide(const QUuid& id, QWidget* window) {
    if (window)
        window->hide();
    if (ShelfManager* manager = ShelfManager::shared())
        manager->hideShelf(id);
}

// --- The tracking view: the pointer on a tucked shelf's window ---

void ShelfTuckManager::installTrackingView(QWidget* window, const QUuid& id) {
    // Comes before the null check, so a call without a window still ends the earlier tracking.
    removeTrackingView(id);
    if (!window)
        return;
    // A pointer already inside is no entry; the end of a tuck peeks for it itself.
    state(id).pointerInside =
        ShelfGeometry::containsPoint(DesktopScreens::frameOf(window), pointerPosition());
    // If the pointer is already inside, the watch must start now: no Enter event will come, and
    // the way out has to be noticed.
    m_pointerWatch.update();
}

// pointerInside has three readings: no value is an untracked shelf, false is a tracked one with
// the pointer away, true one with the pointer on it. Resetting it therefore ends the tracking and
// not merely the hover, and the watch is asked again whether it is still needed.
void ShelfTuckManager::removeTrackingView(const QUuid& id) {
    ShelfTuckState* s = findState(id);
    if (s && s->pointerInside) {
        s->pointerInside.reset();
        m_pointerWatch.update();
    }
}

// Safe to repeat: without a monitor nothing changes and the watch is left alone.
void ShelfTuckManager::removeCursorMonitor(const QUuid& id) {
    ShelfTuckState* s = findState(id);
    if (s && s->cursorMonitor) {
        s->cursorMonitor.reset();
        m_pointerWatch.update();
    }
}

// A strip with the pointer away waits for the window system's enter event; only the way out of a
// window, which a menu's or a drag's pointer grab can hide, is watched.
bool ShelfTuckManager::needsPointerWatch() const {
    // While the pointer is grabbed, Enter may not arrive either, so strips with the pointer away
    // are polled too.
    if (m_pointerGrabbed && std::any_of(m_states.cbegin(), m_states.cend(),
                                        [](const ShelfTuckState& s) { return s.pointerInside.has_value(); }))
        return true;
    // A tracked strip whose pointerInside is false does not keep the watch running; that is what
    // lets polling stop at rest.
    return std::any_of(m_states.cbegin(), m_states.cend(), [](const ShelfTuckState& s) {
        return s.pointerInside.value_or(false) || s.cursorMonitor.has_value();
    });
}

bool ShelfTuckManager::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter only listens: it returns false on each path, so the window still gets its event.
    if (type != QEvent::Enter && type != QEvent::DragEnter && type != QEvent::DragMove)
        return false;
    // The event names a widget and the state is kept by shelf id, so the id is found by searching
    // the registry. Shelves that are not tracked are passed over.
    const QHash<QUuid, QWidget*> windows = m_registry.windows();
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        const ShelfTuckState* s = it.value() == watched ? tuckState(it.key()) : nullptr;
        if (!s || !s->pointerInside)
            continue;
        if (type != QEvent::Enter) {
            // A drag over the window: the drop target reveals the shelf on this same event when it takes
            // the drag; then the pointer on it holds it out for as long as the drag stays, although a
            // drag's grab sends no Enter.
            const QUuid id = it.key();
            // An event filter runs before the widget handles the event. Waiting for the next turn
            // lets the drop target decide first, and holdOutForDrag() then sees whether the shelf
            // was revealed.
            Scheduler::shared().after(0, this, [this, id] { holdOutForDrag(id); });
        } else if (!*s->pointerInside) {
            // Passing false for moved handles the entry alone and leaves the shelves floated to
            // the pointer untouched.
            lookAtPointer(pointerPosition(), false);
            m_pointerWatch.update();
        }
        break;
    }
    return false;
}

void ShelfTuckManager::setPointerGrabbed(bool grabbed) {
    m_pointerGrabbed = grabbed;
    // A grab changes the answer of needsPointerWatch(), so the watch is started or stopped at
    // once.
    m_pointerWatch.update();
}

void ShelfTuckManager::holdOutForDrag(const QUuid& id) {
    // Only the drop target's reveal brings a shelf out for a drag: one it refuses stays on its strip.
    if (const ShelfTuckState* s = findState(id); !s || !s->peeked)
        return;
    lookAtPointer(pointerPosition(), false);
    m_pointerWatch.update();
    // Looked up again because lookAtPointer() may have run peek(). If the pointer was already
    // counted as inside, no entry fired and the reveal's hold timer is still running; it is
    // cancelled here so that the shelf stays out.
    const ShelfTuckState* s = findState(id);
    if (s && s->peeked && s->pointerInside.value_or(false))
        invalidateCollapseTimer(id);
}

void ShelfTuckManager::lookAtPointer(QPointF p, bool moved) {
    // Entries and exits of the tracking areas.
    const QList<QUuid> tracked =
        shelvesWhere([](const ShelfTuckState& s) { return s.pointerInside.has_value(); });
    // Entry and exit handlers change states and notify others, so each round looks up the shelf
    // afresh instead of trusting the collected list.
    for (const QUuid& id : tracked) {
        ShelfTuckState* s = findState(id);
        const QWidget* window = windowForShelf(id);
        if (!s || !s->pointerInside || !window)
            continue;
        // A hidden window counts as left, wherever the pointer is.
        const bool inside =
            window->isVisible() && ShelfGeometry::containsPoint(DesktopScreens::frameOf(window), p);
        if (inside == *s->pointerInside)
            continue;
        // Stored before the handlers run, so the same crossing is not reported again by a look
        // that happens meanwhile or by the next poll.
        s->pointerInside = inside;
        if (inside)
            trackingMouseEntered(id);
        else
            trackingMouseExited(id);
    }

    // The global monitor of shelves floated to the pointer sees only movements.
    if (moved) {
        const QList<QUuid> monitored =
            shelvesWhere([](const ShelfTuckState& s) { return s.cursorMonitor.has_value(); });
        for (const QUuid& id : monitored) {
            const ShelfTuckState* s = findState(id);
            if (!s || !s->cursorMonitor)
                continue;
            // Copied, because the state it lives in can change while the monitor is in use.
            const ShelfTuckState::CursorMonitor monitor = *s->cursorMonitor;
            // A shelf is kept out while the left button is down, so dragging something out of it
            // does not make it slide away under the drag.
            if (s->peeked && monitor.window &&
                !ShelfGeometry::containsPoint(DesktopScreens::frameOf(monitor.window), p) &&
                !leftButtonDown()) {
                const TuckEdge edge = monitor.edge;
                // Several polls may queue this before it runs. The extra calls do nothing more,
                // since retuckFromCursor() stops once the shelf is no longer peeked.
                Scheduler::shared().after(0, this, [this, id, edge] { retuckFromCursor(id, edge); });
            }
        }
    }
}

// --- Screens ---

QScreen* ShelfTuckManager::screenWithNumberString(const std::optional<QString>& number) {
    return screenAt(ShelfGeometry::screenWithNumberString(DesktopScreens::describeScreens(), number));
}

QScreen* ShelfTuckManager::screenOfWindow(const QWidget* window) {
    const QRectF frame = DesktopScreens::frameOf(window);
    return screenAt(ShelfGeometry::screenOfWindow(DesktopScreens::describeScreens(), frame,
                                                  ownScreenIndex(window, frame), mainScreenIndex()));
}

QScreen* ShelfTuckManager::bestTuckScreen(const QWidget* window, TuckEdge edge) {
    const QRectF frame = DesktopScreens::frameOf(window);
    return screenAt(ShelfGeometry::bestTuckScreen(DesktopScreens::describeScreens(), frame, edge,
                                                  ownScreenIndex(window, frame), mainScreenIndex()));
}

// Prefers the window's best screen for the edge, then the main screen, then the first in the list.
// Null is left for the case of no screens at all.
QScreen* ShelfTuckManager::screenForTuck(const QUuid& id, TuckEdge edge) const {
    if (const QWidget* window = windowForShelf(id))
        return bestTuckScreen(window, edge);
    if (QScreen* main = DesktopScreens::mainScreen())
        return main;
    return screenAt(0);
}

// Null means that the shelf is unknown or that no connected screen was matched to the stored one.
// Callers bring their own fallback.
QScreen* ShelfTuckManager::savedTuckScreen(const QUuid& id) const {
    const std::optional<Shelf> shelf = storedShelf(id);
    if (!shelf)
        return nullptr;
    return screenAt(ShelfGeometry::savedTuckScreen(DesktopScreens::describeScreens(), shelf->tuckedEdge,
                                                   shelf->tuckedScreenID, shelf->tuckedScreenName));
}

std::optional<TuckEdge> ShelfTuckManager::tuckedEdgeOfShelf(const QUuid& id) const {
    const std::optional<Shelf> shelf = storedShelf(id);
    return shelf ? shelf->tuckedEdge : std::nullopt;
}

// The saved screen comes first so that a shelf peeks and retucks where it was tucked, even if its
// window now overlaps another screen. The window's position only decides when no saved screen is
// found.
QScreen* ShelfTuckManager::tuckScreenOfShelf(const QUuid& id) const {
    if (QScreen* saved = savedTuckScreen(id))
        return saved;
    const QWidget* window = windowForShelf(id);
    if (!window)
        return nullptr;
    if (const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id))
        return bestTuckScreen(window, *edge);
    return screenOfWindow(window);
}

// Does nothing for a shelf without an edge, since a stored screen belongs to a tuck.
void ShelfTuckManager::rememberTuckScreen(const QUuid& id, const QScreen* screen) {
    ShelfManager* manager = ShelfManager::shared();
    std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
    if (!shelf || !shelf->tuckedEdge || !screen)
        return;
    const std::optional<QString> number = DesktopScreens::displayNumberString(screen);
    const QString name = DesktopScreens::name(screen);
    // Leaving here when nothing changed spares the shelf list a save each time a re-layout or a
    // header drag confirms the same screen.
    if (shelf->tuckedScreenID == number && shelf->tuckedScreenName == name)
        return;
    shelf->tuckedScreenID = number;
    shelf->tuckedScreenName = name;
    manager->updateShelf(*shelf);
    manager->saveShelves();
}

// --- Frames ---

qreal ShelfTuckManager::currentShelfWidth() const {
    return ShelfGeometry::shelfWidth(AppSettings::shared().shelfSize());
}

QRectF ShelfTuckManager::expandedFrameOnScreen(const QScreen* fromScreen, const QScreen* toScreen,
                                               const QRectF& frame) const {
    // With either screen unknown there is nothing to convert between, so the frame is returned as
    // it came.
    if (!fromScreen || !toScreen)
        return frame;
    return ShelfGeometry::expandedFrameOnScreen(
        DesktopScreens::describe(fromScreen), DesktopScreens::describe(toScreen), frame, currentShelfWidth());
}

// Serves shelves whose edge is stored but which have no expanded frame yet. The frame is derived
// from where the window stands now, and an existing one is kept, because by then the window may be
// a strip and its own frame would be the wrong source. Without a window or a screen no frame is
// set, so callers check again.
void ShelfTuckManager::ensureExpandedFrame(const QUuid& id, TuckEdge edge) {
    if (expandedFrame(id))
        return;
    const QWidget* window = windowForShelf(id);
    if (!window)
        return;
    const QScreen* from = screenOfWindow(window);
    const QScreen* to = savedTuckScreen(id);
    if (!to)
        to = bestTuckScreen(window, edge);
    if (!from || !to)
        return;
    setExpandedFrame(id, expandedFrameOnScreen(from, to, DesktopScreens::frameOf(window)));
}

QRectF ShelfTuckManager::stripFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal h) {
    return ShelfGeometry::stripFrame(DesktopScreens::visibleFrame(screen), edge, expandedY, h);
}

QRectF ShelfTuckManager::peekedFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal w,
                                     qreal h) {
    return ShelfGeometry::peekedFrame(DesktopScreens::visibleFrame(screen), edge, expandedY, w, h);
}

// Needs a registered window: value_or() evaluates its argument even when an expanded frame exists,
// so the window's frame is read either way. With no screen the target is the current frame, and
// the slide goes nowhere.
QRectF ShelfTuckManager::tuckTarget(const QUuid& id, TuckEdge edge, bool peeked) const {
    const QWidget* window = windowForShelf(id);
    const QRectF expanded = expandedFrame(id).value_or(DesktopScreens::frameOf(window));
    const QScreen* screen = tuckScreenOfShelf(id);
    if (!screen)
        return DesktopScreens::frameOf(window);
    return peeked ? peekedFrame(screen, edge, expanded.y(), expanded.width(), expanded.height())
                  : stripFrame(screen, edge, expanded.y(), expanded.height());
}

void ShelfTuckManager::placeWindow(QWidget* window, const QRectF& frame) {
    const QRect qt = ScreenSpace::rectToQt(frame, DesktopScreens::primaryGeometry()).toRect();
    // The window keeps its own height; the given frame decides the left and upper edges and the
    // width. toRect() has already rounded these to whole pixels.
    window->setGeometry(qt.x(), qt.y(), qt.width(), window->height());
}

// The latest slide of a window wins. If one slide holds serial 5 and another starts with 6, the
// next step of the first finds 6 and leaves the window alone. The serial guards the movement only,
// not the completion, so a completion must check for itself whatever state it depends on.
void ShelfTuckManager::animateWindowFrame(QWidget* window, const QRectF& target,
                                          std::function<void()> completion) {
    const QPointer<QWidget> guarded(window);
    const QRectF from = DesktopScreens::frameOf(window);
    const quint64 serial = ++m_slideSerial;
    m_slideOwners.insert(window, serial);
    static const MotionCurve curve = MotionCurve::timed(slideMs, TimingCurve::easeInOut());
    FrameStepper::play(
        this, slideMs,
        [this, guarded, from, target, serial](qint64 elapsedMs, bool last) {
            if (!guarded || m_slideOwners.value(guarded) != serial)
                return;
            // The last step uses the target itself, so the end position does not depend on what
            // the curve returns there.
            placeWindow(guarded, last ? target : interpolate(from, target, curve.progressAt(elapsedMs)));
            if (last)
                m_slideOwners.remove(guarded);
        },
        std::move(completion));
}

// --- Hot keys ---

void ShelfTuckManager::setTuckEdge(const QUuid& id, std::optional<TuckEdge> edge) {
    // The edge and screen are stored before anything moves, because peeks, retucks and
    // tuckTarget() read them back from the shelf list.
    ShelfManager* manager = ShelfManager::shared();
    std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
    if (!shelf)
        return;
    // Kept for the end of the method: clearing the edge of a shelf that had none must not disturb
    // its window.
    const std::optional<TuckEdge> oldEdge = shelf->tuckedEdge;
    shelf->tuckedEdge = edge;
    QScreen* screen = edge ? screenForTuck(id, *edge) : nullptr;
    shelf->tuckedScreenID = screen ? DesktopScreens::displayNumberString(screen) : std::nullopt;
    shelf->tuckedScreenName = screen ? std::optional(DesktopScreens::name(screen)) : std::nullopt;
    manager->updateShelf(*shelf);
    manager->saveShelves();
    if (windowForShelf(id))
        m_activeShelfID = id;
    if (edge)
        tuck(id, *edge, screen);
    else if (oldEdge)
        floatFreely(id);
}

// Chooses among visible windows only: first the frontmost one under the pointer, then the active
// shelf, then the frontmost, and last the first in the shelf list. Whatever is chosen becomes the
// active shelf.
std::optional<QUuid> ShelfTuckManager::targetShelfForHotkey() {
    const ShelfManager* manager = ShelfManager::shared();
    if (!manager)
        return std::nullopt;
    // In the shelf list's order, so that the last fallback always picks the same shelf.
    QList<QUuid> candidates;
    for (const Shelf& shelf : manager->shelves()) {
        const QWidget* window = windowForShelf(shelf.id);
        if (window && window->isVisible())
            candidates.append(shelf.id);
    }
    // Filtering the registry's list, rather than sorting the candidates, keeps its stacking order.
    QList<QUuid> frontToBack;
    for (const QUuid& id : m_registry.frontToBack()) {
        if (candidates.contains(id))
            frontToBack.append(id);
    }
    const QPointF p = pointerPosition();
    for (const QUuid& id : std::as_const(frontToBack)) {
        if (ShelfGeometry::containsPoint(DesktopScreens::frameOf(windowForShelf(id)), p)) {
            m_activeShelfID = id;
            return id;
        }
    }
    if (m_activeShelfID && candidates.contains(*m_activeShelfID))
        return m_activeShelfID;
    if (!frontToBack.isEmpty()) {
        m_activeShelfID = frontToBack.first();
        return m_activeShelfID;
    }
    // Reached when visible shelves exist but the registry's front-to-back list names none of them.
    if (!candidates.isEmpty()) {
        m_activeShelfID = candidates.first();
        return m_activeShelfID;
    }
    return std::nullopt;
}

// --- Tuck, peek and retuck ---

void ShelfTuckManager::tuck(const QUuid& id, TuckEdge edge, QScreen* screen) {
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    // Ends pins, floats and timers left from before, which could otherwise move the window again
    // after the tuck.
    clearTransientState(id, true);
    const QScreen* from = screenOfWindow(window);
    QScreen* target = screen ? screen : savedTuckScreen(id);
    if (!target)
        target = bestTuckScreen(window, edge);
    if (!target)
        return;
    // Computed before the slide, while the window still has its full size; the strip and later
    // peeks take their vertical position and height from it.
    const QRectF expanded = expandedFrameOnScreen(from, target, DesktopScreens::frameOf(window));
    // From here on the shelf counts as tucked, although its window has yet to move.
    setExpandedFrame(id, expanded);
    const QRectF strip = stripFrame(target, edge, expanded.y(), expanded.height());
    QPointer<QWidget> guarded(window);
    animateWindowFrame(window, strip, [this, id, guarded, strip] {
        if (!guarded)
            return;
        placeWindow(guarded, strip);
        setShadow(id, false);
        // Tracking starts only after the slide, so the window passing under the pointer on its way
        // does not cause a peek.
        installTrackingView(guarded, id);
        Scheduler::shared().after(0, this, [this, id, guarded] {
            // A turn later the shelf may have been given another window or been set free; then
            // this tuck has no say any more.
            if (!guarded || windowForShelf(id) != guarded || !expandedFrame(id))
                return;
            if (ShelfGeometry::containsPoint(DesktopScreens::frameOf(guarded), pointerPosition()))
                peek(id);
        });
    });
}

void ShelfTuckManager::tuckOnNamedScreen(const std::optional<QString>& number,
                                         const std::optional<QString>& name, const QUuid& id, TuckEdge edge) {
    // The stored number is tried first and the name second. If both fail, tuck() receives null and
    // falls back to the saved or the best screen.
    QScreen* screen = screenWithNumberString(number);
    if (!screen && name)
        screen = screenAt(ShelfGeometry::screenWithName(DesktopScreens::describeScreens(), *name));
    tuck(id, edge, screen);
}

// Leaves the window where it stands. The expanded frame goes last, so that listeners to
// tuckStateChanged find the tracking and the shadow already settled.
void ShelfTuckManager::floatFreely(const QUuid& id) {
    if (!windowForShelf(id))
        return;
    clearTransientState(id, true);
    removeTrackingView(id);
    setShadow(id, true);
    removeExpandedFrame(id);
}

// With unpeek false the shelf keeps its peeked state, which the end of a header drag needs: the
// window is still out under the pointer. The drag flag is not touched here.
void ShelfTuckManager::clearTransientState(const QUuid& id, bool unpeek) {
    if (ShelfTuckState* s = findState(id)) {
        s->pinned = false;
        s->floatingPinned = false;
        s->cursorFloated = false;
        s->floatingOriginalFrame.reset();
        s->rehideAfterHotkeyCycle = false;
    }
    invalidateCollapseTimer(id);
    removeCursorMonitor(id);
    ShelfTuckState* s = findState(id);
    // std::exchange() clears the flag and tells whether it was set, so shelfUnpeeked is posted
    // only for a shelf that was out.
    if (unpeek && s && std::exchange(s->peeked, false))
        post(AppNotifications::shelfUnpeeked, id);
}

void ShelfTuckManager::peek(const QUuid& id) {
    if (isDraggingHeader(id) || isCursorFloated(id))
        return;
    // Comes before the check for being peeked: a pointer returning to a shelf that is already out
    // must still stop the pending retuck.
    invalidateCollapseTimer(id);
    if (isPeeked(id))
        return;
    QWidget* window = windowForShelf(id);
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    // Both are needed: the stored edge gives the side, and the expanded frame gives the height,
    // width and vertical position.
    if (!window || !expandedFrame(id) || !edge)
        return;
    // Set before the slide starts, so a second entry during it does not begin another.
    state(id).peeked = true;
    const QRectF target = tuckTarget(id, *edge, true);
    post(slideName(*edge, true, true), id);
    post(AppNotifications::shelfPeeked, id);
    const TuckEdge slideEdge = *edge;
    animateWindowFrame(window, target, [this, id, slideEdge] {
        // The shelf may have been untucked or sent back during the slide; a shadow and a did-peek
        // notice would then be wrong.
        if (!isPeeked(id) || !windowForShelf(id))
            return;
        setShadow(id, true);
        post(slideName(slideEdge, true, false), id);
    });
}

void ShelfTuckManager::trackingMouseEntered(const QUuid& id) {
    if (windowForShelf(id))
        m_activeShelfID = id;
    peek(id);
}

void ShelfTuckManager::trackingMouseExited(const QUuid& id) {
    if (const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id))
        scheduleRetuck(id, *edge);
}

void ShelfTuckManager::scheduleRetuck(const QUuid& id, TuckEdge edge) {
    if (isDraggingHeader(id))
        return;
    invalidateCollapseTimer(id);
    // The delay gives the pointer time to come back, since peek() cancels the timer.
    if (isPeeked(id))
        armCollapseTimer(id, retuckDelayMs, [this, id, edge] { retuckAfterTimer(id, edge); });
}

void ShelfTuckManager::retuckAfterTimer(const QUuid& id, TuckEdge edge) {
    if (!isPeeked(id) || !windowForShelf(id))
        return;
    // Listeners get retuckAnnounceMs to prepare before the window moves. That wait is a separate
    // call and not the collapse timer, so invalidateCollapseTimer() does not stop it;
    // retuckSlide() checks the state again instead.
    post(AppNotifications::shelfWillRetuck, id);
    Scheduler::shared().after(retuckAnnounceMs, this, [this, id, edge] { retuckSlide(id, edge); });
}

void ShelfTuckManager::retuckSlide(const QUuid& id, TuckEdge edge) {
    QWidget* window = windowForShelf(id);
    if (!isPeeked(id) || !window)
        return;
    const QRectF target = tuckTarget(id, edge, false);
    post(slideName(edge, false, true), id);
    // Posted as the slide begins, although the peeked flag stays set until it ends. During that
    // time peek() takes the shelf as already out and starts no slide against this one.
    post(AppNotifications::shelfUnpeeked, id);
    animateWindowFrame(window, target, [this, id, edge] {
        setShadow(id, false);
        post(slideName(edge, false, false), id);
        if (ShelfTuckState* s = findState(id))
            s->peeked = false;
    });
}

void ShelfTuckManager::beginHeaderDrag(const QUuid& id) {
    invalidateCollapseTimer(id);
    // While this is set, peek() and scheduleRetuck() both refuse, so neither slides the window
    // during the drag.
    state(id).draggingHeader = true;
}

void ShelfTuckManager::endHeaderDrag(const QUuid& id) {
    if (ShelfTuckState* s = findState(id))
        s->draggingHeader = false;
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (const std::optional<QRectF> expanded = expandedFrame(id)) {
        const QRectF frame = DesktopScreens::frameOf(window);
        // y grows upward, so bottom() is the upper edge, and that edge is kept. A frame at y 200
        // and 500 high has its upper edge at 700; an expanded height of 600 then gives y 100.
        qreal y = frame.bottom() - expanded->height();
        if (edge) {
            if (const QScreen* screen = bestTuckScreen(window, *edge)) {
                // The drag may have ended on another screen, which becomes the one for later peeks
                // and retucks.
                rememberTuckScreen(id, screen);
                y = ShelfGeometry::verticalClamp(y, expanded->height(), DesktopScreens::visibleFrame(screen));
            }
        }
        // x stays as it was: tuckTarget() uses only y, width and height and takes the horizontal
        // position from the screen and the edge.
        setExpandedFrame(id, QRectF(expanded->x(), y, expanded->width(), expanded->height()));
    }
    clearTransientState(id, false);
    // Tracking starts afresh because the pointer may be inside or outside after the drag, whatever
    // was noted before it.
    if (edge)
        installTrackingView(window, id);
}

void ShelfTuckManager::revealTuckedShelf(const QUuid& id, bool fromHotkey) {
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (!edge)
        return;
    // Must come before the float and the peek, which both work from the expanded frame.
    ensureExpandedFrame(id, *edge);
    if (!expandedFrame(id))
        return;
    if (fromHotkey) {
        floatTuckedShelfToCursor(id, *edge);
        if (AppSettings::shared().hotkeyPinEnabled()) {
            // A pinned shelf gets neither monitor nor timer: it stays out until the hot key is
            // used again or a drop sends it back.
            state(id).pinned = true;
            return;
        }
        installCursorMonitor(id, *edge);
        const TuckEdge e = *edge;
        // The cursor monitor reacts only to movement. This check catches a pointer that rests
        // outside the window after the float.
        armCollapseTimer(id, floatCheckMs, [this, id, e] {
            const QWidget* window = windowForShelf(id);
            if (window && !ShelfGeometry::containsPoint(DesktopScreens::frameOf(window), pointerPosition()))
                retuckFromCursor(id, e);
        });
        return;
    }
    if (isCursorFloated(id))
        return;
    peek(id);
    const TuckEdge e = *edge;
    // Must follow peek(), which cancels the collapse timer. When the hold ends, scheduleRetuck()
    // adds its own delay before the shelf goes back.
    armCollapseTimer(id, revealHoldMs, [this, id, e] { scheduleRetuck(id, e); });
}

void ShelfTuckManager::highlightShelf(const QUuid& id) {
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    if (!window->isVisible())
        orderFront(window);
    m_activeShelfID = id;
    // The manager observes this notification too. post() sends only the id, so it is handled as
    // one without a hot key and leads to the same plain reveal.
    post(AppNotifications::highlightShelf, id);
    revealTuckedShelf(id, false);
}

// --- Hot-key floats and pins ---

void ShelfTuckManager::handleHighlightNotification(const Notification& notification) {
    const std::optional<QUuid> id = notification.uuid();
    if (!id)
        return;
    // Comparing with a filled optional makes a missing entry count the same as false.
    if (notification.boolean(QStringLiteral("fromHotkey")) != std::optional(true)) {
        revealTuckedShelf(*id, false);
        return;
    }
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(*id);
    // The hot key works as a toggle. A pinned tucked shelf goes back to its strip and a pinned
    // floating one to its old place; otherwise a free shelf flies to the pointer and a tucked one
    // is revealed there. The pins are tested first, or a second press would float the shelf again.
    if (isPinned(*id) && edge) {
        state(*id).pinned = false;
        retuckFromCursor(*id, *edge);
    } else if (isFloatingPinned(*id)) {
        endFloatingPin(*id);
    } else if (windowForShelf(*id) && !edge) {
        floatShelfToCursor(*id);
    } else {
        revealTuckedShelf(*id, true);
    }
}

void ShelfTuckManager::floatTuckedShelfToCursor(const QUuid& id, TuckEdge edge) {
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    invalidateCollapseTimer(id);
    ShelfTuckState& s = state(id);
    // Both flags are needed: peeked lets retuckFromCursor() bring the shelf back, and
    // cursorFloated keeps peek() from pulling it to the edge.
    s.peeked = true;
    s.cursorFloated = true;
    // Away from its edge the shelf is watched by the cursor monitor instead; tracking would start
    // the ordinary retuck as well.
    removeTrackingView(id);
    const QPointF p = pointerPosition();
    const ShelfGeometry::ScreenList screens = DesktopScreens::describeScreens();
    int screen = ShelfGeometry::screenContaining(screens, p);
    if (screen < 0)
        screen = indexOf(screenOfWindow(window));
    if (screen < 0)
        return;
    // The size comes from the expanded frame because the window itself may be a strip at this
    // moment.
    const QSizeF size = expandedFrame(id).value_or(DesktopScreens::frameOf(window)).size();
    const QPointF origin = ShelfGeometry::flownOrigin(screens.at(screen).visibleFrame, p, size);
    animateWindowFrame(window, QRectF(origin, size), [this, id, edge] {
        setShadow(id, true);
        if (!AppSettings::shared().hotkeyPinEnabled())
            installCursorMonitor(id, edge);
    });
    post(AppNotifications::shelfPeeked, id);
}

void ShelfTuckManager::installCursorMonitor(const QUuid& id, TuckEdge edge) {
    // Replaces an earlier monitor, so the call at the end of the slide can repeat the one made
    // when the float began.
    removeCursorMonitor(id);
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    state(id).cursorMonitor = ShelfTuckState::CursorMonitor{window, edge};
    m_pointerWatch.update();
}

void ShelfTuckManager::retuckFromCursor(const QUuid& id, TuckEdge edge) {
    invalidateCollapseTimer(id);
    removeCursorMonitor(id);
    QWidget* window = windowForShelf(id);
    // Also makes repeated calls harmless: the first one clears the peeked flag below.
    if (!isPeeked(id) || !window || !expandedFrame(id))
        return;
    ShelfTuckState& s = state(id);
    // Unlike in retuckSlide(), the flags are cleared before the slide; tracking starts only when
    // it ends.
    s.peeked = false;
    s.cursorFloated = false;
    post(AppNotifications::shelfUnpeeked, id);
    const QRectF target = tuckTarget(id, edge, false);
    QPointer<QWidget> guarded(window);
    animateWindowFrame(window, target, [this, id, guarded] {
        // The window may be gone by now. The three calls here accept that: tracking simply ends,
        // and a shelf due to be hidden is still marked hidden in the list.
        setShadow(id, false);
        installTrackingView(guarded, id);
        rehideIfHotkeyShown(id, guarded);
    });
}

void ShelfTuckManager::floatShelfToCursor(const QUuid& id) {
    QWidget* window = windowForShelf(id);
    if (!window || tuckedEdgeOfShelf(id))
        return;
    const bool pin = AppSettings::shared().hotkeyPinEnabled();
    const QRectF frame = DesktopScreens::frameOf(window);
    // Remembered before the window moves, for endFloatingPin() to return it to. A further float
    // without a pin overwrites it with the place the shelf then has.
    state(id).floatingOriginalFrame = frame;
    const QPointF p = pointerPosition();
    const ShelfGeometry::ScreenList screens = DesktopScreens::describeScreens();
    int screen = ShelfGeometry::screenContaining(screens, p);
    if (screen < 0)
        screen = indexOf(screenOfWindow(window));
    // With no screen found the window stays in place but still comes to the front.
    if (screen >= 0)
        animateWindowFrame(
            window, QRectF(ShelfGeometry::flownOrigin(screens.at(screen).visibleFrame, p, frame.size()),
                           frame.size()));
    if (pin)
        state(id).floatingPinned = true;
    orderFront(window);
}

void ShelfTuckManager::endFloatingPin(const QUuid& id) {
    ShelfTuckState* s = findState(id);
    if (s)
        s->floatingPinned = false;
    QWidget* window = windowForShelf(id);
    if (window && s && s->floatingOriginalFrame) {
        // Taking the frame also clears it, so ending the pin a second time does not pull the
        // window back from where the user has since put it.
        const QRectF frame = *std::exchange(s->floatingOriginalFrame, std::nullopt);
        QPointer<QWidget> guarded(window);
        animateWindowFrame(window, frame, [this, id, guarded] { rehideIfHotkeyShown(id, guarded); });
        return;
    }
    rehideIfHotkeyShown(id, window);
}

void ShelfTuckManager::rehideIfHotkeyShown(const QUuid& id, QWidget* window) {
    ShelfTuckState* s = findState(id);
    // The request to hide is good for one return only, so it is cleared as it is read.
    if (s && std::exchange(s->rehideAfterHotkeyCycle, false))
        orderOutAndHide(id, window);
}

// Concerns pinned shelves alone; for others a drop changes nothing here. If the settings keep pins
// until the hot key, the drop does not end them either.
void ShelfTuckManager::scheduleRetuckAfterDrop(const QUuid& id) {
    const bool hold = AppSettings::shared().hotkeyHoldUntilHotkey();
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (isPinned(id) && edge) {
        if (hold)
            return;
        const TuckEdge e = *edge;
        armCollapseTimer(id, dropRetuckMs, [this, id, e] {
            // The pin is cleared separately because retuckFromCursor() does not do it; left set,
            // the next hot key would try to send the shelf back instead of out.
            if (ShelfTuckState* s = findState(id))
                s->pinned = false;
            retuckFromCursor(id, e);
        });
    } else if (isFloatingPinned(id)) {
        if (hold)
            return;
        armCollapseTimer(id, dropRetuckMs, [this, id] { endFloatingPin(id); });
    }
}

// --- System events ---

void ShelfTuckManager::forEachTuckedWindow(
    const std::function<void(const QUuid&, QWidget*, TuckEdge)>& action) {
    // The ids are gathered first because the actions write to m_states. A shelf that has lost its
    // window or its stored edge is skipped.
    const QList<QUuid> ids =
        shelvesWhere([](const ShelfTuckState& s) { return s.expandedFrame.has_value(); });
    for (const QUuid& id : ids) {
        QWidget* window = windowForShelf(id);
        const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
        if (window && edge)
            action(id, window, *edge);
    }
}

void ShelfTuckManager::resizeTuckedWindows() {
    forEachTuckedWindow([this](const QUuid& id, QWidget* window, TuckEdge edge) {
        const QRectF expanded = expandedFrame(id).value_or(DesktopScreens::frameOf(window));
        const QScreen* screen = savedTuckScreen(id);
        if (!screen)
            screen = screenOfWindow(window);
        if (!screen)
            return;
        const qreal y = ShelfGeometry::verticalClamp(expanded.y(), expanded.height(),
                                                     DesktopScreens::visibleFrame(screen));
        // The new width is stored here but not used by stripFrame(), so it shows the next time the
        // shelf peeks.
        setExpandedFrame(id, QRectF(expanded.x(), y, currentShelfWidth(), expanded.height()));
        animateWindowFrame(window, stripFrame(screen, edge, y, expanded.height()),
                           [this, id] { setShadow(id, false); });
    });
}

void ShelfTuckManager::relayoutTuckedWindows() {
    forEachTuckedWindow([this](const QUuid& id, QWidget* window, TuckEdge edge) {
        QScreen* screen = savedTuckScreen(id);
        if (!screen)
            screen = bestTuckScreen(window, edge);
        if (!screen)
            return;
        // The frame is there: forEachTuckedWindow() picks only shelves that have one.
        const QRectF expanded = *expandedFrame(id);
        const qreal y = ShelfGeometry::verticalClamp(expanded.y(), expanded.height(),
                                                     DesktopScreens::visibleFrame(screen));
        setExpandedFrame(id, QRectF(expanded.x(), y, expanded.width(), expanded.height()));
        // If the saved screen is gone, the substitute is stored as the shelf's screen from now on.
        rememberTuckScreen(id, screen);
        // A shelf floated to the pointer is not pulled to the edge; its updated expanded frame
        // serves when it returns.
        if (!isCursorFloated(id)) {
            const bool peeked = isPeeked(id);
            placeWindow(window, peeked ? peekedFrame(screen, edge, y, expanded.width(), expanded.height())
                                       : stripFrame(screen, edge, y, expanded.height()));
            setShadow(id, peeked);
        }
        // The windows may have moved under a resting pointer, so whether it is inside is taken
        // anew.
        installTrackingView(window, id);
    });
}

void ShelfTuckManager::reinstallTrackingViews() {
    const QList<QUuid> ids =
        shelvesWhere([](const ShelfTuckState& s) { return s.expandedFrame.has_value(); });
    for (const QUuid& id : ids) {
        // Installing again reads the pointer's position afresh and asks the watch whether it has
        // to run.
        if (QWidget* window = windowForShelf(id))
            installTrackingView(window, id);
    }
}

void ShelfTuckManager::handleScreenConfigurationChanged() {
    // A change arrives as several signals at once: one re-layout on the next turn serves them all.
    if (m_screenChangePending)
        return;
    m_screenChangePending = true;
    Scheduler::shared().after(0, this, [this] {
        // Cleared before the re-layout, so a change signalled during it books another one instead
        // of being lost.
        m_screenChangePending = false;
        relayoutTuckedWindows();
    });
}

void ShelfTuckManager::handleSystemWake() {
    Scheduler::shared().after(0, this, [this] { reinstallTrackingViews(); });
}
