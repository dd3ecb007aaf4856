/*
 * Plays a favourites demo on a painted shelf card, with two menus painted over it and two badge
 * widgets below. plan moves named state fields along a timeline, and paintCard and paintMenus turn
 * their current values into opacity, scale and colour without keeping any state of their own.
 * cardRect is the shared anchor: paintCard draws inside it and sync hangs the badges under it. The
 * menus are placed from the widget's centre instead, so changing the card's size does not move
 * them.
 */
#include "tutorial_ui/StepFavorites.h"

#include "tutorial_ui/MockShelfCard.h"
#include "tutorial_ui/TutorialBadge.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal cardWidth = 370;

// One menu line. trailing is an optional value at the right edge, and background is a tint across
// the full width of the row, transparent for none.
struct MenuRow {
    QString symbol;
    NamedColor tint;
    QString title;
    QString trailing;
    QColor background;
};

// Shared by paintMenu and menuHeight, so the measured menu and the painted rows agree. It uses the
// same font as the row titles.
qreal menuRowHeight() {
    return MockPaint::lineHeight(TutorialColors::font(10, QFont::Medium)) + 14;
}

// A menu of rows on the regular material; a row with no title is a divider.
void paintMenu(QPainter& painter, const QRectF& menu, const QList<MenuRow>& rows, double shadow) {
    // The shadow strength arrives as a fraction and is cut down to an integer alpha: 0.25 gives
    // int(63.75) = 63.
    MockPaint::shadow(painter, menu, 10, QColor(0, 0, 0, int(255 * shadow)), 10, {0, 4});
    MockPaint::roundedRect(painter, menu, 10, QColor(250, 250, 250, 248));
    qreal y = menu.top();
    const qreal h = menuRowHeight();
    painter.save();
    // Row backgrounds are plain rectangles, so without this rounded clip the first and last would
    // stick out of the menu's corners.
    QPainterPath clip;
    clip.addRoundedRect(menu, 10, 10);
    painter.setClipPath(clip);
    for (const MenuRow& row : rows) {
        if (row.title.isEmpty()) {
            painter.fillRect(QRectF(menu.left(), y, menu.width(), 1), QColor(0, 0, 0, 30));
            y += 1;
            continue;
        }
        const QRectF line(menu.left(), y, menu.width(), h);
        painter.fillRect(line, row.background);
        const QRectF inner = line.adjusted(10, 0, -10, 0);
        MockPaint::symbol(painter, row.symbol, QRectF(inner.left(), inner.top(), 12, h), 10,
                          TutorialColors::named(row.tint));
        // Stays 0 for a row without a trailing value, which leaves the title the full remaining
        // width. Otherwise the title gives up the measured width plus 2, so the two texts cannot
        // overlap.
        qreal trailingWidth = 0;
        if (!row.trailing.isEmpty()) {
            const QFont trailing = TutorialColors::font(9, QFont::DemiBold);
            trailingWidth = MockPaint::textWidth(row.trailing, trailing) + 2;
            MockPaint::text(painter, QRectF(inner.right() - trailingWidth, inner.top(), trailingWidth, h),
                            row.trailing, trailing, TutorialColors::secondary());
        }
        MockPaint::text(painter,
                        QRectF(inner.left() + 20, inner.top(), inner.width() - 28 - trailingWidth, h),
                        row.title, TutorialColors::font(10, QFont::Medium), TutorialColors::primary());
        y += h;
    }
    painter.restore();
    // Drawn after the clip is gone and on top of the rows, so row backgrounds do not cover the
    // outline.
    MockPaint::roundedRect(painter, menu, 10, Qt::transparent, QColor(0, 0, 0, 20));
}

// Must advance exactly as paintMenu does: 1 for a divider and menuRowHeight() for any other row.
// Three titled rows and one divider make 3 * menuRowHeight() + 1.
qreal menuHeight(const QList<MenuRow>& rows) {
    qreal height = 0;
    for (const MenuRow& row : rows)
        height += row.title.isEmpty() ? 1 : menuRowHeight();
    return height;
}
} // namespace

StepFavorites::StepFavorites(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF&) { paintCard(painter); });
    m_star = new TutorialBadge(QStringLiteral("Star menu pins presets to just this shelf"),
                               QStringLiteral("star.fill"), TutorialColors::named(NamedColor::yellow), this);
    m_rightClick = new TutorialBadge(
        QStringLiteral("Right-click a favorite to rename, change output, or unpin it"),
        QStringLiteral("ellipsis.circle.fill"), TutorialColors::named(NamedColor::green), this);
    addLayer([this](QPainter& painter, const QRectF&) { paintMenus(painter); });
}

void StepFavorites::reset() {
    // Every field that plan changes or the painting reads needs its name in this list. Starting
    // them all at false also brings a replay back to an unpinned star with both menus closed.
    for (const char* field : {"starGlow", "menuVisible", "zipPinned", "flattenPinned", "zipRunning",
                              "zipSucceeded", "contextMenuVisible"})
        initState(QLatin1StringView(field), false);
}

void StepFavorites::plan() {
    const Motion pin = Motion::spring(0.3, 0.82);
    change(0.35, QStringLiteral("starGlow"), true, Motion::easeInOut(0.35));
    change(0.62, QStringLiteral("menuVisible"), true, Motion::spring(0.32, 0.82));
    timeline().at(1.08, [this, pin] { setState(QStringLiteral("zipPinned"), true, pin); });
    timeline().at(1.42, [this, pin] { setState(QStringLiteral("flattenPinned"), true, pin); });
    change(1.8, QStringLiteral("menuVisible"), false, Motion::easeInOut(0.2));
    change(2.15, QStringLiteral("zipRunning"), true, Motion::easeInOut(0.2));
    // Both changes belong in one callback: the button stops running and turns green at the same
    // moment, with no plain orange state in between.
    timeline().at(2.85, [this] {
        setState(QStringLiteral("zipRunning"), false);
        setState(QStringLiteral("zipSucceeded"), true, Motion::spring(0.26, 0.8));
    });
    change(3.35, QStringLiteral("contextMenuVisible"), true, Motion::spring(0.32, 0.82));
}

// Centres the card together with the badge row below it, so the card itself sits above the
// widget's middle. It reads m_star's size hint and therefore needs the badge to exist already.
QRectF StepFavorites::cardRect() const {
    // The 22 high bar has 6 above and 6 below, 34 in all. paintCard repeats this as barTop + 34
    // for the divider and barTop + 35 for the first file, so the numbers must change together.
    const qreal bar = 22 + 12;
    const qreal files = 3 * (MockPaint::lineHeight(TutorialColors::font(10)) + 8);
    const qreal height = MockShelfCard::headerHeight() + 1 + bar + 1 + files;
    const qreal total = height + 14 + m_star->sizeHint().height();
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - cardWidth / 2, centre.y() - total / 2, cardWidth, height);
}

// Lines up the two badges as one centred row with a gap of 8, using their size hints. With widths
// 200 and 260 the row is 468 wide: the first centre lies at -134 from the card's middle and the
// second at 104, so they span -234 to -34 and -26 to 234.
void StepFavorites::sync() {
    const QRectF card = cardRect();
    const qreal badgesWidth = m_star->sizeHint().width() + 8 + m_rightClick->sizeHint().width();
    const qreal by = card.bottom() + 14 + m_star->sizeHint().height() / 2.0;
    place(m_star, {card.center().x() - badgesWidth / 2 + m_star->sizeHint().width() / 2.0, by});
    place(m_rightClick, {card.center().x() + badgesWidth / 2 - m_rightClick->sizeHint().width() / 2.0, by});
}

void StepFavorites::paintCard(QPainter& painter) {
    const MockShelfCard look = MockShelfCard::current(15);
    const QRectF card = cardRect();
    const QColor blue = TutorialColors::named(NamedColor::blue, look.dark);
    look.paintFrame(painter, card, {QStringLiteral("New Shelf"), QStringLiteral("tray"), blue, 3, 0.12, 0.7},
                    look.outline, QColor(0, 0, 0, 71), 14, 5);

    // The favourites bar: the star, the pinned buttons and "Select All".
    const qreal barTop = card.top() + MockShelfCard::headerHeight() + 1;
    const QRectF bar(card.left() + 8, barTop + 6, card.width() - 16, 22);
    const QColor yellow = TutorialColors::named(NamedColor::yellow, look.dark);
    // Clamped because it feeds opacities: at 1 the star symbol reaches 0.88 + 0.12 = 1, and a
    // larger value would leave the valid range.
    const double glow = qBound(0.0, shown(QStringLiteral("starGlow")), 1.0);
    const QRectF star(bar.left(), bar.top(), 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TutorialColors::withOpacity(yellow, 0.25 * glow));
    painter.drawEllipse(star);
    // Either pin fills the star, so it changes with the first one and stays filled for the second.
    const bool filled = flag(QStringLiteral("zipPinned")) || flag(QStringLiteral("flattenPinned"));
    MockPaint::symbol(painter, filled ? QStringLiteral("star.fill") : QStringLiteral("star"), star, 12,
                      TutorialColors::withOpacity(yellow, 0.88 + 0.12 * glow));
    // Running left edge for the buttons. The chip lambda holds it by reference and moves it on
    // only for a chip it really draws, so an absent chip leaves no gap and the order of the calls
    // is the order on screen.
    qreal x = star.right() + 6;
    auto chip = [&](const QString& label, const QString& icon, NamedColor tintName, double running,
                    bool success, double presence) {
        // A chip that is practically invisible is skipped before it claims any room. Above the
        // threshold it takes its full width at once and only its opacity grows.
        if (presence <= 0.01)
            return;
        const QFont font = TutorialColors::font(10);
        // Padding, icon, gap and padding add up to 7 + 12 + 4 + 7 = 30 around the label, which is
        // why the label's box is w - 30 wide further down.
        const qreal w = 7 + 12 + 4 + MockPaint::textWidth(label, font) + 7;
        const QRectF pill(x, bar.top() + 1, w, 20);
        const QColor tint = success ? TutorialColors::named(NamedColor::green, look.dark)
                                    : TutorialColors::named(tintName, look.dark);
        painter.save();
        // The pins move on a spring, which may carry the value past 1, so the opacity is capped.
        painter.setOpacity(qMin(1.0, presence));
        // Shrinks the pill to 0.98 while it runs. The translations before and after the scaling
        // keep its centre fixed, so it does not drift towards the origin.
        const qreal scale = 1 - 0.02 * running;
        painter.translate(pill.center());
        painter.scale(scale, scale);
        painter.translate(-pill.center());
        MockPaint::capsule(painter, pill, TutorialColors::withOpacity(tint, success ? 0.22 : 0.14));
        const QRectF iconBox(pill.left() + 7, pill.top(), 12, pill.height());
        // Halfway through the change the icon gives way to a progress arc, so the two are not
        // drawn over each other.
        if (running > 0.5) {
            painter.setPen(QPen(TutorialColors::withOpacity(tint, 0.95), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise.
            // The arc starts at twelve o'clock and covers 270 degrees, ending at nine o'clock.
            painter.drawArc(QRectF(iconBox.center().x() - 5, iconBox.center().y() - 5, 10, 10), 90 * 16,
                            -270 * 16);
        } else {
            MockPaint::symbol(painter, icon, iconBox, 10, TutorialColors::withOpacity(tint, 0.95));
        }
        MockPaint::text(painter, QRectF(iconBox.right() + 4, pill.top(), w - 30, pill.height()), label, font,
                        TutorialColors::withOpacity(tint, 0.95));
        painter.restore();
        x += w + 6;
    };
    chip(QStringLiteral("Delivery 7Z"), QStringLiteral("archivebox.fill"), NamedColor::orange,
         shown(QStringLiteral("zipRunning")), flag(QStringLiteral("zipSucceeded")),
         shown(QStringLiteral("zipPinned")));
    // The running value 0 and success false are fixed, so this button appears when pinned but does
    // not animate further.
    chip(QStringLiteral("Flatten Dupes"), QStringLiteral("folder.badge.minus"), NamedColor::green, 0, false,
         shown(QStringLiteral("flattenPinned")));
    const QFont caption = TutorialColors::font(10);
    const qreal sw = MockPaint::textWidth(QStringLiteral("Select All"), caption) + 2;
    MockPaint::text(painter, QRectF(bar.right() - sw, bar.top(), sw, bar.height()),
                    QStringLiteral("Select All"), caption, TutorialColors::withOpacity(blue, 0.85));
    look.paintDivider(painter, card.left(), card.right(), barTop + 34, 0.3);

    struct File {
        const char* symbol;
        NamedColor tint;
        const char* name;
    };
    const File files[] = {{"doc.richtext", NamedColor::orange, "Poster_Concept.ai"},
                          {"app.fill", NamedColor::mint, "Desktop App.app"},
                          {"folder.fill", NamedColor::blue, "Assets Folder"}};
    const QFont font = TutorialColors::font(10);
    const qreal h = MockPaint::lineHeight(font) + 8;
    qreal y = barTop + 35;
    for (const File& file : files) {
        MockPaint::symbol(painter, QLatin1StringView(file.symbol), QRectF(card.left() + 10, y, 14, h), 10,
                          TutorialColors::withOpacity(TutorialColors::named(file.tint, look.dark), 0.85));
        MockPaint::text(painter, QRectF(card.left() + 31, y, card.width() - 41, h),
                        QLatin1StringView(file.name), font, look.text);
        y += h;
    }
}

void StepFavorites::paintMenus(QPainter& painter) {
    const QPointF centre = QRectF(rect()).center();
    const double star = qBound(0.0, shown(QStringLiteral("menuVisible")), 1.0);
    if (star > 0.01) {
        // The rows are rebuilt on each paint because their tints follow the pins: a row gains a
        // 0.12 background as its favourite is pinned, marking the choice inside the open menu.
        const QList<MenuRow> rows{
            {QStringLiteral("archivebox.fill"), NamedColor::orange, QStringLiteral("Pin Zip Favorite"),
             QString(),
             TutorialColors::withOpacity(TutorialColors::named(NamedColor::orange),
                                         0.12 * shown(QStringLiteral("zipPinned")))},
            {QStringLiteral("folder.badge.minus"), NamedColor::green, QStringLiteral("Pin Flatten Favorite"),
             QString(),
             TutorialColors::withOpacity(TutorialColors::named(NamedColor::green),
                                         0.12 * shown(QStringLiteral("flattenPinned")))},
            {QString(), NamedColor::grey, QString(), QString(), Qt::transparent},
            {QStringLiteral("rectangle.grid.1x2.fill"), NamedColor::yellow,
             QStringLiteral("Favorite Buttons"), QStringLiteral("Icon + Name"), Qt::transparent}};
        const qreal h = menuHeight(rows);
        // Wide enough for the row with its trailing value in this face.
        const QRectF menu(centre.x() - 126 - 98, centre.y() - 18 - h / 2, 196, h);
        painter.save();
        painter.setOpacity(star);
        const qreal scale = 0.9 + 0.1 * star;
        // Grows from 0.9 to full size with the top left corner held still, as if unfolding from
        // there.
        painter.translate(menu.topLeft());
        painter.scale(scale, scale);
        painter.translate(-menu.topLeft());
        paintMenu(painter, menu, rows, 0.25);
        painter.restore();
    }
    const double context = qBound(0.0, shown(QStringLiteral("contextMenuVisible")), 1.0);
    if (context > 0.01) {
        const QList<MenuRow> rows{
            {QStringLiteral("character.cursor.ibeam"), NamedColor::yellow, QStringLiteral("Rename Label…"),
             QString(), Qt::transparent},
            {QStringLiteral("folder.fill"), NamedColor::green, QStringLiteral("Output Folder"), QString(),
             TutorialColors::withOpacity(TutorialColors::named(NamedColor::green), 0.12)},
            {QStringLiteral("star.slash"), NamedColor::red, QStringLiteral("Unpin Favorite"), QString(),
             Qt::transparent}};
        const qreal h = menuHeight(rows);
        // The menu is 156 wide with its middle 8 left of the widget's centre, so it spans -86 to
        // 70. Its height comes from the rows and is centred 24 below the middle.
        const QRectF menu(centre.x() - 8 - 78, centre.y() + 24 - h / 2, 156, h);
        painter.save();
        painter.setOpacity(context);
        const qreal scale = 0.9 + 0.1 * context;
        // This menu grows from the middle of its top edge, so it widens evenly to both sides while
        // opening downwards.
        painter.translate(menu.center().x(), menu.top());
        painter.scale(scale, scale);
        painter.translate(-menu.center().x(), -menu.top());
        paintMenu(painter, menu, rows, 0.24);
        painter.restore();
    }
}
