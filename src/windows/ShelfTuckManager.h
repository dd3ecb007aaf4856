#pragma once

#include "model/TuckEdge.h"
#include "settings/SettingEnums.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

// The one object that knows every open shelf window and moves those windows for tucking. This part
// holds the registry of windows and the screen choices and frames every tuck operation shares.
// Main thread only. Frames are in ScreenSpace coordinates.
class ShelfTuckManager final : public QObject {
    Q_OBJECT
public:
    // What the manager reads of a shelf's stored tuck position.
    struct StoredTuck {
        std::optional<TuckEdge> tuckedEdge;
        std::optional<QString> tuckedScreenID;
        std::optional<QString> tuckedScreenName;
    };
    // No value: the shelf list is gone or has no shelf with this id.
    using StoredTuckLookup = std::function<std::optional<StoredTuck>(const QUuid& id)>;
    using ShelfSizeLookup = std::function<ShelfSize()>;

    static ShelfTuckManager& shared();
    explicit ShelfTuckManager(QObject* parent = nullptr);

    // Hooks until the shelf list and the settings reach the manager: without them no shelf has a
    // stored tuck position and the shelf size is compact.
    void setStoredTuckLookup(StoredTuckLookup lookup);
    void setShelfSizeLookup(ShelfSizeLookup lookup);

    // --- Registry ---
    QHash<QUuid, QWidget*> windows() const;
    QWidget* windowForShelf(const QUuid& id) const;
    // Replaces an earlier window of the same shelf and makes the shelf the active one.
    void registerWindow(const QUuid& id, QWidget* window);
    // Forgets the window and everything the manager keeps about the shelf; moves nothing.
    void unregisterWindow(const QUuid& id);
    std::optional<QUuid> activeShelfID() const { return m_activeShelfID; }
    void setActiveShelfID(std::optional<QUuid> id) { m_activeShelfID = id; }

    // Present exactly while the shelf is tucked: where it stands when peeked.
    std::optional<QRectF> expandedFrame(const QUuid& id) const;

    // --- Screens ---
    static QScreen* screenWithNumberString(const std::optional<QString>& number);
    static QScreen* screenOfWindow(const QWidget* window);
    static QScreen* bestTuckScreen(const QWidget* window, TuckEdge edge);
    QScreen* screenForTuck(const QUuid& id, TuckEdge edge) const;
    QScreen* savedTuckScreen(const QUuid& id) const;
    // The screen a tucked shelf peeks and retucks on.
    QScreen* tuckScreenOfShelf(const QUuid& id) const;
    std::optional<TuckEdge> tuckedEdgeOfShelf(const QUuid& id) const;

    // --- Frames ---
    qreal currentShelfWidth() const;
    QRectF expandedFrameOnScreen(const QScreen* fromScreen, const QScreen* toScreen,
                                 const QRectF& frame) const;
    void ensureExpandedFrame(const QUuid& id, TuckEdge edge);
    static QRectF stripFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal h);
    static QRectF peekedFrame(const QScreen* screen, TuckEdge edge, qreal expandedY, qreal w, qreal h);

private:
    std::optional<StoredTuck> storedTuck(const QUuid& id) const;

    QHash<QUuid, QPointer<QWidget>> m_windows;
    QHash<QUuid, QRectF> m_expandedFrames;
    std::optional<QUuid> m_activeShelfID;
    StoredTuckLookup m_storedTuckLookup;
    ShelfSizeLookup m_shelfSizeLookup;
};
