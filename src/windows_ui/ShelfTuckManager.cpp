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
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {
QScreen* screenAt(int index) {
    const QList<QScreen*> screens = DesktopScreens::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}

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

std::optional<Shelf> storedShelf(const QUuid& id) {
    const ShelfManager* manager = ShelfManager::shared();
    return manager ? manager->shelf(id) : std::nullopt;
}

QRectF interpolate(const QRectF& from, const QRectF& to, qreal t) {
    return {from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
            from.width() + (to.width() - from.width()) * t,
            from.height() + (to.height() - from.height()) * t};
}

} // namespace

ShelfTuckManager& ShelfTuckManager::shared() {
    static ShelfTuckManager* instance = [] {
        auto* manager = new ShelfTuckManager;
        // Waking from sleep renews the strips' pointer watch.
        auto* sleep = new SystemSleepWatcher(manager);
        connect(sleep, &SystemSleepWatcher::didWake, manager, &ShelfTuckManager::handleSystemWake);
        return manager;
    }();
    return *instance;
}

bool ShelfTuckManager::canPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString ShelfTuckManager::cannotPlaceWindowsText() {
    return QStringLiteral(
        "This desktop does not let programs place their windows, so shelves cannot be tucked");
}

ShelfTuckManager::ShelfTuckManager(QObject* parent)
    : QObject(parent) {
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
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this,
                &ShelfTuckManager::handleScreenConfigurationChanged);
        connect(app, &QGuiApplication::screenRemoved, this,
                &ShelfTuckManager::handleScreenConfigurationChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this,
                &ShelfTuckManager::handleScreenConfigurationChanged);
        auto watchScreen = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this,
                    &ShelfTuckManager::handleScreenConfigurationChanged);
            connect(screen, &QScreen::availableGeometryChanged, this,
                    &ShelfTuckManager::handleScreenConfigurationChanged);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(app, &QGuiApplication::screenAdded, this, watchScreen);
    }
}

void ShelfTuckManager::setPointer(Pointer pointer) {
    m_pointer = std::move(pointer);
}

QPointF ShelfTuckManager::pointerPosition() const {
    return m_pointer.position ? m_pointer.position() : DesktopScreens::cursorPosition();
}

bool ShelfTuckManager::leftButtonDown() const {
    return m_pointer.leftButtonDown ? m_pointer.leftButtonDown() : X11Window::leftButtonPressed();
}

void ShelfTuckManager::post(const QString& name, const QUuid& id) {
    EventBus::shared().post(name, {{QStringLiteral("id"), QVariant::fromValue(id)}});
}

// --- Registry ---

QHash<QUuid, QWidget*> ShelfTuckManager::windows() const {
    QHash<QUuid, QWidget*> result;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value())
            result.insert(it.key(), it.value());
    }
    return result;
}

QWidget* ShelfTuckManager::windowForShelf(const QUuid& id) const {
    return m_windows.value(id);
}

void ShelfTuckManager::registerWindow(const QUuid& id, QWidget* window) {
    m_windows.insert(id, window);
    m_frontOrder.removeAll(id);
    m_frontOrder.prepend(id);
    m_activeShelfID = id;
}

void ShelfTuckManager::unregisterWindow(const QUuid& id) {
    invalidateCollapseTimer(id);
    removeTrackingView(id);
    m_windows.remove(id);
    m_frontOrder.removeAll(id);
    removeExpandedFrame(id);
    m_peekedIDs.remove(id);
    m_isDraggingHeader.remove(id);
    removeCursorMonitor(id);
    m_pinnedIDs.remove(id);
    m_floatingPinnedIDs.remove(id);
    m_floatingOriginalFrames.remove(id);
    m_cursorFloatIDs.remove(id);
    m_rehideAfterHotkeyCycleIDs.remove(id);
    m_shadows.remove(id);
    if (m_activeShelfID == id)
        m_activeShelfID.reset();
}

std::optional<QRectF> ShelfTuckManager::expandedFrame(const QUuid& id) const {
    const auto it = m_expandedFrames.constFind(id);
    if (it == m_expandedFrames.cend())
        return std::nullopt;
    return *it;
}

std::optional<QRectF> ShelfTuckManager::floatingOriginalFrame(const QUuid& id) const {
    const auto it = m_floatingOriginalFrames.constFind(id);
    if (it == m_floatingOriginalFrames.cend())
        return std::nullopt;
    return *it;
}

bool ShelfTuckManager::hasCollapseTimer(const QUuid& id) const {
    const auto it = m_collapseTimers.constFind(id);
    return it != m_collapseTimers.cend() && Scheduler::shared().isPending(*it);
}

void ShelfTuckManager::setExpandedFrame(const QUuid& id, const QRectF& frame) {
    const bool added = !m_expandedFrames.contains(id);
    m_expandedFrames.insert(id, frame);
    if (added)
        emit tuckStateChanged(id);
}

void ShelfTuckManager::removeExpandedFrame(const QUuid& id) {
    if (m_expandedFrames.remove(id))
        emit tuckStateChanged(id);
}

void ShelfTuckManager::setShadow(const QUuid& id, bool on) {
    m_shadows.insert(id, on);
    if (QWidget* window = m_windows.value(id))
        X11Window::setCompositorShadow(window->windowHandle(), on);
    emit shadowChanged(id, on);
}

void ShelfTuckManager::invalidateCollapseTimer(const QUuid& id) {
    if (const auto it = m_collapseTimers.constFind(id); it != m_collapseTimers.cend()) {
        Scheduler::shared().cancel(*it);
        m_collapseTimers.erase(it);
    }
}

void ShelfTuckManager::armCollapseTimer(const QUuid& id, int ms, std::function<void()> fn) {
    invalidateCollapseTimer(id);
    m_collapseTimers.insert(id, Scheduler::shared().after(ms, this, std::move(fn)));
}

void ShelfTuckManager::orderFront(QWidget* window) {
    window->show();
    window->raise();
    const QUuid id = m_windows.key(window);
    if (!id.isNull()) {
        m_frontOrder.removeAll(id);
        m_frontOrder.prepend(id);
    }
}

void ShelfTuckManager::orderOutAndHide(const QUuid& id, QWidget* window) {
    if (window)
        window->hide();
    if (ShelfManager* manager = ShelfManager::shared())
        manager->hideShelf(id);
}

// --- The tracking view: the pointer on a tucked shelf's window ---

void ShelfTuckManager::installTrackingView(QWidget* window, const QUuid& id) {
    removeTrackingView(id);
    if (!window)
        return;
    // A pointer already inside is no entry; the end of a tuck peeks for it itself.
    m_trackingViews.insert(id,
                           ShelfGeometry::containsPoint(DesktopScreens::frameOf(window), pointerPosition()));
    updatePointerWatch();
}

void ShelfTuckManager::removeTrackingView(const QUuid& id) {
    if (m_trackingViews.remove(id))
        updatePointerWatch();
}

void ShelfTuckManager::removeCursorMonitor(const QUuid& id) {
    if (m_cursorMonitors.remove(id))
        updatePointerWatch();
}

void ShelfTuckManager::updatePointerWatch() {
    const bool needed = !m_trackingViews.isEmpty() || !m_cursorMonitors.isEmpty();
    if (needed && !m_pollCall) {
        m_lastPolledPointer = pointerPosition();
        m_pollCall = Scheduler::shared().after(pointerPollMs, this, [this] { pollPointer(); });
    } else if (!needed && m_pollCall) {
        Scheduler::shared().cancel(m_pollCall);
        m_pollCall = 0;
    }
}

void ShelfTuckManager::pollPointer() {
    m_pollCall = 0;
    const QPointF p = pointerPosition();
    const bool moved = m_lastPolledPointer != p;
    m_lastPolledPointer = p;

    // Entries and exits of the tracking areas.
    const QList<QUuid> tracked = m_trackingViews.keys();
    for (const QUuid& id : tracked) {
        const auto it = m_trackingViews.find(id);
        const QWidget* window = windowForShelf(id);
        if (it == m_trackingViews.end() || !window)
            continue;
        const bool inside =
            window->isVisible() && ShelfGeometry::containsPoint(DesktopScreens::frameOf(window), p);
        if (inside == *it)
            continue;
        *it = inside;
        if (inside)
            trackingMouseEntered(id);
        else
            trackingMouseExited(id);
    }

    // The global monitor of shelves floated to the pointer sees only movements.
    if (moved) {
        const QList<QUuid> monitored = m_cursorMonitors.keys();
        for (const QUuid& id : monitored) {
            const auto it = m_cursorMonitors.constFind(id);
            if (it == m_cursorMonitors.cend())
                continue;
            const CursorMonitor monitor = *it;
            if (m_peekedIDs.contains(id) && monitor.window &&
                !ShelfGeometry::containsPoint(DesktopScreens::frameOf(monitor.window), p) &&
                !leftButtonDown()) {
                const TuckEdge edge = monitor.edge;
                Scheduler::shared().after(0, this, [this, id, edge] { retuckFromCursor(id, edge); });
            }
        }
    }
    updatePointerWatch();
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

QScreen* ShelfTuckManager::screenForTuck(const QUuid& id, TuckEdge edge) const {
    if (const QWidget* window = windowForShelf(id))
        return bestTuckScreen(window, edge);
    if (QScreen* main = DesktopScreens::mainScreen())
        return main;
    return screenAt(0);
}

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

void ShelfTuckManager::rememberTuckScreen(const QUuid& id, const QScreen* screen) {
    ShelfManager* manager = ShelfManager::shared();
    std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
    if (!shelf || !shelf->tuckedEdge || !screen)
        return;
    const std::optional<QString> number = DesktopScreens::displayNumberString(screen);
    const QString name = DesktopScreens::name(screen);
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
    if (!fromScreen || !toScreen)
        return frame;
    return ShelfGeometry::expandedFrameOnScreen(
        DesktopScreens::describe(fromScreen), DesktopScreens::describe(toScreen), frame, currentShelfWidth());
}

void ShelfTuckManager::ensureExpandedFrame(const QUuid& id, TuckEdge edge) {
    if (m_expandedFrames.contains(id))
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
    window->setGeometry(qt.x(), qt.y(), qt.width(), window->height());
}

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
            placeWindow(guarded, last ? target : interpolate(from, target, curve.progressAt(elapsedMs)));
            if (last)
                m_slideOwners.remove(guarded);
        },
        std::move(completion));
}

// --- Hot keys ---

void ShelfTuckManager::setTuckEdge(const QUuid& id, std::optional<TuckEdge> edge) {
    ShelfManager* manager = ShelfManager::shared();
    std::optional<Shelf> shelf = manager ? manager->shelf(id) : std::nullopt;
    if (!shelf)
        return;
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
    QList<QUuid> frontToBack;
    for (const QUuid& id : std::as_const(m_frontOrder)) {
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
    clearTransientState(id, true);
    const QScreen* from = screenOfWindow(window);
    QScreen* target = screen ? screen : savedTuckScreen(id);
    if (!target)
        target = bestTuckScreen(window, edge);
    if (!target)
        return;
    const QRectF expanded = expandedFrameOnScreen(from, target, DesktopScreens::frameOf(window));
    setExpandedFrame(id, expanded);
    const QRectF strip = stripFrame(target, edge, expanded.y(), expanded.height());
    QPointer<QWidget> guarded(window);
    animateWindowFrame(window, strip, [this, id, guarded, strip] {
        if (!guarded)
            return;
        placeWindow(guarded, strip);
        setShadow(id, false);
        installTrackingView(guarded, id);
        Scheduler::shared().after(0, this, [this, id, guarded] {
            if (!guarded || windowForShelf(id) != guarded || !m_expandedFrames.contains(id))
                return;
            if (ShelfGeometry::containsPoint(DesktopScreens::frameOf(guarded), pointerPosition()))
                peek(id);
        });
    });
}

void ShelfTuckManager::tuckOnNamedScreen(const std::optional<QString>& number,
                                         const std::optional<QString>& name, const QUuid& id, TuckEdge edge) {
    QScreen* screen = screenWithNumberString(number);
    if (!screen && name)
        screen = screenAt(ShelfGeometry::screenWithName(DesktopScreens::describeScreens(), *name));
    tuck(id, edge, screen);
}

void ShelfTuckManager::floatFreely(const QUuid& id) {
    if (!windowForShelf(id))
        return;
    clearTransientState(id, true);
    removeTrackingView(id);
    setShadow(id, true);
    removeExpandedFrame(id);
}

void ShelfTuckManager::clearTransientState(const QUuid& id, bool unpeek) {
    m_pinnedIDs.remove(id);
    m_floatingPinnedIDs.remove(id);
    m_cursorFloatIDs.remove(id);
    m_floatingOriginalFrames.remove(id);
    m_rehideAfterHotkeyCycleIDs.remove(id);
    invalidateCollapseTimer(id);
    removeCursorMonitor(id);
    if (unpeek && m_peekedIDs.remove(id))
        post(AppNotifications::shelfUnpeeked, id);
}

void ShelfTuckManager::peek(const QUuid& id) {
    if (m_isDraggingHeader.contains(id) || m_cursorFloatIDs.contains(id))
        return;
    invalidateCollapseTimer(id);
    if (m_peekedIDs.contains(id))
        return;
    QWidget* window = windowForShelf(id);
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (!window || !m_expandedFrames.contains(id) || !edge)
        return;
    m_peekedIDs.insert(id);
    const QRectF target = tuckTarget(id, *edge, true);
    post(slideName(*edge, true, true), id);
    post(AppNotifications::shelfPeeked, id);
    const TuckEdge slideEdge = *edge;
    animateWindowFrame(window, target, [this, id, slideEdge] {
        if (!m_peekedIDs.contains(id) || !windowForShelf(id))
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
    if (m_isDraggingHeader.contains(id))
        return;
    invalidateCollapseTimer(id);
    if (m_peekedIDs.contains(id))
        armCollapseTimer(id, retuckDelayMs, [this, id, edge] { retuckAfterTimer(id, edge); });
}

void ShelfTuckManager::retuckAfterTimer(const QUuid& id, TuckEdge edge) {
    if (!m_peekedIDs.contains(id) || !windowForShelf(id))
        return;
    post(AppNotifications::shelfWillRetuck, id);
    Scheduler::shared().after(retuckAnnounceMs, this, [this, id, edge] { retuckSlide(id, edge); });
}

void ShelfTuckManager::retuckSlide(const QUuid& id, TuckEdge edge) {
    QWidget* window = windowForShelf(id);
    if (!m_peekedIDs.contains(id) || !window)
        return;
    const QRectF target = tuckTarget(id, edge, false);
    post(slideName(edge, false, true), id);
    post(AppNotifications::shelfUnpeeked, id);
    animateWindowFrame(window, target, [this, id, edge] {
        setShadow(id, false);
        post(slideName(edge, false, false), id);
        m_peekedIDs.remove(id);
    });
}

void ShelfTuckManager::beginHeaderDrag(const QUuid& id) {
    invalidateCollapseTimer(id);
    m_isDraggingHeader.insert(id);
}

void ShelfTuckManager::endHeaderDrag(const QUuid& id) {
    m_isDraggingHeader.remove(id);
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (const std::optional<QRectF> expanded = expandedFrame(id)) {
        const QRectF frame = DesktopScreens::frameOf(window);
        qreal y = frame.bottom() - expanded->height();
        if (edge) {
            if (const QScreen* screen = bestTuckScreen(window, *edge)) {
                rememberTuckScreen(id, screen);
                y = ShelfGeometry::verticalClamp(y, expanded->height(), DesktopScreens::visibleFrame(screen));
            }
        }
        setExpandedFrame(id, QRectF(expanded->x(), y, expanded->width(), expanded->height()));
    }
    clearTransientState(id, false);
    if (edge)
        installTrackingView(window, id);
}

void ShelfTuckManager::revealTuckedShelf(const QUuid& id, bool fromHotkey) {
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (!edge)
        return;
    ensureExpandedFrame(id, *edge);
    if (!m_expandedFrames.contains(id))
        return;
    if (fromHotkey) {
        floatTuckedShelfToCursor(id, *edge);
        if (AppSettings::shared().hotkeyPinEnabled()) {
            m_pinnedIDs.insert(id);
            return;
        }
        installCursorMonitor(id, *edge);
        const TuckEdge e = *edge;
        armCollapseTimer(id, floatCheckMs, [this, id, e] {
            const QWidget* window = windowForShelf(id);
            if (window && !ShelfGeometry::containsPoint(DesktopScreens::frameOf(window), pointerPosition()))
                retuckFromCursor(id, e);
        });
        return;
    }
    if (m_cursorFloatIDs.contains(id))
        return;
    peek(id);
    const TuckEdge e = *edge;
    armCollapseTimer(id, revealHoldMs, [this, id, e] { scheduleRetuck(id, e); });
}

void ShelfTuckManager::highlightShelf(const QUuid& id) {
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    if (!window->isVisible())
        orderFront(window);
    m_activeShelfID = id;
    post(AppNotifications::highlightShelf, id);
    revealTuckedShelf(id, false);
}

// --- Hot-key floats and pins ---

void ShelfTuckManager::handleHighlightNotification(const Notification& notification) {
    const std::optional<QUuid> id = notification.uuid();
    if (!id)
        return;
    if (notification.boolean(QStringLiteral("fromHotkey")) != std::optional(true)) {
        revealTuckedShelf(*id, false);
        return;
    }
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(*id);
    if (m_pinnedIDs.contains(*id) && edge) {
        m_pinnedIDs.remove(*id);
        retuckFromCursor(*id, *edge);
    } else if (m_floatingPinnedIDs.contains(*id)) {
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
    m_peekedIDs.insert(id);
    m_cursorFloatIDs.insert(id);
    removeTrackingView(id);
    const QPointF p = pointerPosition();
    const ShelfGeometry::ScreenList screens = DesktopScreens::describeScreens();
    int screen = ShelfGeometry::screenContaining(screens, p);
    if (screen < 0)
        screen = indexOf(screenOfWindow(window));
    if (screen < 0)
        return;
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
    removeCursorMonitor(id);
    QWidget* window = windowForShelf(id);
    if (!window)
        return;
    m_cursorMonitors.insert(id, CursorMonitor{window, edge});
    updatePointerWatch();
}

void ShelfTuckManager::retuckFromCursor(const QUuid& id, TuckEdge edge) {
    invalidateCollapseTimer(id);
    removeCursorMonitor(id);
    QWidget* window = windowForShelf(id);
    if (!m_peekedIDs.contains(id) || !window || !m_expandedFrames.contains(id))
        return;
    m_peekedIDs.remove(id);
    m_cursorFloatIDs.remove(id);
    post(AppNotifications::shelfUnpeeked, id);
    const QRectF target = tuckTarget(id, edge, false);
    QPointer<QWidget> guarded(window);
    animateWindowFrame(window, target, [this, id, guarded] {
        setShadow(id, false);
        installTrackingView(guarded, id);
        if (m_rehideAfterHotkeyCycleIDs.remove(id))
            orderOutAndHide(id, guarded);
    });
}

void ShelfTuckManager::floatShelfToCursor(const QUuid& id) {
    QWidget* window = windowForShelf(id);
    if (!window || tuckedEdgeOfShelf(id))
        return;
    const bool pin = AppSettings::shared().hotkeyPinEnabled();
    const QRectF frame = DesktopScreens::frameOf(window);
    m_floatingOriginalFrames.insert(id, frame);
    const QPointF p = pointerPosition();
    const ShelfGeometry::ScreenList screens = DesktopScreens::describeScreens();
    int screen = ShelfGeometry::screenContaining(screens, p);
    if (screen < 0)
        screen = indexOf(screenOfWindow(window));
    if (screen >= 0)
        animateWindowFrame(
            window, QRectF(ShelfGeometry::flownOrigin(screens.at(screen).visibleFrame, p, frame.size()),
                           frame.size()));
    if (pin)
        m_floatingPinnedIDs.insert(id);
    orderFront(window);
}

void ShelfTuckManager::endFloatingPin(const QUuid& id) {
    m_floatingPinnedIDs.remove(id);
    QWidget* window = windowForShelf(id);
    const auto original = m_floatingOriginalFrames.constFind(id);
    if (window && original != m_floatingOriginalFrames.cend()) {
        const QRectF frame = *original;
        m_floatingOriginalFrames.erase(original);
        QPointer<QWidget> guarded(window);
        animateWindowFrame(window, frame, [this, id, guarded] {
            if (m_rehideAfterHotkeyCycleIDs.remove(id))
                orderOutAndHide(id, guarded);
        });
        return;
    }
    rehideIfHotkeyShown(id, window);
}

void ShelfTuckManager::rehideIfHotkeyShown(const QUuid& id, QWidget* window) {
    if (m_rehideAfterHotkeyCycleIDs.remove(id))
        orderOutAndHide(id, window);
}

void ShelfTuckManager::scheduleRetuckAfterDrop(const QUuid& id) {
    const bool hold = AppSettings::shared().hotkeyHoldUntilHotkey();
    const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id);
    if (m_pinnedIDs.contains(id) && edge) {
        if (hold)
            return;
        const TuckEdge e = *edge;
        armCollapseTimer(id, dropRetuckMs, [this, id, e] {
            m_pinnedIDs.remove(id);
            retuckFromCursor(id, e);
        });
    } else if (m_floatingPinnedIDs.contains(id)) {
        if (hold)
            return;
        armCollapseTimer(id, dropRetuckMs, [this, id] { endFloatingPin(id); });
    }
}

// --- System events ---

void ShelfTuckManager::forEachTuckedWindow(
    const std::function<void(const QUuid&, QWidget*, TuckEdge)>& action) {
    // Over a copy: the action may change the frames.
    const QList<QUuid> ids = m_expandedFrames.keys();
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
        const QRectF expanded = *expandedFrame(id);
        const qreal y = ShelfGeometry::verticalClamp(expanded.y(), expanded.height(),
                                                     DesktopScreens::visibleFrame(screen));
        setExpandedFrame(id, QRectF(expanded.x(), y, expanded.width(), expanded.height()));
        rememberTuckScreen(id, screen);
        if (!m_cursorFloatIDs.contains(id)) {
            const bool peeked = m_peekedIDs.contains(id);
            placeWindow(window, peeked ? peekedFrame(screen, edge, y, expanded.width(), expanded.height())
                                       : stripFrame(screen, edge, y, expanded.height()));
            setShadow(id, peeked);
        }
        installTrackingView(window, id);
    });
}

void ShelfTuckManager::reinstallTrackingViews() {
    const QList<QUuid> ids = m_expandedFrames.keys();
    for (const QUuid& id : ids) {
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
        m_screenChangePending = false;
        relayoutTuckedWindows();
    });
}

void ShelfTuckManager::handleSystemWake() {
    Scheduler::shared().after(0, this, [this] { reinstallTrackingViews(); });
}
