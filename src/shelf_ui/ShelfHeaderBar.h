#pragma once

#include "platform/SpringCurve.h"
#include "shelf_ui/SectionTransition.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class ElidedLabel;
class FavoriteQueuePopover;
class FavoriteRunner;
class QLabel;
class QToolButton;
class ShelfProgressRingButton;
class ShelfWindowView;
class WindowDragHandle;

// The top row of a shelf window: Hide, the name (a click renames the shelf), the file count, the job's
// ring (which opens the customizer) and, while the pointer is over the header, the buttons that tuck
// the shelf to an edge or float it. Its background drags the window and tells the tuck manager when
// such a drag begins and ends; a right click opens the shelf menu.
class ShelfHeaderBar final : public QWidget {
    Q_OBJECT
public:
    explicit ShelfHeaderBar(ShelfWindowView* view);

    // How a screen reader reads a shelf's file count: "1 file", "6 files".
    static QString fileCountName(qsizetype count);
    // Opens the fonts headers with these shelf names lay out with, on the calling (main) thread, and draws
    // the shapes of the symbols a header shows at rest: the first window otherwise stops for them. The
    // count's font too when a shelf has files to count.
    static void prepare(const QStringList& shelfNames, bool withCount, qreal devicePixelRatio);
    // The symbols alone, on any thread: a worker can draw them before the main thread gets to it.
    static void prepareSymbols(qreal devicePixelRatio);

    ShelfProgressRingButton* ringButton() const { return m_ring; }
    bool headerHovering() const { return m_hovering; }
    // What the pointer coming and going shows and hides moves along this spring; the placement buttons
    // grow from nothing about their centres.
    static SpringCurve hoverSpring() { return SpringCurve(0.2, 0.825); }
    static constexpr double placementButtonFromScale = 0.00001;
    // Everything the header shows of the shelf, the settings and the window state.
    void refresh();

    // Opens the "Rename Shelf" alert one event-loop turn after the click; it stores the new name.
    void presentRenameShelfAlert();
    // The window's favourite runs on the ring: their activity and count, the queue menu and popover.
    void attachFavoriteRunner(FavoriteRunner* runner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the header shows of the shelf, the settings and the screen.
    struct Look {
        bool retro = false;
        QColor iconColor;
        QColor pencilColor;
        qreal devicePixelRatio = 1;
        QString name;
        QFont nameFont;
        QColor nameColor;
        qsizetype count = 0;
        QFont countFont;
        QColor shelfColor;
        // The count's badge: the shelf's colour, stronger or darker where white would not stand out on it.
        QColor countFill;
    };
    void applyLook(const Look& look);
    void makePlacementButtons();
    void applyPlacementSymbols(const Look& look);
    void setHovering(bool hovering);
    void showHoverPart(QWidget* part, bool show, SectionTransition::Motion motion, double fromScale);
    void favoriteStateChanged();
    // Asks for the queue popover when favourites run or wait; false otherwise.
    bool openFavoriteQueueIfActive();
    void syncFavoriteQueuePopover();
    void showFavoriteQueueMenu(const QPoint& pos);

    ShelfWindowView* m_view;
    WindowDragHandle* m_dragHandle;
    QToolButton* m_hideButton;
    QWidget* m_title;
    ElidedLabel* m_name;
    QLabel* m_pencil;
    QLabel* m_count;
    ShelfProgressRingButton* m_ring;
    QToolButton* m_tuckLeft = nullptr;
    QToolButton* m_tuckRight = nullptr;
    QToolButton* m_float = nullptr;
    QPointer<FavoriteRunner> m_favoriteRunner;
    QPointer<FavoriteQueuePopover> m_favoriteQueuePopover;
    bool m_hovering = false;
    // Set while a change of the hover refreshes the header.
    bool m_hoverChanging = false;
    bool m_retro = false;
    // As last applied; none before the first refresh.
    std::optional<Look> m_look;
};
