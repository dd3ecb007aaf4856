/*
 * Shows a shelf's files as a list or a grid and turns mouse input into calls on the host. The view
 * keeps neither the files nor the selection: clicks are reported through the host's callbacks, and
 * the rows change when the model does. Each press is sorted by hitTest into a row and a part of
 * it, then becomes a click on release or a drag once the pointer has gone far enough. Rows that
 * come and go are animated by file id, and removed ones live on as pictures that paintEvent draws
 * over the list. Delegates, spacing and margins for the two layouts are all set in relayout.
 */
#include "shelf_ui/ShelfFileListView.h"

#include "platform/TimingCurve.h"
#include "platform_ui/Workspace.h"
#include "settings/AppSettings.h"
#include "shelf_ui/GridFileCellDelegate.h"
#include "shelf_ui/ShelfFileDrag.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileRowDelegate.h"
#include "shelf_ui/ShelfItemAnimations.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

ShelfFileListView::ShelfFileListView(ShelfFileListModel* model, Host host, QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_host(std::move(host))
    , m_rowDelegate(new ShelfFileRowDelegate(this))
    , m_cellDelegate(new GridFileCellDelegate(this))
    , m_animations(new ShelfItemAnimations(this)) {
    setObjectName(QStringLiteral("shelfFileList"));
    setAccessibleName(QStringLiteral("Files"));
    setModel(model);
    // The window keeps the selection; the view only shows it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setObjectName(QStringLiteral("fileScrollIndicator"));
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Needs both delegates: it gives them their look and, through relayout, installs one of them.
    restyle();
    connect(m_animations, &ShelfItemAnimations::changed, viewport(), qOverload<>(&QWidget::update));
    // A picture is dropped only when its file has finished leaving; the end of an arrival, with
    // target 1, leaves the pictures alone.
    connect(m_animations, &ShelfItemAnimations::presenceEnded, this, [this](const QUuid& id, double target) {
        if (target == 0)
            m_leaving.remove(id);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_leaving.clear();
        m_animations->clear();
    });
}

void ShelfFileListView::rowsInserted(const QModelIndex& parent, int first, int last) {
    QListView::rowsInserted(parent, first, last);
    if (!isVisible())
        return;
    // Rows move in only where they can be seen: below the list as far as the window may still grow to
    // show them. A long list read in batches arrives out of sight, and its thousands of rows would
    // each be moved on every frame.
    executeDelayedItemsLayout();
    // The layout forced above makes visualRect valid for the new rows. The reach is the viewport
    // extended downwards by the height of the screen.
    const QScreen* shownOn = screen();
    const QRect reach = viewport()->rect().adjusted(0, 0, 0, shownOn ? shownOn->geometry().height() : 0);
    const QList<ShelfFile>& files = m_model->files();
    last = std::min(last, int(files.size()) - 1);
    // A file that returns while its picture is still leaving would otherwise be drawn twice.
    for (int row = first; row <= last; ++row)
        m_leaving.remove(files.at(row).id);
    // Rows lie in their order down the list: the first that reaches into sight is searched for, and
    // from there rows move in until one lies below.
    const auto rectOf = [this](int row) { return visualRect(m_model->index(row)); };
    // Halves the range until `from` is the first row whose bottom is not above the viewport: for
    // 1000 new rows about ten rectangles are looked at. If all lie above, `from` ends at last + 1
    // and the loop below does nothing.
    int from = first;
    for (int to = last + 1; from < to;) {
        const int middle = from + (to - from) / 2;
        if (rectOf(middle).bottom() < reach.top())
            from = middle + 1;
        else
            to = middle;
    }
    for (int row = from; row <= last; ++row) {
        const QRect rect = rectOf(row);
        if (rect.top() > reach.bottom())
            break;
        if (rect.intersects(reach))
            m_animations->animate(files.at(row).id, ShelfItemAnimations::Channel::presence, 0, 1,
                                  ShelfItemAnimations::filesSpring());
    }
}

// Before the list forgets where the rows were.
void ShelfFileListView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    // The model still holds these rows here, as it announces a removal before it carries it out,
    // so their ids and places can be read.
    if (isVisible())
        pictureLeavingRows(first, last);
    QListView::rowsAboutToBeRemoved(parent, first, last);
}

void ShelfFileListView::pictureLeavingRows(int first, int last) {
    // Only rows on screen leave visibly; one picture of the viewport serves them all.
    executeDelayedItemsLayout();
    QPixmap shown;
    const QRect visible = viewport()->rect();
    const QList<ShelfFile>& files = m_model->files();
    for (int row = first; row <= last && row < files.size(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (!rect.intersects(visible))
            continue;
        // Grabbed only once a row on screen is found, so removals out of sight cost no painting.
        if (shown.isNull())
            shown = viewport()->grab();
        const qreal ratio = shown.devicePixelRatio();
        // The copy is cut in device pixels: at ratio 2 a row of 200 × 38 at (10, 20) is the area
        // of 400 × 76 at (20, 40). Setting the ratio on the copy makes it draw at 200 × 38 again.
        QPixmap picture = shown.copy(QRect(rect.topLeft() * ratio, rect.size() * ratio));
        picture.setDevicePixelRatio(ratio);
        const QUuid id = files.at(row).id;
        m_leaving.insert(id, Leaving{picture, rect, m_layout == ShelfLayout::grid});
        m_animations->animate(id, ShelfItemAnimations::Channel::presence, 1, 0,
                              ShelfItemAnimations::filesSpring());
    }
}

void ShelfFileListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (m_leaving.isEmpty())
        return;
    // Opened after the base class has finished painting, as a widget takes one painter at a time;
    // the pictures thus lie above the rows that stay.
    QPainter painter(viewport());
    for (auto it = m_leaving.cbegin(); it != m_leaving.cend(); ++it) {
        painter.save();
        ShelfItemAnimations::applyPresence(
            painter, it->rect, m_animations->value(it.key(), ShelfItemAnimations::Channel::presence, 0),
            it->tile ? ShelfItemAnimations::Transition::scale : ShelfItemAnimations::Transition::slideOut);
        painter.drawPixmap(it->rect.topLeft(), it->picture);
        painter.restore();
    }
}

// Sets the painter up for one item and returns how far its hover has come, from 0 to 1. The
// painter is left changed, so saving and restoring it is up to the caller.
double ShelfFileListView::prepareItemPainter(QPainter& painter, const QRect& rect, const QUuid& id,
                                             int row) const {
    using Channel = ShelfItemAnimations::Channel;
    painter.setRenderHint(QPainter::Antialiasing);
    ShelfItemAnimations::applyPresence(painter, rect, m_animations->value(id, Channel::presence, 1),
                                       m_layout == ShelfLayout::grid
                                           ? ShelfItemAnimations::Transition::scale
                                           : ShelfItemAnimations::Transition::slideIn);
    const double dragging = m_animations->value(id, Channel::dragging, m_model->isDragging(id) ? 1 : 0);
    // Multiplied into the opacity already set, so that arriving and being dragged combine: 0.5
    // becomes 0.5 × 0.4 = 0.2 for a row fully in drag.
    painter.setOpacity(painter.opacity() * (1 - 0.6 * dragging));
    return m_animations->value(id, Channel::hover, m_hoveredRow == row ? 1 : 0);
}

void ShelfFileListView::setDragging(const QUuid& id, bool dragging) {
    // The model's flag comes first, as prepareItemPainter hands it to the animations as the value
    // to rest at.
    m_model->setDragging(id, dragging);
    // Fading out eases out over 0.15 s; fading back in eases in over 0.2 s.
    m_animations->animate(id, ShelfItemAnimations::Channel::dragging, dragging ? 0 : 1, dragging ? 1 : 0,
                          dragging ? MotionCurve::timed(150, TimingCurve::quadraticOut())
                                   : MotionCurve::timed(200, TimingCurve::quadraticIn()));
}

void ShelfFileListView::setShelfLayout(ShelfLayout layout) {
    m_layout = layout;
    // Other rows will lie under the pointer after the change. This also gives the cursor back.
    setHoveredRow(-1);
    relayout();
}

// Reads the theme and shelf size afresh. The view does not watch the settings itself, so this has
// to be called after either changes.
void ShelfFileListView::restyle() {
    const AppSettings& settings = AppSettings::shared();
    const ShelfFileItemLook look = ShelfFileItemLook::forTheme(settings.theme());
    m_rowDelegate->setLook(look, ShelfFileRowMetrics::forSize(settings.shelfSize()));
    m_cellDelegate->setLook(look);
    // A thin indicator that takes little of a narrow shelf.
    const QColor handle = ShelfFileItemLook::withOpacity(look.label, 0.3);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: rgba(%2, %3, %4, %5); border-radius: %6px;"
                       " min-height: 20px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(scrollBarWidth)
            .arg(handle.red())
            .arg(handle.green())
            .arg(handle.blue())
            .arg(handle.alphaF())
            .arg(scrollBarWidth / 2));
    // Row and tile heights may have changed with the look.
    relayout();
}

QSize ShelfFileListView::gridCellSize() const {
    const int available = width() - 2 * gridPadding;
    // A column takes an equal share of the width, held between 60 and 72. If there were three
    // columns 8 apart in 220 pixels, each would get (220 − 16) / 3 = 68. The cell is larger by one
    // spacing each way, which is what keeps tiles apart, since the view's own spacing is 0 in the
    // grid.
    const int column = std::clamp((available - (gridColumns - 1) * gridSpacing) / gridColumns, 60, 72);
    return {column + gridSpacing, m_cellDelegate->tileHeight() + gridSpacing};
}

// Computed from the number of files alone, without laying anything out. It has to agree with the
// spacing and margins set in relayout. An empty shelf has no height, not even its padding.
int ShelfFileListView::contentHeight() const {
    const int count = m_model->rowCount();
    if (count == 0)
        return 0;
    if (m_layout == ShelfLayout::grid) {
        // Rounds up, so that a last row that is only partly filled counts: 7 files in 3 columns
        // make 3 rows.
        const int rows = (count + gridColumns - 1) / gridColumns;
        return 2 * gridPadding + rows * m_cellDelegate->tileHeight() + (rows - 1) * gridSpacing;
    }
    return 2 * listPadding + count * m_rowDelegate->metrics().rowHeight() + (count - 1) * listRowGap;
}

// May run any number of times with the same result: sizes come from the view's own width, not the
// viewport's, so the margins set here do not feed back through resizeEvent.
void ShelfFileListView::relayout() {
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? scrollBarWidth : 0;
    const bool grid = m_layout == ShelfLayout::grid;
    // The delegate is checked as well because a new view is already in list mode; by the mode
    // alone the first call would install nothing.
    if (grid != (viewMode() == QListView::IconMode) ||
        (itemDelegate() != m_rowDelegate && itemDelegate() != m_cellDelegate)) {
        setItemDelegate(grid ? static_cast<QAbstractItemDelegate*>(m_cellDelegate) : m_rowDelegate);
        setViewMode(grid ? QListView::IconMode : QListView::ListMode);
        setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
        setWrapping(grid);
        // Qt spaces list items by twice the spacing and pads the ends by it once.
        setSpacing(grid ? 0 : listRowGap / 2);
        // An empty size turns the fixed grid off, so that rows take their size from the delegate.
        if (!grid)
            setGridSize(QSize());
    }
    if (grid) {
        const QSize cell = gridCellSize();
        setGridSize(cell);
        // Centres the columns in the width that is left beside the scroll bar.
        const int left = std::max(0, (width() - bar - gridColumns * cell.width()) / 2);
        setViewportMargins(left, gridPadding, 0, 0);
    } else {
        // Qt's own padding at the ends makes up the difference: with a padding of 8 and a gap of
        // 4, a margin of 6 and Qt's 2 give 8.
        const int margin = listPadding - listRowGap / 2;
        // A scroll bar that is always on takes its width out of the right margin, so rows keep
        // their width as long as the margin is at least as wide as the bar.
        setViewportMargins(margin, margin, std::max(0, margin - bar), margin);
    }
    // The layout is only scheduled; code that needs item rectangles at once has to force it, as
    // rowsInserted does.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ShelfFileListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    relayout();
}

// Tells which row lies at a point and which part of it. The order matters: the hover buttons are
// tested first and only on the hovered row, then the parts that toggle. What remains of a list row
// is its body, which can be dragged or double-clicked but ignores a single click.
std::pair<int, ShelfFileListView::Part> ShelfFileListView::hitTest(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {-1, Part::none};
    const int row = index.row();
    const QRect rect = visualRect(index);
    const bool hovering = row == m_hoveredRow;
    if (m_layout == ShelfLayout::grid) {
        const bool selected = m_host.isSelected && m_host.isSelected(m_model->files().at(row).id);
        // A selected tile has no remove area, so a click there toggles it like the rest of the
        // tile.
        if (hovering && !selected && m_cellDelegate->removeRect(rect).contains(pos))
            return {row, Part::remove};
        // The gaps between tiles belong to no row, though indexAt finds one there.
        return m_cellDelegate->tileRect(rect).contains(pos) ? std::pair{row, Part::toggle}
                                                            : std::pair{-1, Part::none};
    }
    if (hovering && m_rowDelegate->removeRect(rect).contains(pos))
        return {row, Part::remove};
    if (hovering && m_rowDelegate->quickLookRect(rect).contains(pos))
        return {row, Part::quickLook};
    if (m_rowDelegate->iconRect(rect).contains(pos))
        return {row, Part::toggle};
    // The name column takes clicks over its whole width up to the end of its text.
    const QRect column = m_rowDelegate->nameColumnRect(rect, hovering);
    const QString name =
        m_rowDelegate->elidedName(ShelfFileListModel::displayName(m_model->files().at(row)), column.width());
    // Measures the elided name in the row's font, so the clickable width ends with the shortened
    // text.
    const int textWidth = QFontMetrics(ShelfFileItemLook::forTheme(AppSettings::shared().theme())
                                           .font(m_rowDelegate->metrics().nameFontSize))
                              .horizontalAdvance(name);
    if (QRect(column.left(), column.top(), textWidth, column.height()).contains(pos))
        return {row, Part::toggle};
    return {row, Part::body};
}

std::optional<ShelfFile> ShelfFileListView::fileAt(int row) const {
    if (row < 0 || row >= m_model->files().size())
        return std::nullopt;
    return m_model->files().at(row);
}

// A drag takes the whole selection only if it starts on a selected row and at least two files are
// selected; otherwise it takes that row's file alone. A row out of range gives an empty list.
QList<ShelfFile> ShelfFileListView::dragFilesForRow(int row) const {
    const std::optional<ShelfFile> file = fileAt(row);
    if (!file)
        return {};
    if (m_host.isSelected && m_host.isSelected(file->id) && m_host.multiDragFiles) {
        if (std::optional<QList<ShelfFile>> selection = m_host.multiDragFiles();
            selection && selection->size() >= 2)
            return *selection;
    }
    return {*file};
}

void ShelfFileListView::updateRow(int row) {
    if (row >= 0 && row < m_model->rowCount())
        viewport()->update(visualRect(m_model->index(row)));
}

void ShelfFileListView::setHoveredRow(int row) {
    if (row == m_hoveredRow)
        return;
    const int previous = std::exchange(m_hoveredRow, row);
    // Runs from 1 to 0 for the row left and from 0 to 1 for the row entered. For row -1 there is
    // no file, so nothing is animated.
    const auto hoverTo = [this](int r, double target) {
        if (const std::optional<ShelfFile> file = fileAt(r))
            m_animations->animate(file->id, ShelfItemAnimations::Channel::hover, 1 - target, target,
                                  MotionCurve::timed(100, TimingCurve::quadraticInOut()));
    };
    hoverTo(previous, 0);
    hoverTo(row, 1);
    updateRow(previous);
    updateRow(row);
    // Taken back on every change of row, as the next one may not drag the selection.
    if (m_pushedCursor) {
        viewport()->unsetCursor();
        m_pushedCursor = false;
    }
    if (row < 0)
        return;
    // Entering a row is the moment to look again at what could not be read before.
    m_model->retryAt(row);
    // A row that drags the whole selection says so with an open hand.
    if (dragFilesForRow(row).size() >= 2) {
        viewport()->setCursor(Qt::OpenHandCursor);
        m_pushedCursor = true;
    }
}

// Only notes where the press began; a click is decided on release, a drag in mouseMoveEvent. The
// base class is not called, so it starts no selection or drag of its own.
void ShelfFileListView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const auto [row, part] = hitTest(pos);
    m_press = {row, part, pos};
    m_dragActive = false;
}

void ShelfFileListView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        const QModelIndex index = indexAt(pos);
        // In the list a row hovers over its whole area, in the grid only the tile does, not the
        // gap around it.
        const int row = index.isValid() && (m_layout == ShelfLayout::list ||
                                            m_cellDelegate->tileRect(visualRect(index)).contains(pos))
                            ? index.row()
                            : -1;
        if (row != m_hoveredRow)
            setHoveredRow(row);
        else
            updateRow(row);
        return;
    }
    // Measured in a straight line from the press. The drag takes the row that was pressed, even if
    // the pointer is over another by now, and a press beside the rows starts none.
    if (m_press.row < 0 || m_dragActive || QLineF(pos, m_press.pos).length() <= dragThreshold)
        return;
    dragRow(m_press.row);
}

void ShelfFileListView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Cleared whatever the outcome, so that no press is used twice.
    const Press press = std::exchange(m_press, Press{});
    if (press.row < 0 || m_dragActive)
        return;
    const auto [row, part] = hitTest(event->position().toPoint());
    const std::optional<ShelfFile> file = fileAt(row);
    // A click counts only if it ends on the row and part where it began: pressed on the icon and
    // released on the remove button, it does nothing.
    if (row != press.row || part != press.part || !file)
        return;
    switch (part) {
    case Part::toggle:
        // Shift is read at the release, not at the press.
        if (m_host.onTap)
            m_host.onTap(file->id, event->modifiers().testFlag(Qt::ShiftModifier));
        break;
    case Part::quickLook:
        if (m_host.onQuickLook)
            m_host.onQuickLook(*file);
        break;
    case Part::remove:
        if (m_host.onRemove)
            m_host.onRemove(*file);
        break;
    case Part::none:
    case Part::body:
        break;
    }
}

void ShelfFileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_layout == ShelfLayout::grid) {
        // Tiles have no double click: the second click is a click of its own.
        mousePressEvent(event);
        return;
    }
    event->accept();
    // Without a press the release that follows is no second click.
    m_press = Press{};
    const auto [row, part] = hitTest(event->position().toPoint());
    const std::optional<ShelfFile> file = fileAt(row);
    // Opens the file from its icon, name or body; a fast second click on a button must not open
    // it.
    if (file && event->button() == Qt::LeftButton && part != Part::quickLook && part != Part::remove)
        Workspace::openURL(file->resolvedURL());
}

void ShelfFileListView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const auto [row, part] = hitTest(event->pos());
    const std::optional<ShelfFile> file = part == Part::none ? std::nullopt : fileAt(row);
    if (file && m_host.onContextMenu)
        m_host.onContextMenu(*file, event->globalPos());
}

void ShelfFileListView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    setHoveredRow(-1);
}

void ShelfFileListView::startDrag(Qt::DropActions) {
    // Drags out start from our own press handling only.
}

// Blocks until the drag is over, as ShelfFileDrag::start returns only then. Even when a whole
// selection is dragged, only the row that was pressed fades.
void ShelfFileListView::dragRow(int row) {
    const std::optional<ShelfFile> own = fileAt(row);
    const QList<ShelfFile> files = dragFilesForRow(row);
    if (!own || files.isEmpty())
        return;
    // Set before the start, because events still arrive while the drag runs: moves then start no
    // second drag and a release is no click.
    m_dragActive = true;
    m_press = Press{};
    const QUuid ownID = own->id;
    // The view may be destroyed while the drag runs, and the callbacks may come later still, so
    // each of them checks this pointer first.
    QPointer<ShelfFileListView> self(this);
    ShelfFileDragCallbacks callbacks;
    callbacks.onDragStarted = [self, ownID] {
        if (self)
            self->setDragging(ownID, true);
    };
    callbacks.onDragEnded = [self, ownID] {
        if (self)
            self->setDragging(ownID, false);
    };
    callbacks.onMoveCompleted = [self, ownID](const QList<ShelfFile>& moved) {
        if (!self || moved.isEmpty())
            return;
        if (moved.size() >= 2) {
            self->setDragging(ownID, false);
            if (self->m_host.onMultiDragComplete)
                self->m_host.onMultiDragComplete(moved);
            return;
        }
        // Of a partly re-dropped selection the file that was moved goes, whichever row started it.
        if (moved.first().id != ownID)
            self->setDragging(ownID, false);
        // When the row's own file was the one moved, its row is not faded back in here; the host
        // is only told of the move.
        if (self->m_host.onDraggedMoveOut)
            self->m_host.onDraggedMoveOut(moved.first());
    };
    ShelfFileDrag::start(viewport(), files, AppSettings::shared().dragMode(), std::move(callbacks));
    if (self)
        self->m_dragActive = false;
}
