/*
 * Paints a shelf card whose colour, name and customiser panel change while a script runs. It has
 * no child widgets of its own: plan() schedules changes of named values, and paintCard() draws the
 * whole card from them, top to bottom, after working out its height from how far the panel is
 * open. headerText() picks the name from the same values.
 */
#include "tutorial_ui/StepCustomize.h"

#include "tutorial_ui/MockShelfCard.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

const QString StepCustomize::name = QStringLiteral("Missing Attacks");

QList<NamedColor> StepCustomize::palette() {
    return {NamedColor::blue, NamedColor::purple, NamedColor::teal, NamedColor::orange,
            NamedColor::pink, NamedColor::green,  NamedColor::red,  NamedColor::yellow};
}

StepCustomize::StepCustomize(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF&) { paintCard(painter); });
}

void StepCustomize::reset() {
    initState(QStringLiteral("customizerOpen"), false);
    initState(QStringLiteral("selectedColor"), 0);
    initState(QStringLiteral("renaming"), false);
    initState(QStringLiteral("typedName"), QString());
    // The card's colour as a position in the palette, so that it can move between two colours.
    initState(QStringLiteral("shelfColor"), 0);
}

void StepCustomize::plan() {
    change(0.5, QStringLiteral("customizerOpen"), true, Motion::spring(0.3, 0.825));
    const QList<double> steps{0.9, 1.2, 1.5, 1.85, 2.2, 2.55};
    for (int i = 0; i < steps.size(); ++i) {
        // Six steps over positions 1 to 6, so the scene ends on red and leaves yellow unselected.
        // The swatch and the card's colour share each target but have their own motion: the swatch
        // springs, the colour eases.
        timeline().at(steps.at(i), [this, i] {
            setState(QStringLiteral("selectedColor"), i + 1, Motion::spring(0.25, 0.825));
            setState(QStringLiteral("shelfColor"), i + 1, Motion::easeInOut(0.35));
        });
    }
    // Renaming starts together with the typing, so the placeholder stands only until the first
    // letter arrives.
    change(3.0, QStringLiteral("renaming"), true);
    type(QStringLiteral("typedName"), name, 3.0, 0.07);
}

QString StepCustomize::headerText() const {
    const QString typed = state(QStringLiteral("typedName")).toString();
    if (!typed.isEmpty())
        return typed;
    return flag(QStringLiteral("renaming")) ? QStringLiteral("New name...") : QStringLiteral("My Shelf");
}

void StepCustomize::paintCard(QPainter& painter) {
    const MockShelfCard look = MockShelfCard::current(13);
    const QList<NamedColor> colours = palette();
    // The position is held to 0..7 and split between two neighbours: 2.25 mixes teal with a
    // quarter of orange. At 7 both neighbours are the last colour, so the index does not leave the
    // list.
    const double at = qBound(0.0, shown(QStringLiteral("shelfColor")), double(colours.size() - 1));
    const int from = int(std::floor(at));
    const int to = qMin(from + 1, int(colours.size()) - 1);
    const double t = at - from;
    const QColor a = TutorialColors::named(colours.at(from), look.dark);
    const QColor b = TutorialColors::named(colours.at(to), look.dark);
    const QColor colour = TutorialColors::mix(a, b, t);

    const QFont nameFont = TutorialColors::font(11, QFont::DemiBold);
    const QFont small = TutorialColors::font(9, QFont::DemiBold);
    const QFont fileFont = TutorialColors::font(10);
    const qreal header = MockShelfCard::headerHeight();
    // The swatch row reserves 17 * 1.28, the size of a fully enlarged swatch, so the panel need
    // not grow with the selection.
    const qreal panel = 8 + MockPaint::lineHeight(small) + 6 + 17 * 1.28 + 8;
    const double open = qBound(0.0, shown(QStringLiteral("customizerOpen")), 1.2);
    const qreal fileRow = MockPaint::lineHeight(fileFont) + 8;
    // The height counts the open share of the panel, and the card stays centred, so it grows up
    // and down alike.
    const qreal height = header + 1 + panel * qMin(open, 1.0) + fileRow;
    const QPointF centre = QRectF(rect()).center();
    const QRectF card(centre.x() - 110, centre.y() - height / 2, 220, height);

    MockPaint::shadow(painter, card, look.radius, QColor(0, 0, 0, 77), 12, {0, 4});
    MockPaint::roundedRect(painter, card, look.radius, look.fill);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(card, look.radius, look.radius);
    // Everything up to the matching restore() is cut to the rounded corners, which the square
    // header fill would otherwise cover.
    painter.setClipPath(clip);
    const QRectF head(card.left(), card.top(), card.width(), header);
    painter.fillRect(head, TutorialColors::withOpacity(colour, 0.14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(TutorialColors::withOpacity(TutorialColors::named(NamedColor::grey), 0.35));
    painter.drawEllipse(QRectF(head.left() + 10, head.center().y() - 4.5, 9, 9));
    const QString typed = state(QStringLiteral("typedName")).toString();
    const bool placeholder = flag(QStringLiteral("renaming")) && typed.isEmpty();
    MockPaint::text(painter, QRectF(head.left() + 25, head.top(), head.width() - 60, head.height()),
                    headerText(), nameFont, placeholder ? look.tertiary : look.text);
    const qreal iconScale = 1 + 0.2 * qBound(0.0, open, 1.0);
    MockPaint::symbol(painter, QStringLiteral("paintpalette.fill"),
                      QRectF(head.right() - 10 - 14 * iconScale, head.top(), 14 * iconScale, head.height()),
                      11 * iconScale, colour);
    look.paintDivider(painter, card.left(), card.right(), head.bottom(), 0.3);

    qreal y = head.bottom() + 1;
    if (open > 0.01) {
        const qreal shownPanel = panel * qMin(open, 1.0);
        painter.save();
        painter.setClipRect(QRectF(card.left(), y, card.width(), shownPanel), Qt::IntersectClip);
        painter.setOpacity(qMin(open, 1.0));
        // The panel hangs by its lower edge: when half open, its top half lies above the strip and
        // is clipped, so the content slides down from under the header.
        const qreal top = y - (panel - shownPanel);
        MockPaint::text(painter,
                        QRectF(card.left() + 10, top + 8, card.width() - 20, MockPaint::lineHeight(small)),
                        QStringLiteral("Color"), small, look.secondary);
        const qreal gridTop = top + 8 + MockPaint::lineHeight(small) + 6;
        const qreal cell = (card.width() - 20) / qreal(colours.size());
        const double ring = shown(QStringLiteral("selectedColor"));
        const int selected = state(QStringLiteral("selectedColor")).toInt();
        for (int i = 0; i < colours.size(); ++i) {
            // Cells are 200 / 8 = 25 wide, so even a fully enlarged swatch of 21.76 stays in its
            // own. At 1.5, swatches 1 and 2 are both 19.38 wide.
            const double near = qBound(0.0, 1 - std::abs(ring - i), 1.0);
            const qreal side = 17 * (1 + 0.28 * near);
            const QPointF c(card.left() + 10 + cell * (i + 0.5), gridTop + 17 * 1.28 / 2);
            painter.setBrush(TutorialColors::named(colours.at(i), look.dark));
            painter.setPen(i == selected ? QPen(Qt::white, 2) : Qt::NoPen);
            painter.drawEllipse(c, side / 2, side / 2);
        }
        painter.restore();
        // The file row starts below the visible part of the panel, so it is pushed down as the
        // panel opens.
        y += shownPanel;
    }
    MockPaint::symbol(painter, QStringLiteral("waveform"), QRectF(card.left() + 10, y, 12, fileRow), 10,
                      TutorialColors::withOpacity(colour, 0.8));
    MockPaint::text(painter, QRectF(card.left() + 28, y, card.width() - 38, fileRow),
                    QStringLiteral("battlecry_10_01.wav"), fileFont, look.text);
    painter.restore();
    // The outline comes after restore(), so the rounded clip cannot cut into its stroke.
    MockPaint::roundedRect(painter, card, look.radius, Qt::transparent, QColor(255, 255, 255, 20));
}
