/*
 * Shows a file being sent from a file manager's menu to a shelf, with a layout that reflows while
 * it plays. Window, menu and arrow are painted, and the shelf is a child widget. The animated
 * values of "menuVisible" and "arrowVisible" drive firstWidth and windowRect, which make room for
 * the menu and the arrow as they appear. sync repeats the same gaps to place the shelf, so it has
 * to run as those values change or the shelf would fall behind the painting.
 */
#include "tutorial_ui/StepFinderSend.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/MockShelfCard.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal windowWidth = 130;
constexpr qreal menuWidth = 168;
constexpr qreal arrowWidth = 18;
constexpr qreal shelfWidth = 162;

// Title band, divider and two rows. paintScene uses the same paddings, and its two files must
// match the factor 2.
qreal windowHeight() {
    const QFont font = TutorialColors::font(9);
    return MockPaint::lineHeight(font) + 10 + 1 + 2 * (MockPaint::lineHeight(font) + 8);
}
} // namespace

StepFinderSend::StepFinderSend(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF&) { paintScene(painter); });
    m_shelf = new MiniShelf(QStringLiteral("Inbox"), QStringLiteral("tray.fill"),
                            TutorialColors::named(NamedColor::pink), shelfWidth, this);
    m_shelf->setObjectName(QStringLiteral("Inbox"));
}

void StepFinderSend::reset() {
    initState(QStringLiteral("menuVisible"), false);
    initState(QStringLiteral("highlight"), false);
    initState(QStringLiteral("arrowVisible"), false);
    initState(QStringLiteral("glow"), false);
    m_shelf->setFiles({});
}

// The row is highlighted before its menu opens, and the arrow and the shelf's glow follow while
// the menu is still open. At 1.72 the file lands and everything but the arrow is switched off, so
// the final picture keeps the arrow between window and shelf.
void StepFinderSend::plan() {
    change(0.40, QStringLiteral("highlight"), true, Motion::easeIn(0.15));
    change(0.65, QStringLiteral("menuVisible"), true, Motion::spring(0.38, 0.72));
    change(1.30, QStringLiteral("arrowVisible"), true, Motion::easeIn(0.2));
    change(1.50, QStringLiteral("glow"), true, Motion::easeIn(0.15));
    timeline().at(1.72, [this] {
        // One shared spring for menu, highlight and glow, so they fade together and the layout
        // closes up in the same movement.
        const Motion land = Motion::spring(0.4, 0.825);
        m_shelf->appendFile(QStringLiteral("brief.pdf"), QStringLiteral("doc.richtext"));
        setState(QStringLiteral("menuVisible"), false, land);
        setState(QStringLiteral("highlight"), false, land);
        setState(QStringLiteral("glow"), false, land);
    });
}

// Blends from 130 with the menu closed to 168 with it open, so half open gives 149. The clamp
// keeps a spring that passes its target from stretching the row beyond the menu's width.
qreal StepFinderSend::firstWidth() const {
    const double menu = qBound(0.0, shown(QStringLiteral("menuVisible")), 1.0);
    return windowWidth + (menuWidth - windowWidth) * menu;
}

// Centres the whole row, then puts the window at the right end of the first slot. At rest the row
// is 130 + 16 + 162 = 308 wide and the window spans -154 to -24 from the centre. With menu and
// arrow fully shown it is 168 + 16 + 34 + 162 = 380 wide, the slot starts at -190 and the window
// spans -152 to -22.
QRectF StepFinderSend::windowRect() const {
    const double arrow = qBound(0.0, shown(QStringLiteral("arrowVisible")), 1.0);
    const qreal total = firstWidth() + 16 + (arrowWidth + 16) * arrow + shelfWidth;
    const QPointF centre = QRectF(rect()).center();
    const qreal right = centre.x() - total / 2 + firstWidth();
    return QRectF(right - windowWidth, centre.y() - windowHeight() / 2, windowWidth, windowHeight());
}

void StepFinderSend::sync() {
    m_shelf->setHighlightDrop(flag(QStringLiteral("glow")));
    const QRectF window = windowRect();
    const double arrow = qBound(0.0, shown(QStringLiteral("arrowVisible")), 1.0);
    // Must use the same gaps as windowRect. With menu and arrow shown, the shelf's left edge is
    // -22 + 16 + 34 = 28 and its right edge 190, which mirrors the row's left end at -190.
    place(m_shelf, {window.right() + 16 + (arrowWidth + 16) * arrow + shelfWidth / 2, window.center().y()});
}

void StepFinderSend::paintScene(QPainter& painter) {
    const MockShelfCard look = MockShelfCard::current(8);
    const QRectF window = windowRect();
    const QFont font = TutorialColors::font(9);
    const qreal titleHeight = MockPaint::lineHeight(font) + 10;
    const qreal rowHeight = MockPaint::lineHeight(font) + 8;
    MockPaint::shadow(painter, window, 8, QColor(0, 0, 0, 77), 8, {0, 0});
    MockPaint::roundedRect(painter, window, 8, look.fill);
    painter.save();
    // The title tint and the row highlight are plain rectangles running to the window's edges, so
    // they are clipped to its rounded shape.
    QPainterPath clip;
    clip.addRoundedRect(window, 8, 8);
    painter.setClipPath(clip);
    const QColor blue = TutorialColors::named(NamedColor::blue, look.dark);
    painter.fillRect(QRectF(window.left(), window.top(), window.width(), titleHeight),
                     TutorialColors::withOpacity(blue, 0.10));
    MockPaint::symbol(painter, QStringLiteral("folder.fill"),
                      QRectF(window.left() + 8, window.top(), 10, titleHeight), 9, blue);
    MockPaint::text(painter, QRectF(window.left() + 23, window.top(), window.width() - 31, titleHeight),
                    QStringLiteral("Documents"), TutorialColors::font(9, QFont::DemiBold), look.text);
    look.paintDivider(painter, window.left(), window.right(), window.top() + titleHeight, 0.3);
    qreal y = window.top() + titleHeight + 1;
    painter.fillRect(
        QRectF(window.left(), y, window.width(), rowHeight),
        TutorialColors::withOpacity(blue, 0.12 * qBound(0.0, shown(QStringLiteral("highlight")), 1.0)));
    MockPaint::symbol(painter, QStringLiteral("doc.richtext"), QRectF(window.left() + 8, y, 10, rowHeight), 9,
                      TutorialColors::named(NamedColor::red, look.dark));
    MockPaint::text(painter, QRectF(window.left() + 23, y, window.width() - 31, rowHeight),
                    QStringLiteral("brief.pdf"), font, look.text);
    y += rowHeight;
    MockPaint::symbol(painter, QStringLiteral("photo"), QRectF(window.left() + 8, y, 10, rowHeight), 9,
                      TutorialColors::named(NamedColor::teal, look.dark));
    MockPaint::text(painter, QRectF(window.left() + 23, y, window.width() - 31, rowHeight),
                    QStringLiteral("logo.png"), font, look.text);
    // The clip has to end here, because the menu and the arrow below are drawn partly or wholly
    // outside the window.
    painter.restore();
    MockPaint::roundedRect(painter, window, 8, Qt::transparent, QColor(255, 255, 255, 20));

    // The file manager's menu, light like the panel, with our action in it.
    const double menu = qBound(0.0, shown(QStringLiteral("menuVisible")), 1.0);
    if (menu > 0.01) {
        const QFont heading = TutorialColors::font(9, QFont::DemiBold);
        const QFont entry = TutorialColors::font(10, QFont::Medium);
        const qreal headingHeight = MockPaint::lineHeight(heading) + 8;
        const qreal entryHeight = MockPaint::lineHeight(entry) + 12;
        const qreal h = headingHeight + 1 + entryHeight;
        QRectF box(window.right() - menuWidth, window.bottom() - h, menuWidth, h);
        // Shifts the menu so that it overhangs the window's corner by 16 to the right and 14
        // below. Its right edge then ends exactly where the arrow's space begins.
        box.translate(16, 14);
        painter.save();
        painter.setOpacity(menu);
        const qreal scale = 0.88 + 0.12 * menu;
        // Scales from 0.88 to 1 around the menu's top left corner. Without moving the origin there
        // first, the menu would slide across the scene as it grows.
        painter.translate(box.topLeft());
        painter.scale(scale, scale);
        painter.translate(-box.topLeft());
        MockPaint::shadow(painter, box, 7, QColor(0, 0, 0, 64), 8, {0, 3});
        MockPaint::roundedRect(painter, box, 7, QColor(250, 250, 250, 250));
        MockPaint::text(painter, QRectF(box.left() + 8, box.top(), box.width() - 16, headingHeight),
                        QStringLiteral("Scripts"), heading, TutorialColors::secondary());
        painter.fillRect(QRectF(box.left(), box.top() + headingHeight, box.width(), 1), QColor(0, 0, 0, 40));
        const QColor pink = TutorialColors::named(NamedColor::pink);
        const QString label = QStringLiteral("Send to Brimvale");
        // Padding 8, icon 11, gap 5, label and padding 8. The tinted row is therefore as wide as
        // its content and not as the menu, and the label starts at 8 + 11 + 5 = 24.
        const qreal ew = 8 + 11 + 5 + MockPaint::textWidth(label, entry) + 8;
        const QRectF row(box.left(), box.top() + headingHeight + 1, ew, entryHeight);
        painter.fillRect(row, TutorialColors::withOpacity(pink, 0.10));
        MockPaint::symbol(painter, QStringLiteral("tray.fill"),
                          QRectF(row.left() + 8, row.top(), 11, entryHeight), 9, pink);
        MockPaint::text(painter, QRectF(row.left() + 24, row.top(), ew - 24, entryHeight), label, entry,
                        pink);
        painter.restore();
    }

    const double arrow = qBound(0.0, shown(QStringLiteral("arrowVisible")), 1.0);
    // Skips the arrow near zero, where it would be invisible and its scale would shrink it to
    // almost nothing.
    if (arrow > 0.01) {
        // Centre of the arrow's 18 wide space, 16 after the window. It grows around this point
        // while windowRect and sync open the gap at the same rate.
        const QPointF centre(window.right() + 16 + arrowWidth / 2, window.center().y());
        painter.save();
        painter.setOpacity(arrow);
        painter.translate(centre);
        painter.scale(arrow, arrow);
        painter.translate(-centre);
        MockPaint::symbol(painter, QStringLiteral("arrow.right"),
                          QRectF(centre.x() - 9, centre.y() - 9, 18, 18), 15,
                          TutorialColors::named(NamedColor::pink));
        painter.restore();
    }
}
