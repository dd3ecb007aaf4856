/*
 * Keeps track of shelf windows by id and answers which screen and frame each one should use for
 * tucking. Live windows and screens are turned into plain values and indexes, ShelfGeometry
 * decides, and the resulting index is turned back into a QScreen. What was stored about a tuck and
 * the shelf size come from two lookup functions set from outside, with defaults while they are
 * unset. Frames for expanding a shelf are kept per id until its window is unregistered.
 */
#include "windows/ShelfTuckManager.h"

#include "platform/ScreenSpace.h"
#include "windows/ShelfGeometry.h"

#include <QScreen>
#include <QWidget>

namespace {
// The list is fetched anew, so an index is good only while the screens keep the order they had
// when it was computed. An index of -1 becomes null.
QScreen* screenAt(int index) {
    const QList<QScreen*> screens = ScreenSpace::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}

int indexOf(const QScreen* screen) {
    // The cast is only there to match the list's element type; nothing is changed through the
    // pointer. A screen that is not in the list gives -1.
    return int(ScreenSpace::screens().indexOf(const_cast<QScreen*>(screen)));
}

int mainScreenIndex() {
    return indexOf(ScreenSpace::mainScreen());
}

// The screen Qt reports for the window, but only while the window is on it: a window moved wholly
// off every screen has none, as on the platform the formulas come from.
int ownScreenIndex(const QWidget* window, const QRectF& frame) {
    const QScreen* own = window->screen();
    if (!own || !ScreenSpace::frame(own).intersects(frame))
        return -1;
    return indexOf(own);
}
} // namespace

ShelfTuckManager& ShelfTuckManager::shared() {
    // Created on first use and not deleted at exit, so no destructor runs during static teardown.
    static ShelfTuckManager* instance = new ShelfTuckManager;
    return *instance;
}

ShelfTuckManager::ShelfTuckManager(QObject* parent)
    : QObject(parent) {
}

void ShelfTuckManager::setStoredTuckLookup(StoredTuckLookup lookup) {
    m_storedTuckLookup = std::move(lookup);
}

void ShelfTuckManager::setShelfSizeLookup(ShelfSizeLookup lookup) {
    m_shelfSizeLookup = std::move(lookup);
}

QHash<QUuid, QWidget*> ShelfTuckManager::windows() const {
    QHash<QUuid, QWidget*> result;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        // Entries whose window is null are left out, so callers can use the pointers in the result
        // without a check.
        if (it.value())
            result.insert(it.key(), it.value());
    }
    return result;
}

QWidget* ShelfTuckManager::windowForShelf(const QUuid& id) const {
    return m_windows.value(id);
}

void ShelfTuckManager::registerWindow(const QUuid& id, QWidget* window) {
    // Registering an id again replaces its window but leaves a remembered expanded frame in place.
    // The latest registered shelf becomes the active one.
    m_windows.insert(id, window);
    m_activeShelfID = id;
}

void ShelfTuckManager::unregisterWindow(const QUuid& id) {
    m_windows.remove(id);
    // Dropped with the window, so that a later window under the same id has its frame worked out
    // afresh.
    m_expandedFrames.remove(id);
    if (m_activeShelfID == id)
        m_activeShelfID.reset();
}

std::optional<QRectF> ShelfTuckManager::expandedFrame(const QUuid& id) const {
    const auto it = m_expandedFrames.constFind(id);
    if (it == m_expandedFrames.cend())
        return std::nullopt;
    return *it;
}

QScreen* ShelfTuckManager::screenWithNumberString(const std::optional<QString>& number) {
    return screenAt(ShelfGeometry::screenWithNumberString(ScreenSpace::describeScreens(), number));
}

QScreen* ShelfTuckManager::screenOfWindow(const QWidget* window) {
    const QRectF frame = ScreenSpace::frameOf(window);
    return screenAt(ShelfGeometry::screenOfWindow(ScreenSpace::describeScreens(), frame,
                                                  ownScreenIndex(window, frame), mainScreenIndex()));
}

QScreen* ShelfTuckManager::bestTuckScreen(const QWidget* window, TuckEdge edge) {
    const QRectF frame = ScreenSpace::frameOf(window);
    return screenAt(ShelfGeometry::bestTuckScreen(ScreenSpace::describeScreens(), frame, edge,
                                                  ownScreenIndex(window, frame), mainScreenIndex()));
}

QScreen* ShelfTuckManager::screenForTuck(const QUuid& id, TuckEdge edge) const {
    // A shelf without a window has no frame to measure overlaps with, so the main screen stands
    // in.
    if (const QWidget* window = windowForShelf(id))
        return bestTuckScreen(window, edge);
    return ScreenSpace::mainScreen();
}

std::optional<ShelfTuckManager::StoredTuck> ShelfTuckManager::storedTuck(const QUuid& id) const {
    return m_storedTuckLookup ? m_storedTuckLookup(id) : std::nullopt;
}

QScreen* ShelfTuckManager::savedTuckScreen(const QUuid& id) const {
    const std::optional<StoredTuck> stored = storedTuck(id);
    if (!stored)
        return nullptr;
    return screenAt(ShelfGeometry::savedTuckScreen(ScreenSpace::describeScreens(), stored->tuckedEdge,
                                                   stored->tuckedScreenID, stored->tuckedScreenName));
}

std::optional<TuckEdge> ShelfTuckManager::tuckedEdgeOfShelf(const QUuid& id) const {
    const std::optional<StoredTuck> stored = storedTuck(id);
    // Empty both when nothing is stored for the shelf and when the stored entry has no edge.
    return stored ? stored->tuckedEdge : std::nullopt;
}

QScreen* ShelfTuckManager::tuckScreenOfShelf(const QUuid& id) const {
    // A stored screen that is still found comes first, even if the window now stands elsewhere.
    // After that the window is needed: with an edge, the best screen for tucking there is chosen,
    // without one, the screen the window is on.
    if (QScreen* saved = savedTuckScreen(id))
        return saved;
    const QWidget* window = windowForShelf(id);
    if (!window)
        return nullptr;
    if (const std::optional<TuckEdge> edge = tuckedEdgeOfShelf(id))
        return bestTuckScreen(window, *edge);
    return screenOfWindow(window);
}

qreal ShelfTuckManager::currentShelfWidth() const {
    // Without a size lookup the shelf counts as compact, which makes it 220 wide.
    return ShelfGeometry::shelfWidth(m_shelfSizeLookup ? m_shelfSizeLookup() : ShelfSize::compact);
}

QRectF ShelfTuckManager::expandedFrameOnScreen(const QScreen* fromScreen, const QScreen* toScreen,
                                               const QRectF& frame) const {
    // With either screen unknown there is nothing to map between, so the frame comes back
    // unchanged.
    if (!fromScreen || !toScreen)
        return frame;
    return ShelfGeometry::expandedFrameOnScreen(ScreenSpace::describe(fromScreen),
                                                ScreenSpace::describe(toScreen), frame, currentShelfWidth());
}

void ShelfTuckManager::ensureExpandedFrame(const QUuid& id, TuckEdge edge) {
    // The first frame stays until unregisterWindow(), so calling this again after the window has
    // been moved or shrunk to a strip does not overwrite it.
    if (m_expandedFrames.contains(id))
        return;
    const QWidget* window = windowForShelf(id);
    if (!window)
        return;
    const QScreen* from = screenOfWindow(window);
    // The stored screen goes before one guessed from the window's position, which may differ from
    // where the shelf was tucked.
    const QScreen* to = savedTuckScreen(id);
    if (!to)
        to = bestTuckScreen(window, edge);
    if (!from || !to)
        return;
    // `from` is where the window stands and `to` where it will expand. A window that is already a
    // 24 wide strip is stored at the current shelf width, not as a strip.
    m_expandedFrames.insert(id, expandedFrameOnScreen(from, to, ScreenSpace::frameOf(window)));
}

QRectF ShelfTuckManager::stripFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal h) {
    // The visible frame is used rather than the whole screen, so the strip keeps clear of the
    // areas the system reserves.
    return ShelfGeometry::stripFrame(ScreenSpace::visibleFrame(screen), edge, expandedY, h);
}

QRectF ShelfTuckManager::peekedFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal w,
                                     qreal h) {
    return ShelfGeometry::peekedFrame(ScreenSpace::visibleFrame(screen), edge, expandedY, w, h);
}
