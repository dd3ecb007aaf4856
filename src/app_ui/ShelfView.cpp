/*
 * Builds the tray list once from a header, a scrolling body and a footer, then keeps it in step
 * with the shelf manager. The manager's signals go through reloadWhenSeen, which either runs
 * reload or marks the list stale until showEvent. reload reuses row widgets by shelf id and ends
 * in updateChrome, which sets everything outside the rows. Row and button actions change the
 * manager or call the Environment callbacks and do not touch the rows themselves. Dragging is
 * handled in eventFilter, installed on each row, and ends in moveShelves.
 */
#include "app_ui/ShelfView.h"

#include "app_ui/AppDelegate.h"
#include "app_ui/NewShelf.h"
#include "app_ui/ShelfRowView.h"
#include "app_ui/UpdaterController.h"
#include "model/ShelfManager.h"
#include "platform/ColorSchemeWatcher.h"
#include "platform/LegibleColor.h"
#include "platform/SystemColors.h"
#include "platform_ui/DialogOwner.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "settings/InputMonitoring.h"
#include "shelf_ui/RenameShelfAlert.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int captionPx = 12;

// The label colour is read on each call, so a pixmap or style sheet built from the result keeps
// the old colour until it is built again.
QColor primaryColor(qreal alpha = 1) {
    QColor color = SystemColors::label();
    color.setAlphaF(float(alpha));
    return color;
}

QToolButton* plainButton(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Size, tint and the button's pixel ratio are fixed in the pixmap, so a new colour or state needs
// another call.
void setSymbol(QToolButton* button, const QString& name, int size, const QColor& tint) {
    button->setIcon(QIcon(SymbolImage::pixmap(name, QSize(size, size), tint, button->devicePixelRatioF())));
    button->setIconSize(QSize(size, size));
}

// HexArgb keeps the alpha, which a plain name() would drop: black at 0.55 becomes #8c000000.
QString textStyle(const QColor& color, bool semibold = false) {
    return QStringLiteral("QToolButton, QLabel { color: %1; font-size: %2px; %3 border: none; background: "
                          "transparent; }")
        .arg(color.name(QColor::HexArgb))
        .arg(captionPx)
        .arg(semibold ? QStringLiteral("font-weight: 600;") : QString());
}

// No member points to these lines. applyAppearance finds them by object name among the direct
// children, so the parent has to be the view itself.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// Trims spaces of every kind and tabs, but not line breaks.
} // namespace

// The builders fill members that applyAppearance, updateChrome and reload use without a null
// check, so those run only after every widget exists. Any Environment callback may be empty; each
// is tested before it is called.
ShelfView::ShelfView(ShelfManager& manager, Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("shelfView"));
    setFixedWidth(listWidth);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader(layout);
    layout->addWidget(divider(this));

    m_empty = new QLabel(QStringLiteral("No shelves yet"), this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 16, 0, 16);
    layout->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("shelfList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listBody = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(6, 2, 6, 2);
    m_listLayout->setSpacing(4);
    // Takes up the spare height so the rows stay at the top. reload inserts rows in front of it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_listBody);
    layout->addWidget(m_scroll);
    // Belongs to the list body but to no layout, so eventFilter can place it freely in the same
    // coordinates as the rows.
    m_dropIndicator = new QFrame(m_listBody);
    m_dropIndicator->setObjectName(QStringLiteral("dropIndicator"));
    m_dropIndicator->hide();

    layout->addWidget(divider(this));
    buildFooter(layout);

    connect(&m_manager, &ShelfManager::shelvesChanged, this, &ShelfView::reloadWhenSeen);
    // A row also shows whether its shelf's window is visible, which can change while the list of
    // shelves stays the same.
    connect(&m_manager, &ShelfManager::windowVisibilityVersionChanged, this, &ShelfView::reloadWhenSeen);
    connect(&AppSettings::shared(), &AppSettings::inputMonitoringGrantedChanged, this,
            &ShelfView::updateChrome);
    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this, &ShelfView::applyAppearance);
    applyAppearance();
    reload();
}

// The tray and plus symbols stay blank here because applyAppearance draws them for the current
// scheme. The warning symbol is drawn here alone and keeps its colour.
void ShelfView::buildHeader(QVBoxLayout* layout) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    auto* group = new QHBoxLayout;
    group->setSpacing(5);
    m_trayIcon = new QLabel(header);
    m_title = new QLabel(QStringLiteral("Brimvale"), header);
    m_title->setObjectName(QStringLiteral("title"));
    m_warning = plainButton(QStringLiteral("inputMonitoringButton"), header);
    setSymbol(m_warning, QStringLiteral("exclamationmark.triangle.fill"), captionPx,
              SystemColors::orange(false));
    m_warning->setToolTip(QStringLiteral("Input Monitoring is off. Click to enable it."));
    m_warning->setAccessibleName(QStringLiteral("Input Monitoring is off. Click to enable it."));
    connect(m_warning, &QToolButton::clicked, this, &ShelfView::requestInputMonitoring);
    group->addWidget(m_trayIcon);
    group->addWidget(m_title);
    group->addWidget(m_warning);
    row->addLayout(group);
    row->addStretch(1);
    m_add = plainButton(QStringLiteral("newShelfButton"), header);
    m_add->setToolTip(QStringLiteral("New shelf"));
    m_add->setAccessibleName(m_add->toolTip());
    connect(m_add, &QToolButton::clicked, this, &ShelfView::addNewShelf);
    row->addWidget(m_add);
    layout->addWidget(header);
}

void ShelfView::buildFooter(QVBoxLayout* layout) {
    m_bottom = new QStackedWidget(this);

    auto* footer = new QWidget(m_bottom);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 8);
    m_removeAll = plainButton(QStringLiteral("removeAllButton"), footer);
    m_removeAll->setToolTip(QStringLiteral("Remove all shelves"));
    m_removeAll->setAccessibleName(m_removeAll->toolTip());
    // The first click only turns the footer to the question; removal waits for the second button.
    connect(m_removeAll, &QToolButton::clicked, this, [this] { setConfirmingClear(true); });
    row->addWidget(m_removeAll);
    row->addStretch(1);
    m_settingsButton = plainButton(QStringLiteral("settingsButton"), footer);
    m_settingsButton->setText(QStringLiteral("Settings"));
    m_settingsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_settingsButton->setToolTip(QStringLiteral("Open Settings"));
    connect(m_settingsButton, &QToolButton::clicked, this, &ShelfView::openSettings);
    row->addWidget(m_settingsButton);
    m_update = plainButton(QStringLiteral("checkForUpdatesButton"), footer);
    m_update->setToolTip(QStringLiteral("Check for Updates"));
    m_update->setAccessibleName(m_update->toolTip());
    // updateChrome shows this button only after finding a delegate with a feed and an updater, and
    // the click relies on that.
    connect(m_update, &QToolButton::clicked, this, [] {
        if (AppDelegate* delegate = AppDelegate::shared())
            delegate->updaterController()->updater()->checkForUpdates();
    });
    row->addWidget(m_update);
    m_quitButton = plainButton(QStringLiteral("quitButton"), footer);
    m_quitButton->setText(QStringLiteral("Quit"));
    connect(m_quitButton, &QToolButton::clicked, this, [this] {
        if (m_environment.quit)
            m_environment.quit();
    });
    row->addWidget(m_quitButton);

    auto* confirm = new QWidget(m_bottom);
    confirm->setObjectName(QStringLiteral("confirmClear"));
    auto* confirmRow = new QHBoxLayout(confirm);
    confirmRow->setContentsMargins(12, 8, 12, 8);
    confirmRow->setSpacing(8);
    m_question = new QLabel(QStringLiteral("Remove all shelves?"), confirm);
    confirmRow->addWidget(m_question);
    confirmRow->addStretch(1);
    m_cancelClear = plainButton(QStringLiteral("cancelClearButton"), confirm);
    m_cancelClear->setText(QStringLiteral("Cancel"));
    connect(m_cancelClear, &QToolButton::clicked, this, [this] { setConfirmingClear(false); });
    confirmRow->addWidget(m_cancelClear);
    auto* removeAll = plainButton(QStringLiteral("confirmClearButton"), confirm);
    removeAll->setText(QStringLiteral("Remove All"));
    // This button has no member, so applyAppearance does not restyle it and the colour set here
    // stays.
    removeAll->setStyleSheet(textStyle(SystemColors::red(false), true));
    connect(removeAll, &QToolButton::clicked, this, &ShelfView::removeAllShelves);
    confirmRow->addWidget(removeAll);

    // updateChrome picks the page by index, 0 for the buttons and 1 for the question, so the order
    // of these two calls matters.
    m_bottom->addWidget(footer);
    m_bottom->addWidget(confirm);
    // The stack asks for the height of its taller page, so turning to the question does not shift
    // the list above.
    m_bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_bottom);
}

// A scheme change reaches only what is rebuilt here, since colours are baked into pixmaps and
// style sheets. A new widget coloured by the scheme needs its line in this method. The trash
// symbol follows through updateChrome at the end.
void ShelfView::applyAppearance() {
    m_trayIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("tray.fill"), QSize(captionPx, captionPx),
                                              primaryColor(), devicePixelRatioF()));
    m_title->setStyleSheet(textStyle(primaryColor(), true));
    setSymbol(m_add, QStringLiteral("plus"), captionPx, primaryColor());
    // Looking at direct children only keeps the search out of the list body and its rows.
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("divider"), Qt::FindDirectChildrenOnly))
        line->setStyleSheet(QStringLiteral("color: %1;").arg(primaryColor(0.12).name(QColor::HexArgb)));
    m_empty->setStyleSheet(
        textStyle(LegibleColor::ink(primaryColor(0.35), {palette().color(backgroundRole())})));
    m_dropIndicator->setStyleSheet(
        QStringLiteral("background: %1;").arg(SystemColors::accent().name(QColor::HexArgb)));
    setSymbol(m_settingsButton, QStringLiteral("gearshape.fill"), captionPx, primaryColor());
    m_settingsButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: %2px; font-weight: 500; "
                       "background: %3; border: none; border-radius: 10px; padding: 4px 8px; }")
            .arg(primaryColor().name(QColor::HexArgb))
            .arg(captionPx)
            .arg(primaryColor(0.08).name(QColor::HexArgb)));
    setSymbol(m_update, QStringLiteral("arrow.down.circle"), captionPx, primaryColor(0.55));
    m_quitButton->setStyleSheet(textStyle(primaryColor(0.55)));
    m_question->setStyleSheet(textStyle(primaryColor(0.55)));
    m_cancelClear->setStyleSheet(textStyle(primaryColor(0.55)));
    for (ShelfRowView* row : std::as_const(m_rows))
        row->applyAppearance();
    updateChrome();
}

// Derives the warning, the footer buttons and the footer page from current state each time, so it
// can be called after any change and in any number.
void ShelfView::updateChrome() {
    m_warning->setVisible(!AppSettings::shared().inputMonitoringGranted());
    const bool hasShelves = !m_manager.shelves().isEmpty();
    m_removeAll->setEnabled(hasShelves);
    setSymbol(m_removeAll, QStringLiteral("trash"), 14, primaryColor(hasShelves ? 0.55 : 0.25));
    AppDelegate* delegate = AppDelegate::shared();
    // Without a feed a check could only fail; the About pane says why.
    m_update->setVisible(delegate && delegate->hasUpdateFeed() && delegate->updaterController()->updater());
    m_bottom->setCurrentIndex(m_confirmingClear ? 1 : 0);
}

// A shelf with no window and one whose window is hidden give the same answer, so a row cannot tell
// them apart.
bool ShelfView::isShelfWindowVisible(const QUuid& id) const {
    const QWidget* window = ShelfTuckManager::shared().windowForShelf(id);
    return window && window->isVisible();
}

// Restoring many shelves changes the list once per window; a hidden list catches up when it shows
// instead of updating every row each time.
void ShelfView::reloadWhenSeen() {
    if (isVisible())
        reload();
    else
        m_stale = true;
}

void ShelfView::reloadIfStale() {
    if (m_stale)
        reload();
}

// Catches up before the first painting. Qt already counts the widget as visible here, so a change
// arriving from now on reloads directly.
void ShelfView::showEvent(QShowEvent* event) {
    reloadIfStale();
    QWidget::showEvent(event);
}

// Old rows go into a hash by shelf id, and each shelf takes its row out; what remains belongs to
// removed shelves. With rows A B C and shelves C A D, C and A are updated, D is made and B is
// dropped. The layout then holds A C: C moves to 0, A already stands at 1, and D goes in at 2.
void ShelfView::reload() {
    // Cleared before the manager is read, so a change reported during the rebuild can mark the
    // list stale again.
    m_stale = false;
    const QList<Shelf> shelves = m_manager.shelves();
    QHash<QUuid, ShelfRowView*> existing;
    for (ShelfRowView* row : std::as_const(m_rows))
        existing.insert(row->shelf().id, row);
    QList<ShelfRowView*> rows;
    rows.reserve(shelves.size());
    for (const Shelf& shelf : shelves) {
        const QUuid id = shelf.id;
        if (ShelfRowView* row = existing.take(id)) {
            row->setShelf(shelf, isShelfWindowVisible(id));
            rows.append(row);
            continue;
        }
        // The actions hold only the id, so they stay valid when the shelf is renamed or moved.
        // Their order is that of the members of Actions.
        ShelfRowView::Actions actions{
            [this, id] { openShelf(id); },
            [this, id] { hideShelfWindow(id); },
            [this, id] { renameShelf(id); },
            [this, id] { deleteShelf(id); },
        };
        auto* row = new ShelfRowView(shelf, isShelfWindowVisible(id), std::move(actions), m_listBody);
        // Lets the view see the row's mouse events for dragging.
        row->installEventFilter(this);
        rows.append(row);
    }
    for (ShelfRowView* gone : std::as_const(existing)) {
        // Later: the row's own button may be what removed its shelf.
        m_listLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // Only rows out of place move; the stretch stays last.
    for (int index = 0; index < rows.size(); ++index) {
        ShelfRowView* row = rows.at(index);
        // A new row is in no layout yet, so indexOf gives -1 and it is inserted like one that
        // moved.
        if (m_listLayout->indexOf(row) == index)
            continue;
        m_listLayout->removeWidget(row);
        m_listLayout->insertWidget(index, row);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
    }
    // Rows now stand in the manager's order, so an index here is also the shelf's offset there.
    // Dragging depends on that.
    m_rows = rows;
    m_empty->setVisible(shelves.isEmpty());
    m_scroll->setVisible(!shelves.isEmpty());
    // Rows stand at least 32 high and 4 apart; beyond the maximum the list scrolls.
    const int content = int(shelves.size()) * (32 + 4) + 4;
    // Three shelves need 3 * 36 + 4 = 112. Six need exactly the maximum of 220, and a seventh, at
    // 256, makes the list scroll.
    m_scroll->setFixedHeight(std::min(maximumListHeight, content));
    updateChrome();
}

void ShelfView::setConfirmingClear(bool confirming) {
    m_confirmingClear = confirming;
    updateChrome();
}

// The shelf has to be in the manager before the calls that name it by id.
void ShelfView::addNewShelf() {
    const Shelf shelf = makeNewShelf();
    m_manager.appendShelf(shelf);
    m_manager.markShelfOpen(shelf.id);
    m_manager.unhideShelf(shelf.id);
    // The hint is for the next shelf window, so it is set just before the call that may make one.
    ShelfWindowPlacementHints::centerNextShelfWindow = true;
    openShelf(shelf.id);
}

// A window that exists is brought forward without the Environment; only a missing one is asked for
// through openWindow. The shelf is unhidden either way.
void ShelfView::openShelf(const QUuid& id) {
    if (QWidget* window = ShelfTuckManager::shared().windowForShelf(id)) {
        window->show();
        window->raise();
    } else if (m_environment.openWindow) {
        m_environment.openWindow(id);
    }
    m_manager.unhideShelf(id);
}

// A shelf without a window is left unmarked. The window is hidden, not closed, so it is not
// destroyed.
void ShelfView::hideShelfWindow(const QUuid& id) {
    QWidget* window = ShelfTuckManager::shared().windowForShelf(id);
    if (!window)
        return;
    window->hide();
    m_manager.hideShelf(id);
}

// A shelf that is already gone returns before the list is dismissed. The name is copied now
// because the prompt opens later.
void ShelfView::renameShelf(const QUuid& id) {
    const std::optional<Shelf> shelf = m_manager.shelf(id);
    if (!shelf)
        return;
    if (m_environment.dismiss)
        m_environment.dismiss();
    const QString current = shelf->name;
    // Waits a turn of the event loop so the click and the dismissal finish before a dialog opens.
    // With this as context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, id, current] {
        if (!m_renamePrompt) {
            // Over the shelf it renames, when that is on screen.
            QWidget* window = ShelfTuckManager::shared().windowForShelf(id);
            RenameShelfAlert::present(nullptr, m_manager, id,
                                      window && window->isVisible() ? window : nullptr);
            return;
        }
        // The prompt may run an event loop of its own in which the view is destroyed. The pointer
        // is then null and no member is touched.
        QPointer<ShelfView> self(this);
        const std::optional<QString> answer = m_renamePrompt(current);
        if (self && answer)
            RenameShelfAlert::apply(m_manager, id, *answer);
    });
}

// Both callers run this before the removal, so the settings do not name a shelf that is already
// gone when the manager reports the change.
void ShelfView::clearDefaultIfRemoved(const QList<QUuid>& removed) {
    AppSettings& settings = AppSettings::shared();
    if (settings.defaultShelfID() && removed.contains(*settings.defaultShelfID()))
        settings.setDefaultShelfID(std::nullopt);
}

void ShelfView::deleteShelf(const QUuid& id) {
    const std::optional<Shelf> shelf = m_manager.shelf(id);
    if (!shelf)
        return;
    clearDefaultIfRemoved({id});
    m_manager.deleteShelf(*shelf);
}

// The ids are gathered while the manager still has them, as the default shelf is compared with
// them. Does not ask for confirmation itself; the footer's second page does.
void ShelfView::removeAllShelves() {
    QList<QUuid> ids;
    for (const Shelf& shelf : m_manager.shelves())
        ids.append(shelf.id);
    clearDefaultIfRemoved(ids);
    m_manager.removeAllShelves();
    setConfirmingClear(false);
}

// Splits the list into moved and unmoved shelves and puts the moved ones back as a block. insertAt
// counts the unmoved shelves before the destination, which turns a place in the old list into one
// in the rest. Moving offset 0 of A B C D to destination 3 leaves B C D with insertAt 2, giving B
// C A D.
void ShelfView::moveShelves(QList<int> sourceOffsets, int destination) {
    QList<Shelf> shelves = m_manager.shelves();
    std::sort(sourceOffsets.begin(), sourceOffsets.end());
    sourceOffsets.erase(std::unique(sourceOffsets.begin(), sourceOffsets.end()), sourceOffsets.end());
    QList<Shelf> moved;
    QList<Shelf> rest;
    int insertAt = 0;
    for (int i = 0; i < shelves.size(); ++i) {
        if (sourceOffsets.contains(i)) {
            moved.append(shelves.at(i));
        } else {
            if (i < destination)
                ++insertAt;
            rest.append(shelves.at(i));
        }
    }
    // Offsets outside the list match nothing, such as the -1 of a row no longer listed, and the
    // manager is then not called.
    if (moved.isEmpty())
        return;
    for (int i = 0; i < moved.size(); ++i)
        rest.insert(insertAt + i, moved.at(i));
    m_manager.setShelves(rest);
}

void ShelfView::openSettings() {
    if (m_environment.dismiss)
        m_environment.dismiss();
    if (m_environment.openSettings)
        m_environment.openSettings();
    // Bound to the application rather than the view, so it still runs if dismissing the list
    // destroyed the view.
    QTimer::singleShot(0, qApp, [] {
        if (AppDelegate* delegate = AppDelegate::shared())
            delegate->startSettingsWindowFocusTimer();
    });
}

// Asks for the current grant first, so a click after access was given elsewhere shows no message.
void ShelfView::requestInputMonitoring() {
    if (InputMonitoring::refreshGranted())
        return;
    if (m_environment.dismiss)
        m_environment.dismiss();
    // The list has gone; the shelves stay on top, and the message must not open under them.
    QMessageBox box(QMessageBox::Information, InputMonitoring::refusalTitle, InputMonitoring::refusalText,
                    QMessageBox::Ok);
    DialogOwner::keepOnTop(&box);
    box.exec();
}

// Waits a turn so the window can appear before the work. Reloads even when nothing was marked
// stale.
void ShelfView::refreshOnAppear() {
    QTimer::singleShot(0, this, [this] {
        InputMonitoring::refreshGranted();
        reload();
    });
}

// Takes y in the list body's coordinates and returns 0 up to the number of rows. The upper half of
// a row means before it, the lower half after it. With two rows 32 high at tops 2 and 38, the
// middles are 17 and 53: y 10 gives 0, y 30 gives 1 and y 60 gives 2.
int ShelfView::dropIndexAt(int y) const {
    int index = 0;
    for (const ShelfRowView* row : m_rows) {
        if (y < row->geometry().center().y())
            return index;
        ++index;
    }
    return index;
}

// A left press remembers the row, a move beyond the drag distance starts the drag, and the release
// drops the row or ends a plain click. Events handled here return true and do not reach the row.
bool ShelfView::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<ShelfRowView*>(watched);
    if (!row)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressedRow = row;
            m_pressPos = mouse->position().toPoint();
            // An earlier drag may have ended without a release, for instance when its row was
            // deleted.
            m_dragging = false;
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedRow != row || !(mouse->buttons() & Qt::LeftButton))
            break;
        // Once begun, a drag goes on even when the pointer comes back near its start.
        if (!m_dragging &&
            (mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        m_dragging = true;
        // The position is relative to the pressed row and may lie outside it, while dropIndexAt
        // compares in the body's coordinates.
        const int y = row->mapTo(m_listBody, mouse->position().toPoint()).y();
        const int target = dropIndexAt(y);
        // The line fills the two pixels above the target row: 36 and 37 for a top of 38. Past the
        // last row it starts just below, since bottom() is still inside the row.
        const int lineY = target < m_rows.size()
                              ? m_rows.at(target)->geometry().top() - 2
                              : (m_rows.isEmpty() ? 0 : m_rows.last()->geometry().bottom() + 1);
        m_dropIndicator->setGeometry(6, lineY, m_listBody->width() - 12, 2);
        m_dropIndicator->show();
        m_dropIndicator->raise();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedRow != row || mouse->button() != Qt::LeftButton)
            break;
        // The drag state is cleared before the move, because changing the manager's list can lead
        // back into reload.
        const bool dragged = m_dragging;
        m_pressedRow = nullptr;
        m_dragging = false;
        m_dropIndicator->hide();
        if (dragged) {
            const int y = row->mapTo(m_listBody, mouse->position().toPoint()).y();
            moveShelves({int(m_rows.indexOf(row))}, dropIndexAt(y));
            // The rows moved under a pointer that stood still.
            m_listLayout->activate();
            // The layout has been activated so the rows already have their new geometry when they
            // look for the pointer.
            for (ShelfRowView* each : std::as_const(m_rows))
                each->followPointer();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
