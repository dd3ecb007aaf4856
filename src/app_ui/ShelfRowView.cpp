/*
 * Builds one row of the shelf list and keeps it current. The constructor and setShelf() store the
 * shelf without its files; applyShelf() then writes name, icon, colours and count into the child
 * widgets and ends in updateFromSettings() for the star and the badge. The menu's shortcut and
 * default commands write to AppSettings alone, and its change signals bring the row up to date.
 * Clicks call the actions the list supplied, and an empty action does nothing. Hover comes from
 * enter and leave events, with followPointer() to correct it after a menu.
 */
#include "app_ui/ShelfRowView.h"

#include "model/ShelfManager.h"

#include "platform/LabelText.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int captionPx = 12;
constexpr int caption2Px = 11;

// One alert for all rows, made at first use, so setShortcutAlert() may run before there is a row.
ShelfRowView::ShortcutAlert& shortcutAlert() {
    static ShelfRowView::ShortcutAlert alert;
    return alert;
}

// Scales the alpha the colour already has: a colour at 0.5 given 0.6 ends at 0.3.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QFont captionFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

QPixmap symbol(const QString& name, int size, const QColor& tint, const QWidget* on) {
    return SymbolImage::pixmap(name, QSize(size, size), tint, on->devicePixelRatioF());
}

// A tool button leaves 2 px between its icon and its text; the name stands 6 px from its icon, so the
// icon carries the rest as transparent space on its right.
constexpr int nameIconGap = 6;
constexpr int toolButtonIconGap = 2;

// The pixmap's width is in device pixels and `space` in logical ones: at ratio 2 a 12 px icon is
// 24 wide, and a space of 4 adds 8, which makes 32. The ratio is set before painting so that the
// icon keeps its logical size.
QPixmap withTrailingSpace(const QPixmap& icon, int space) {
    const qreal ratio = icon.devicePixelRatio();
    QPixmap padded(icon.width() + qRound(space * ratio), icon.height());
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(0, 0, icon);
    return padded;
}

// The visibility dot: a filled or hollow circle in the shelf's colour; its hit area is a circle.
class VisibilityDot final : public QToolButton {
public:
    explicit VisibilityDot(QWidget* parent)
        : QToolButton(parent) {
        setFixedSize(20, 20);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }
    void setLook(const QColor& color, bool filled) {
        m_color = color;
        m_filled = filled;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred on (10, 10), the point hitButton() measures from: 6.5 + 7 / 2 = 10.
        const QRectF circle(6.5, 6.5, 7, 7);
        // A new painter has no brush, so without this the ellipse is an outline only.
        if (m_filled)
            painter.setBrush(m_color);
        painter.setPen(QPen(withAlpha(m_color, 0.6), 1));
        painter.drawEllipse(circle);
    }
    bool hitButton(const QPoint& pos) const override {
        // The circle inscribed in the 20 x 20 frame, 6 points wider all round.
        const QPointF centre(10, 10);
        const QPointF d = QPointF(pos) - centre;
        // Squares are compared, which spares the root: the corner (0, 0) gives 200 against 256 and
        // counts as a hit.
        return d.x() * d.x() + d.y() * d.y() <= 16.0 * 16.0;
    }

private:
    QColor m_color;
    bool m_filled = false;
};

// Holding the shelf's list of files would make the shelf's next change copy all of it.
Shelf withoutFiles(const Shelf& shelf) {
    Shelf kept = shelf;
    // From here the copy cannot tell how many files there were; callers take the count from the
    // original shelf.
    kept.files = {};
    return kept;
}
} // namespace

void ShelfRowView::setShortcutAlert(ShortcutAlert alert) {
    shortcutAlert() = std::move(alert);
}

// Makes the child widgets once; later changes only rewrite their contents. The file count is read
// from the argument because m_shelf has already lost its list.
ShelfRowView::ShelfRowView(const Shelf& shelf, bool isVisible, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_shelf(withoutFiles(shelf))
    , m_fileCount(shelf.files.size())
    , m_isVisible(isVisible)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("shelfRow"));
    setMinimumHeight(32);
    setMouseTracking(true);

    m_handle = new QLabel(this);
    m_handle->setObjectName(QStringLiteral("handle"));

    m_dot = new VisibilityDot(this);
    m_dot->setObjectName(QStringLiteral("visibilityDot"));
    // The action is chosen at the click, not when connecting, so the same connection serves after
    // setShelf() has changed m_isVisible. The click itself leaves the dot as it is until
    // setShelf() brings the new state.
    connect(m_dot, &QToolButton::clicked, this, [this] {
        const auto& action = m_isVisible ? m_actions.onClose : m_actions.onOpen;
        if (action)
            action();
    });

    m_name = new QToolButton(this);
    m_name->setObjectName(QStringLiteral("nameButton"));
    m_name->setAutoRaise(true);
    m_name->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // 12 + 6 - 2 = 16 px wide and 12 high, the logical size of a 12 px icon after
    // withTrailingSpace(). A narrower area would shrink the padded icon.
    m_name->setIconSize(QSize(captionPx + nameIconGap - toolButtonIconGap, captionPx));
    m_name->setFont(captionFont(captionPx));
    m_name->setToolTip(QStringLiteral("Click to open \u00B7 Hover to highlight"));
    // Ignored lets a long name give way instead of widening the row, down to the 40 px minimum;
    // the stretch of 1 in the layout hands it the spare width.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMinimumWidth(40);
    connect(m_name, &QToolButton::clicked, this, [this] {
        if (m_actions.onOpen)
            m_actions.onOpen();
    });

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("fileCount"));
    QFont countFont = captionFont(caption2Px);
    countFont.setStyleHint(QFont::Monospace);
    m_count->setFont(countFont);

    m_star = new QLabel(this);
    m_star->setObjectName(QStringLiteral("defaultStar"));
    m_star->setToolTip(QStringLiteral("Default shelf for \"Send to Brimvale\""));

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("shortcutBadge"));
    m_badge->setFont(countFont);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setAutoRaise(true);
    m_remove->setIconSize(QSize(14, 14));
    m_remove->setToolTip(tr("Remove shelf permanently"));
    // The button shows only an icon, so the tooltip's text is also what a screen reader is given.
    m_remove->setAccessibleName(m_remove->toolTip());
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_remove->setVisible(false);
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_actions.onDelete)
            m_actions.onDelete();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    layout->addWidget(m_handle);
    layout->addWidget(m_dot);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_star);
    layout->addWidget(m_badge);
    layout->addWidget(m_remove);

    AppSettings& settings = AppSettings::shared();
    // With the row as receiver, Qt drops both connections when the row is destroyed, so the shared
    // settings need not know which rows exist.
    connect(&settings, &AppSettings::defaultShelfIDChanged, this, &ShelfRowView::updateFromSettings);
    connect(&settings, &AppSettings::customShelfCombosChanged, this, &ShelfRowView::updateFromSettings);
    // Must come last: it writes into the widgets made above, and through applyShelf() it fills the
    // row for the first time.
    applyAppearance();
}

void ShelfRowView::setShelf(const Shelf& shelf, bool isVisible) {
    m_shelf = withoutFiles(shelf);
    m_fileCount = shelf.files.size();
    m_isVisible = isVisible;
    applyShelf();
}

// Sets what depends on the colour scheme. The symbols are pixmaps with their tint painted in, so a
// new scheme needs new ones; applyShelf() at the end renews the shelf's own icon and badge as
// well.
void ShelfRowView::applyAppearance() {
    const QColor primary = SystemColors::label();
    // In the list's own label colour, as its title and counts: a desktop's button text need not suit the
    // list's ground.
    m_name->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                              .arg(primary.name(QColor::HexArgb)));
    m_handle->setPixmap(
        symbol(QStringLiteral("line.3.horizontal"), caption2Px, withAlpha(primary, 0.25), this));
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(withAlpha(primary, 0.55).name(QColor::HexArgb)));
    m_star->setPixmap(symbol(QStringLiteral("star.fill"), caption2Px, SystemColors::yellow(false), this));
    m_remove->setIcon(QIcon(symbol(QStringLiteral("trash.circle.fill"), 14, withAlpha(primary, 0.55), this)));
    applyShelf();
}

void ShelfRowView::applyShelf() {
    m_color = m_shelf.colorData.color();
    // The cast holds because the constructor puts a VisibilityDot in m_dot and nothing replaces
    // it. The header knows it only as a QToolButton, since the class is local to this source.
    static_cast<VisibilityDot*>(m_dot)->setLook(m_color, m_isVisible);
    m_dot->setToolTip(m_isVisible ? tr("Hide shelf") : tr("Show shelf"));
    m_dot->setAccessibleName(m_dot->toolTip());
    m_name->setIcon(QIcon(
        withTrailingSpace(symbol(m_shelf.icon, captionPx, m_color, this), nameIconGap - toolButtonIconGap)));
    m_name->setText(LabelText::escaped(LabelText::shown(m_shelf.name)));
    const ShelfManager* manager = ShelfManager::shared();
    // m_fileCount is the number at the last setShelf() and may have aged, so the manager is asked
    // when there is one.
    const qsizetype count = manager ? manager->fileCount(m_shelf.id) : m_fileCount;
    m_count->setText(QString::number(count));
    m_count->setAccessibleName(ShelfHeaderBar::fileCountName(count));
    // An empty shelf shows no number rather than a 0.
    m_count->setVisible(count > 0);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 3px; padding: 1px 4px; }")
            .arg(m_color.name(QColor::HexArgb), withAlpha(m_color, 0.2).name(QColor::HexArgb)));
    updateFromSettings();
    update();
}

// The combination stored for this shelf, or nullopt when it has no entry; that hides the badge and
// makes the menu say "Set" instead of "Change". It is looked up at each call, so no copy here can
// go stale.
std::optional<KeyCombo> ShelfRowView::combo() const {
    const QMap<QString, KeyCombo>& combos = AppSettings::shared().customShelfCombos();
    const auto it = combos.constFind(AppSettings::shelfKey(m_shelf.id));
    if (it == combos.constEnd())
        return std::nullopt;
    return *it;
}

void ShelfRowView::updateFromSettings() {
    m_star->setVisible(AppSettings::shared().defaultShelfID() == m_shelf.id);
    const std::optional<KeyCombo> current = combo();
    m_badge->setVisible(current.has_value());
    m_badge->setText(current ? current->displayText() : QString());
}

// The repaint is needed because paintEvent() draws the tinted ground only while hovering. The
// window is highlighted on entering alone, and only if the shelf was last set as visible.
void ShelfRowView::handleHover(bool hovering) {
    m_isHovering = hovering;
    m_remove->setVisible(hovering);
    update();
    if (hovering && m_isVisible)
        ShelfTuckManager::shared().highlightShelf(m_shelf.id);
}

void ShelfRowView::followPointer() {
    // isVisible() is the row widget's own state, not the shelf's m_isVisible. A hidden row counts
    // as left, wherever the pointer is.
    const bool over = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    if (over != m_isHovering)
        handleHover(over);
}

void ShelfRowView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // followPointer() may have set the state already; a second handleHover(true) would highlight
    // the window again.
    if (!m_isHovering)
        handleHover(true);
}

void ShelfRowView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_isHovering)
        handleHover(false);
}

void ShelfRowView::paintEvent(QPaintEvent*) {
    if (!m_isHovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inwards puts the 1 px outline on whole pixels and keeps it inside the widget,
    // where it would otherwise be cut in half.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, withAlpha(m_color, 0.18));
    painter.setPen(QPen(withAlpha(m_color, 0.3), 1));
    painter.drawPath(path);
}

QMenu* ShelfRowView::contextMenuItems() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("shelfRowMenu"));
    auto run = [](const std::function<void()>& action) {
        // Captured by value: the item keeps its own copy of the action and does not rely on the
        // reference passed to run().
        return [action] {
            if (action)
                action();
        };
    };
    menu->addAction(tr("Open Shelf"), this, run(m_actions.onOpen));
    menu->addAction(QStringLiteral("Rename Shelf\u2026"), this, run(m_actions.onRename));
    menu->addSeparator();
    const std::optional<KeyCombo> current = combo();
    QAction* edit = menu->addAction(current ? QStringLiteral("Change Custom Shortcut\u2026")
                                            : QStringLiteral("Set Custom Shortcut\u2026"),
                                    this, &ShelfRowView::editShortcut);
    // Read when the menu is built, so an alert set later enables the item only in the next menu.
    edit->setEnabled(bool(shortcutAlert()));
    if (current) {
        menu->addAction(QStringLiteral("Clear Shortcut (") + current->displayText() + QLatin1Char(')'), this,
                        &ShelfRowView::clearShortcut);
    }
    menu->addSeparator();
    const QColor primary = SystemColors::label();
    if (AppSettings::shared().defaultShelfID() == m_shelf.id) {
        menu->addAction(QIcon(symbol(QStringLiteral("star.slash"), 16, primary, this)),
                        tr("Remove as Default"), this, &ShelfRowView::removeAsDefault);
    } else {
        menu->addAction(QIcon(symbol(QStringLiteral("star.fill"), 16, primary, this)),
                        tr("Set as Default for File Manager"), this, &ShelfRowView::setAsDefault);
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Remove Shelf Permanently"), this, run(m_actions.onDelete));
    remove->setObjectName(QStringLiteral("destructive"));
    return menu;
}

void ShelfRowView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenuItems();
    // contextMenuItems() leaves the menu to its caller. Without this each right click would leave
    // another menu behind as a child of the row.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // aboutToHide comes before the menu has gone, so the pointer is checked on the next turn of
    // the event loop. The row is the timer's context, and a row destroyed by then is skipped.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &ShelfRowView::followPointer); });
    // popup() returns at once, unlike exec(), so the list can go on updating the row while the
    // menu is open.
    menu->popup(event->globalPos());
}

void ShelfRowView::editShortcut() {
    // The alert runs on a later turn with the row's copy of the shelf; the row may be gone by then.
    const Shelf shelf = m_shelf;
    const std::optional<KeyCombo> current = combo();
    // The application is the context, not the row, so the alert still opens when the row has been
    // destroyed. For that reason the lambda holds copies and does not capture `this`.
    QTimer::singleShot(0, qApp, [shelf, current] {
        // The menu disables its item without an alert, but this method is public and can be called
        // directly.
        if (!shortcutAlert())
            return;
        // The completion needs only the shelf's id, so it works however long the alert stays open.
        // A nullopt from it stores the same as clearShortcut().
        shortcutAlert()(shelf, current, [id = shelf.id](std::optional<KeyCombo> chosen) {
            AppSettings::shared().setShelfCombo(chosen, id);
        });
    });
}

// Storing nullopt is how a combination is removed. The badge is not touched here; it follows
// through customShelfCombosChanged.
void ShelfRowView::clearShortcut() {
    AppSettings::shared().setShelfCombo(std::nullopt, m_shelf.id);
}

void ShelfRowView::setAsDefault() {
    AppSettings::shared().setDefaultShelfID(m_shelf.id);
}

// Clears the default whichever shelf holds it, without comparing ids. The menu offers this only if
// the row's shelf was the default when the menu was built.
void ShelfRowView::removeAsDefault() {
    AppSettings::shared().setDefaultShelfID(std::nullopt);
}
