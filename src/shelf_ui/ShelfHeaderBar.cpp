#include "shelf_ui/ShelfHeaderBar.h"

#include "favorites/FavoriteQueueContent.h"
#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "platform/LabelText.h"
#include "platform/LegibleColor.h"
#include "platform/Scheduler.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "settings/AppTheme.h"
#include "shelf_ui/ElidedLabel.h"
#include "shelf_ui/FavoriteQueueMenu.h"
#include "shelf_ui/FavoriteQueuePopover.h"
#include "shelf_ui/RenameShelfAlert.h"
#include "shelf_ui/ShelfFonts.h"
#include "shelf_ui/ShelfMenu.h"
#include "shelf_ui/ShelfProgressRingButton.h"
#include "shelf_ui/ShelfWindowTheme.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/WindowDragHandle.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
const QColor retroFill = QColor::fromRgbF(0.851f, 0.839f, 0.8f);

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Plain borderless symbol buttons no larger than their symbol, so that with the pointer over the header
// the name keeps its room: Hide at the title's text size, the placement buttons at caption size.
constexpr int hideButtonSide = 16;
// What thin strokes ask of their colour so that their drawn pixels still stand out by 4.5 to 1.
constexpr double thinSymbolFloor = 7;
constexpr double countFloor = 6;
constexpr int placementButtonSide = 14;
const QString hideSymbol = QStringLiteral("eye.slash.fill");
const QString pencilSymbol = QStringLiteral("pencil");
constexpr QSize pencilSize(10, 10);

QSize iconSize(int buttonSide) {
    return {buttonSide - 4, buttonSide - 4};
}

// Only its symbol, centred: no frame, margins or hover panel. Painted here rather than through a style
// sheet, which every shelf window would otherwise parse and polish for each button.
class SymbolButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect symbol(QPoint(), iconSize());
        symbol.moveCenter(rect().center());
        icon().paint(&painter, symbol, Qt::AlignCenter,
                     !isEnabled()   ? QIcon::Disabled
                     : underMouse() ? QIcon::Active
                                    : QIcon::Normal);
    }
};

QToolButton* iconButton(const QString& name, const QString& tooltip, int side, QWidget* parent) {
    auto* button = new SymbolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIconSize(iconSize(side));
    button->setFixedSize(side, side);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The file count on a rounded badge of the shelf's colour, white on it.
class CountBadge final : public QLabel {
public:
    explicit CountBadge(QWidget* parent)
        : QLabel(parent) {
        QPalette white = palette();
        white.setColor(QPalette::WindowText, Qt::white);
        setPalette(white);
    }

    void setFill(const QColor& fill, int radius) {
        m_fill = fill;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fill);
            painter.drawRoundedRect(rect(), m_radius, m_radius);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
    int m_radius = 0;
};

// The header's texts sized in pixels like the rest of the shelf window, so the name keeps the room the
// layout gives it next to the count, the ring and, while hovered, the placement buttons.
QFont titleFont(AppTheme theme, ShelfSize size) {
    const int pixels = size == ShelfSize::large ? 15 : 13;
    return ShelfFonts::font(theme, pixels, QFont::DemiBold);
}

QFont countFont(AppTheme theme) {
    return ShelfFonts::monospacedFont(theme, 10);
}
} // namespace

void ShelfHeaderBar::prepare(const QStringList& shelfNames, bool withCount, qreal devicePixelRatio) {
    const AppSettings& settings = AppSettings::shared();
    const QFontMetrics name(titleFont(settings.theme(), settings.shelfSize()));
    // The elided name's ellipsis too, which the label measures for its smallest size.
    name.horizontalAdvance(QStringLiteral("\u2026"));
    for (const QString& shelfName : shelfNames)
        name.boundingRect(LabelText::shown(shelfName));
    if (withCount)
        QFontMetrics(countFont(settings.theme())).horizontalAdvance(QStringLiteral("0123456789"));
    prepareSymbols(devicePixelRatio);
}

void ShelfHeaderBar::prepareSymbols(qreal devicePixelRatio) {
    SymbolImage::prepare(hideSymbol, iconSize(hideButtonSide), devicePixelRatio);
    SymbolImage::prepare(pencilSymbol, pencilSize, devicePixelRatio);
}

ShelfHeaderBar::ShelfHeaderBar(ShelfWindowView* view)
    : m_view(view) {
    setObjectName(QStringLiteral("headerBar"));
    setAttribute(Qt::WA_Hover);

    // The background: the window's drag handle, under everything else.
    m_dragHandle = new WindowDragHandle(this);
    m_dragHandle->setObjectName(QStringLiteral("headerDragHandle"));
    const QUuid id = view->shelfID();
    m_dragHandle->setOnDragBegan([id] { ShelfTuckManager::shared().beginHeaderDrag(id); });
    m_dragHandle->setOnDragEnded([id] { ShelfTuckManager::shared().endHeaderDrag(id); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);

    m_hideButton =
        iconButton(QStringLiteral("hideButton"), QStringLiteral("Hide shelf"), hideButtonSide, this);
    connect(m_hideButton, &QToolButton::clicked, view, &ShelfWindowView::hideShelf);
    layout->addWidget(m_hideButton);

    m_title = new QWidget(this);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setToolTip(QStringLiteral("Click to rename"));
    m_title->setAccessibleName(QStringLiteral("Click to rename"));
    m_title->setCursor(Qt::PointingHandCursor);
    m_title->installEventFilter(this);
    auto* titleLayout = new QHBoxLayout(m_title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(4);
    m_name = new ElidedLabel(m_title);
    m_name->setObjectName(QStringLiteral("shelfName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pencil = new QLabel(m_title);
    m_pencil->setObjectName(QStringLiteral("renamePencil"));
    m_pencil->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLayout->addWidget(m_name);
    titleLayout->addWidget(m_pencil);
    layout->addWidget(m_title, 0);
    layout->addStretch(1);

    m_count = new CountBadge(this);
    m_count->setObjectName(QStringLiteral("fileCountBadge"));
    m_count->setContentsMargins(5, 2, 5, 2);
    m_count->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_count, 0, Qt::AlignVCenter);

    m_ring = new ShelfProgressRingButton(view->shelfProgress(), this);
    m_ring->setObjectName(QStringLiteral("progressRingButton"));
    m_ring->setOnRunningTap([this, view] {
        if (openFavoriteQueueIfActive())
            return;
        if (ShelfProgressState* progress = view->shelfProgress())
            progress->cancel();
    });
    m_ring->setOnIdleTap([this, view] {
        if (!openFavoriteQueueIfActive())
            view->toggleCustomizer();
    });
    m_ring->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ring, &QWidget::customContextMenuRequested, this, &ShelfHeaderBar::showFavoriteQueueMenu);
    layout->addWidget(m_ring);
    // Its look comes with the window's first refresh, once the window's colours are set.
}

// The placement buttons show only while the pointer is over the header: made the first time it comes.
void ShelfHeaderBar::makePlacementButtons() {
    if (m_tuckLeft)
        return;
    ShelfWindowView* view = m_view;
    m_tuckLeft = iconButton(QStringLiteral("tuckLeftButton"),
                            QStringLiteral("Tuck to left edge of this screen"), placementButtonSide, this);
    m_tuckRight = iconButton(QStringLiteral("tuckRightButton"),
                             QStringLiteral("Tuck to right edge of this screen"), placementButtonSide, this);
    m_float = iconButton(QStringLiteral("floatButton"), QStringLiteral("Float shelf freely"),
                         placementButtonSide, this);
    connect(m_tuckLeft, &QToolButton::clicked, view, [view] { view->applyTuckPlacement(TuckEdge::left); });
    connect(m_tuckRight, &QToolButton::clicked, view, [view] { view->applyTuckPlacement(TuckEdge::right); });
    connect(m_float, &QToolButton::clicked, view, [view] { view->applyTuckPlacement(std::nullopt); });
    for (QToolButton* button : {m_tuckLeft, m_tuckRight, m_float}) {
        button->hide();
        layout()->addWidget(button);
        if (!ShelfTuckManager::canPlaceWindows()) {
            button->setEnabled(false);
            button->setToolTip(ShelfTuckManager::cannotPlaceWindowsText());
        }
    }
    if (m_look)
        applyPlacementSymbols(*m_look);
}

void ShelfHeaderBar::applyPlacementSymbols(const Look& look) {
    if (!m_tuckLeft)
        return;
    const auto symbol = [&](QToolButton* button, const QString& name) {
        button->setIcon(SymbolImage::pixmap(name, button->iconSize(), look.iconColor, look.devicePixelRatio));
    };
    symbol(m_tuckLeft, QStringLiteral("arrow.left.to.line"));
    symbol(m_tuckRight, QStringLiteral("arrow.right.to.line"));
    symbol(m_float, QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"));
}

QString ShelfHeaderBar::fileCountName(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

void ShelfHeaderBar::refresh() {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_view->shelfID()).read();
    const AppSettings& settings = AppSettings::shared();
    const bool retro = settings.theme() == AppTheme::retro;
    const bool dark = palette().color(QPalette::WindowText).lightnessF() > 0.5;
    const QColor shelfColor = shelf ? shelf->colorData.color() : QColor(Qt::gray);
    // What the header's symbols and count are seen on: its fill over the window's, over a dark or a light
    // desktop.
    const QColor windowFill = ShelfWindowTheme::forTheme(settings.theme(), SystemColors::isDark()).fill;
    const QColor headerFill = withOpacity(shelfColor, 0.82);
    const QColor onDark = LegibleColor::over(headerFill, LegibleColor::overBlack(windowFill));
    const QColor onLight = LegibleColor::over(headerFill, LegibleColor::overWhite(windowFill));
    Look look;
    look.retro = retro;
    look.iconColor = retro ? QColor::fromRgbF(0.2f, 0.2f, 0.2f)
                           : LegibleColor::ink(withOpacity(SystemColors::label(dark), 0.55),
                                               {onDark, onLight}, thinSymbolFloor);
    look.pencilColor = retro ? QColor::fromRgbF(0.4f, 0.4f, 0.4f) : look.iconColor;
    look.devicePixelRatio = devicePixelRatioF();
    look.name = shelf ? LabelText::shown(shelf->name) : QString();
    look.nameFont = titleFont(settings.theme(), settings.shelfSize());
    look.nameColor = retro ? QColor(Qt::black) : SystemColors::label(dark);
    // While stored files are still being read, the count is the stored one.
    const ShelfManager* manager = ShelfManager::shared();
    look.count = !shelf ? 0 : manager ? manager->fileCount(shelf->id) : shelf->files.size();
    look.countFont = countFont(settings.theme());
    look.shelfColor = shelfColor;
    // The count's digits are small and thin too.
    look.countFill = LegibleColor::fillUnder(Qt::white, withOpacity(shelfColor, 0.6),
                                             retro ? std::initializer_list<QColor>{retroFill}
                                                   : std::initializer_list<QColor>{onDark, onLight},
                                             countFloor);
    applyLook(look);

    if (shelf)
        m_ring->setIcon(shelf->icon);
    m_ring->setCustomizerOpen(m_view->showCustomizer());

    // Tucked shelves offer floating; floating ones (and a shelf that has gone) the two edges. At rest the
    // pencil and these buttons take no room: the name has it, and the count and ring sit at the edge.
    const bool tucked = shelf && shelf->tuckedEdge;
    using Motion = SectionTransition::Motion;
    showHoverPart(m_pencil, m_hovering, Motion::fade, 1);
    if (!m_hovering && !m_tuckLeft)
        return;
    makePlacementButtons();
    showHoverPart(m_tuckLeft, m_hovering && !tucked, Motion::scaleFromCentre, placementButtonFromScale);
    showHoverPart(m_tuckRight, m_hovering && !tucked, Motion::scaleFromCentre, placementButtonFromScale);
    showHoverPart(m_float, m_hovering && tucked, Motion::scaleFromCentre, placementButtonFromScale);
}

// Each part is set only when what it shows changed: setting an icon, a pixmap or a style sheet lays the
// header out again even when it is the same, and the window then follows its content once more.
void ShelfHeaderBar::applyLook(const Look& look) {
    const std::optional<Look> before = std::exchange(m_look, look);
    const auto changed = [&](auto Look::*part) { return !before || (*before).*part != look.*part; };
    m_retro = look.retro;

    if (changed(&Look::iconColor) || changed(&Look::devicePixelRatio)) {
        const auto symbol = [&](QToolButton* button, const QString& name) {
            button->setIcon(
                SymbolImage::pixmap(name, button->iconSize(), look.iconColor, look.devicePixelRatio));
        };
        symbol(m_hideButton, hideSymbol);
        applyPlacementSymbols(look);
    }
    if (changed(&Look::pencilColor) || changed(&Look::devicePixelRatio))
        m_pencil->setPixmap(SymbolImage::pixmap(pencilSymbol, pencilSize, look.pencilColor,
                                                look.devicePixelRatio));

    if (changed(&Look::name))
        m_name->setText(look.name);
    if (changed(&Look::nameFont))
        m_name->setFont(look.nameFont);
    if (changed(&Look::nameColor)) {
        QPalette namePalette = m_name->palette();
        namePalette.setColor(QPalette::WindowText, look.nameColor);
        m_name->setPalette(namePalette);
    }

    if (changed(&Look::count)) {
        if (m_count->isHidden() == (look.count > 0))
            m_count->setVisible(look.count > 0);
        m_count->setText(QString::number(look.count));
        m_count->setAccessibleName(fileCountName(look.count));
    }
    if (changed(&Look::countFont))
        m_count->setFont(look.countFont);
    if (changed(&Look::countFill) || changed(&Look::retro))
        static_cast<CountBadge*>(m_count)->setFill(look.countFill, look.retro ? 0 : 6);

    // The background is painted in the shelf's colour, square in the retro theme.
    if (changed(&Look::shelfColor) || changed(&Look::retro))
        update();
}

void ShelfHeaderBar::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_hoverChanging = true;
    refresh();
    m_hoverChanging = false;
}

void ShelfHeaderBar::showHoverPart(QWidget* part, bool show, SectionTransition::Motion motion,
                                   double fromScale) {
    if (part->isVisibleTo(this) == show)
        return;
    // Only the pointer's coming and going is animated, and only on a header on screen.
    const bool animated = m_hoverChanging && isVisible();
    if (animated && !show)
        SectionTransition::leave(part, this, motion, fromScale, hoverSpring());
    part->setVisible(show);
    if (animated && show)
        SectionTransition::enter(part, motion, fromScale, hoverSpring());
}

void ShelfHeaderBar::paintEvent(QPaintEvent*) {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_view->shelfID()).read();
    const QColor shelfColor = shelf ? shelf->colorData.color() : QColor(Qt::gray);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_retro ? 0 : 14;
    const QRectF bounds = rect();
    QPainterPath path;
    path.moveTo(bounds.bottomLeft());
    path.lineTo(bounds.left(), bounds.top() + r);
    path.quadTo(bounds.topLeft(), QPointF(bounds.left() + r, bounds.top()));
    path.lineTo(bounds.right() - r, bounds.top());
    path.quadTo(bounds.topRight(), QPointF(bounds.right(), bounds.top() + r));
    path.lineTo(bounds.bottomRight());
    path.closeSubpath();
    painter.fillPath(path, m_retro ? retroFill : withOpacity(shelfColor, 0.82));
}

void ShelfHeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dragHandle->setGeometry(rect());
    m_dragHandle->lower();
}

void ShelfHeaderBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void ShelfHeaderBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ShelfHeaderBar::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // Menus pop up rather than run on the stack: the window may close and delete them while they are open.
    auto* menu = new ShelfMenu(m_view, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool ShelfHeaderBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            presentRenameShelfAlert();
        return true;
    }
    if (watched == m_title && event->type() == QEvent::MouseButtonPress)
        return true;
    return QWidget::eventFilter(watched, event);
}

void ShelfHeaderBar::presentRenameShelfAlert() {
    // Run after the click has been handled, so the alert does not open inside it.
    Scheduler::shared().after(0, this, [this, id = m_view->shelfID()] {
        if (ShelfManager* manager = ShelfManager::shared())
            RenameShelfAlert::present(this, *manager, id);
    });
}

void ShelfHeaderBar::attachFavoriteRunner(FavoriteRunner* runner) {
    m_favoriteRunner = runner;
    if (!runner)
        return;
    connect(runner, &FavoriteRunner::stateChanged, this, &ShelfHeaderBar::favoriteStateChanged);
    connect(runner, &FavoriteRunner::showFavoriteQueuePopoverChanged, this,
            &ShelfHeaderBar::syncFavoriteQueuePopover);
    favoriteStateChanged();
    syncFavoriteQueuePopover();
}

void ShelfHeaderBar::favoriteStateChanged() {
    m_ring->setFavoriteActivity(FavoriteQueueContent::hasFavoriteActivity(*m_favoriteRunner));
    m_ring->setQueueCount(int(m_favoriteRunner->favoriteQueue().size()));
}

bool ShelfHeaderBar::openFavoriteQueueIfActive() {
    if (!m_favoriteRunner || !FavoriteQueueContent::hasFavoriteActivity(*m_favoriteRunner))
        return false;
    m_favoriteRunner->setShowFavoriteQueuePopover(true);
    return true;
}

void ShelfHeaderBar::syncFavoriteQueuePopover() {
    if (!m_favoriteRunner)
        return;
    if (!m_favoriteRunner->showFavoriteQueuePopover()) {
        if (m_favoriteQueuePopover && m_favoriteQueuePopover->isVisible())
            m_favoriteQueuePopover->close();
        return;
    }
    if (m_favoriteQueuePopover && m_favoriteQueuePopover->isVisible())
        return;
    if (m_favoriteQueuePopover)
        m_favoriteQueuePopover->deleteLater();
    m_favoriteQueuePopover = new FavoriteQueuePopover(*m_favoriteRunner, this);
    m_favoriteQueuePopover->popUp(QRect(m_ring->mapToGlobal(QPoint(0, 0)), m_ring->size()));
}

void ShelfHeaderBar::showFavoriteQueueMenu(const QPoint& pos) {
    if (!m_favoriteRunner)
        return;
    auto* menu = new FavoriteQueueMenu(*m_favoriteRunner, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_ring->mapToGlobal(pos));
}
