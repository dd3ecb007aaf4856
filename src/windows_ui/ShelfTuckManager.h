#pragma once

#include "model/TuckEdge.h"
#include "platform/Scheduler.h"
#include "windows_ui/PointerWatch.h"
#include "windows_ui/ShelfTuckState.h"
#include "windows_ui/ShelfWindowRegistry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;
struct Notification;

// Moves the shelf windows of a window registry for tucking, peeking and flying to the pointer. It
// collapses a shelf into a 24-wide strip at a screen edge, slides it out while the pointer is on the
// strip and back on its timers; the shelf views follow its notifications. It owns x, top and width of a
// tucked window; the window's content decides its height under that top edge. What it keeps about a
// shelf is one ShelfTuckState, dropped when the shelf's window unregisters.
// Main thread only. Frames are in ScreenSpace coordinates; timers and slides run on the Scheduler.
class ShelfTuckManager final : public QObject {
    Q_OBJECT
public:
    // The pointer as the manager sees it, everywhere on the display.
    using Pointer = PointerWatch::Pointer;

    static constexpr int slideMs = 280;
    static constexpr int retuckDelayMs = 600;
    static constexpr int retuckAnnounceMs = 120;
    static constexpr int revealHoldMs = 1500;
    static constexpr int floatCheckMs = 2000;
    static constexpr int dropRetuckMs = 600;
    static constexpr int resizeDelayMs = 150;
    // The pointer watch, about 60 times a second, runs only while the pointer is on a tucked shelf or a
    // float needs it.
    static constexpr int pointerPollMs = PointerWatch::pollMs;

    static ShelfTuckManager& shared();
    // Where programs may not place their windows (Wayland) nothing is tucked or flown.
    static bool canPlaceWindows();
    static QString cannotPlaceWindowsText();
    // With a registry of its own.
    explicit ShelfTuckManager(QObject* parent = nullptr);
    explicit ShelfTuckManager(ShelfWindowRegistry& registry, QObject* parent = nullptr);

    // The real pointer unless a test gave another.
    void setPointer(Pointer pointer);

    // --- Registry ---
    QHash<QUuid, QWidget*> windows() const { return m_registry.windows(); }
    QWidget* windowForShelf(const QUuid& id) const { return m_registry.window(id); }
    // Replaces an earlier window of the same shelf and makes the shelf the active one.
    void registerWindow(const QUuid& id, QWidget* window);
    // Forgets the window and everything the manager keeps about the shelf; moves nothing.
    void unregisterWindow(const QUuid& id);
    std::optional<QUuid> activeShelfID() const { return m_activeShelfID; }
    void setActiveShelfID(std::optional<QUuid> id) { m_activeShelfID = id; }
    // The per-shelf hot key showed the shelf although the user had hidden it: hidden again on return.
    void rehideAfterHotkeyCycle(const QUuid& id) { state(id).rehideAfterHotkeyCycle = true; }
    bool rehidesAfterHotkeyCycle(const QUuid& id) const {
        return flag(id, &ShelfTuckState::rehideAfterHotkeyCycle);
    }

    // --- State, for the views and for tests ---
    // Everything the manager keeps about the shelf; null when it has kept nothing since the shelf's
    // window last unregistered.
    const ShelfTuckState* tuckState(const QUuid& id) const;
    // Present exactly while the shelf is tucked: where it stands when peeked.
    std::optional<QRectF> expandedFrame(const QUuid& id) const;
    bool isPeeked(const QUuid& id) const { return flag(id, &ShelfTuckState::peeked); }
    bool isPinned(const QUuid& id) const { return flag(id, &ShelfTuckState::pinned); }
    bool isFloatingPinned(const QUuid& id) const { return flag(id, &ShelfTuckState::floatingPinned); }
    bool isCursorFloated(const QUuid& id) const { return flag(id, &ShelfTuckState::cursorFloated); }
    bool isDraggingHeader(const QUuid& id) const { return flag(id, &ShelfTuckState::draggingHeader); }
    bool hasTrackingView(const QUuid& id) const;
    bool hasCursorMonitor(const QUuid& id) const;
    bool hasCollapseTimer(const QUuid& id) const;
    bool hasShadow(const QUuid& id) const;
    std::optional<QRectF> floatingOriginalFrame(const QUuid& id) const;
    bool isWatchingPointer() const { return m_pointerWatch.isRunning(); }
    // While a popup of the program holds the pointer, the window system tells no strip that the pointer
    // entered it: the pointer is watched instead.
    void setPointerGrabbed(bool grabbed);

    // --- Hot keys ---
    // Stores the edge (none untucks) with the screen it tucks on, saves, then moves the window.
    void setTuckEdge(const QUuid& id, std::optional<TuckEdge> edge);
    std::optional<QUuid> targetShelfForHotkey();

    // --- Tuck, peek and retuck ---
    void tuck(const QUuid& id, TuckEdge edge, QScreen* screen);
    void tuckOnNamedScreen(const std::optional<QString>& number, const std::optional<QString>& name,
                           const QUuid& id, TuckEdge edge);
    void floatFreely(const QUuid& id);
    void clearTransientState(const QUuid& id, bool unpeek);
    void peek(const QUuid& id);
    void scheduleRetuck(const QUuid& id, TuckEdge edge);
    void retuckAfterTimer(const QUuid& id, TuckEdge edge);
    void retuckSlide(const QUuid& id, TuckEdge edge);
    void trackingMouseEntered(const QUuid& id);
    void trackingMouseExited(const QUuid& id);
    void beginHeaderDrag(const QUuid& id);
    void endHeaderDrag(const QUuid& id);
    void revealTuckedShelf(const QUuid& id, bool fromHotkey);
    void highlightShelf(const QUuid& id);

    // --- Hot-key floats, pins and system events ---
    void handleHighlightNotification(const Notification& notification);
    void floatShelfToCursor(const QUuid& id);
    void floatTuckedShelfToCursor(const QUuid& id, TuckEdge edge);
    void installCursorMonitor(const QUuid& id, TuckEdge edge);
    void retuckFromCursor(const QUuid& id, TuckEdge edge);
    void endFloatingPin(const QUuid& id);
    void rehideIfHotkeyShown(const QUuid& id, QWidget* window);
    void scheduleRetuckAfterDrop(const QUuid& id);
    void resizeTuckedWindows();
    void relayoutTuckedWindows();
    void reinstallTrackingViews();
    // Screen changes and wake-ups come through these, on the next turn of the event loop.
    void handleScreenConfigurationChanged();
    void handleSystemWake();

    // --- Screens ---
    static QScreen* screenWithNumberString(const std::optional<QString>& number);
    static QScreen* screenOfWindow(const QWidget* window);
    static QScreen* bestTuckScreen(const QWidget* window, TuckEdge edge);
    QScreen* screenForTuck(const QUuid& id, TuckEdge edge) const;
    QScreen* savedTuckScreen(const QUuid& id) const;
    // The screen a tucked shelf peeks and retucks on.
    QScreen* tuckScreenOfShelf(const QUuid& id) const;
    std::optional<TuckEdge> tuckedEdgeOfShelf(const QUuid& id) const;
    void rememberTuckScreen(const QUuid& id, const QScreen* screen);

    // --- Frames ---
    qreal currentShelfWidth() const;
    QRectF expandedFrameOnScreen(const QScreen* fromScreen, const QScreen* toScreen,
                                 const QRectF& frame) const;
    void ensureExpandedFrame(const QUuid& id, TuckEdge edge);
    static QRectF stripFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal h);
    static QRectF peekedFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal w, qreal h);
    // x, top and width of `frame`; the window keeps the height its content gives it.
    static void placeWindow(QWidget* window, const QRectF& frame);
    // A 0.28 s ease-in-ease-out slide of the window's frame; `completion` runs once it has ended.
    void animateWindowFrame(QWidget* window, const QRectF& frame, std::function<void()> completion = {});

Q_SIGNALS:
    // The shelf became tucked or untucked for the manager (its expanded frame came or went).
    void tuckStateChanged(const QUuid& id);
    void shadowChanged(const QUuid& id, bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Uses `registry`, else its own.
    ShelfTuckManager(std::unique_ptr<ShelfWindowRegistry> own, ShelfWindowRegistry* registry,
                     QObject* parent);
    ShelfTuckState* findState(const QUuid& id);
    // Made on first use.
    ShelfTuckState& state(const QUuid& id);
    bool flag(const QUuid& id, bool ShelfTuckState::*field) const;
    QPointF pointerPosition() const { return m_pointerWatch.position(); }
    bool leftButtonDown() const { return m_pointerWatch.leftButtonDown(); }
    void post(const QString& name, const QUuid& id);
    void setShadow(const QUuid& id, bool on);
    void installTrackingView(QWidget* window, const QUuid& id);
    void removeTrackingView(const QUuid& id);
    void removeCursorMonitor(const QUuid& id);
    void invalidateCollapseTimer(const QUuid& id);
    void armCollapseTimer(const QUuid& id, int ms, std::function<void()> fn);
    void setExpandedFrame(const QUuid& id, const QRectF& frame);
    void removeExpandedFrame(const QUuid& id);
    // The strip (or peeked) frame of a tucked shelf on its tuck screen, from its expanded frame.
    QRectF tuckTarget(const QUuid& id, TuckEdge edge, bool peeked) const;
    void orderFront(QWidget* window);
    void orderOutAndHide(const QUuid& id, QWidget* window);
    // The shelves whose state passes `test`; a copy, since acting on one may change the states.
    QList<QUuid> shelvesWhere(const std::function<bool(const ShelfTuckState&)>& test) const;
    // Each shelf the manager holds tucked that still has a window and a stored edge.
    void forEachTuckedWindow(const std::function<void(const QUuid&, QWidget*, TuckEdge)>& action);
    bool needsPointerWatch() const;
    void lookAtPointer(QPointF p, bool moved);
    void holdOutForDrag(const QUuid& id);

    std::unique_ptr<ShelfWindowRegistry> m_ownRegistry;
    ShelfWindowRegistry& m_registry;
    QHash<QUuid, ShelfTuckState> m_states;
    std::optional<QUuid> m_activeShelfID;

    // The newest slide of each window moves it; an older one only finishes.
    QHash<const QWidget*, quint64> m_slideOwners;
    quint64 m_slideSerial = 0;
    // Runs only while the pointer is on a tucked shelf's window or a float's monitor needs it.
    PointerWatch m_pointerWatch;
    bool m_pointerGrabbed = false;
    bool m_screenChangePending = false;
};
