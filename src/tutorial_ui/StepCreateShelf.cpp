/*
 * Plays the making of a shelf: a popup opens under a plus button, a name is typed, the colour
 * moves on, and the popup gives way to the finished shelf. plan() only changes named values over
 * time. sync() turns them into the shelf widget's name, colour, visibility and place, and the two
 * painted layers read them for the plus button and the popup. state() gives the value a change
 * aims at, shown() the moving one, so text and selection jump while sizes and opacity glide.
 */
#include "tutorial_ui/StepCreateShelf.h"

#include "tutorial_ui/MiniShelf.h"

#include <QPainter>

#include <cmath>

const QString StepCreateShelf::name = QStringLiteral("Client Assets");

QList<NamedColor> StepCreateShelf::palette() {
    return {NamedColor::blue,   NamedColor::purple, NamedColor::teal,
            NamedColor::orange, NamedColor::pink,   NamedColor::green};
}

namespace {
const QStringList icons{QStringLiteral("folder.fill"),    QStringLiteral("tray.fill"),
                        QStringLiteral("star.fill"),      QStringLiteral("bolt.fill"),
                        QStringLiteral("briefcase.fill"), QStringLiteral("heart.fill")};
}

StepCreateShelf::StepCreateShelf(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF& area) {
        painter.fillRect(QRectF(area.left(), area.top(), area.width(), 24),
                         TutorialColors::withOpacity(TutorialColors::primary(), 0.06));
        const double open = shown(QStringLiteral("popupVisible"));
        const QColor blue = TutorialColors::named(NamedColor::blue);
        const QRectF plus(area.right() - 36 - 24, area.top() + 3, 24, 18);
        MockPaint::roundedRect(painter, plus, 4,
                               TutorialColors::withOpacity(blue, 0.15 * qBound(0.0, open, 1.0)));
        MockPaint::symbol(painter, QStringLiteral("plus"), plus, 11,
                          TutorialColors::mix(TutorialColors::primary(), blue, open));
    });
    m_shelf = new MiniShelf(name, QStringLiteral("folder.fill"), TutorialColors::named(NamedColor::blue), 190,
                            this);
    m_shelf->setObjectName(QStringLiteral("createdShelf"));
    addLayer([this](QPainter& painter, const QRectF& area) { paintPopup(painter, area); });
}

void StepCreateShelf::reset() {
    initState(QStringLiteral("popupVisible"), false);
    initState(QStringLiteral("typedName"), QString());
    initState(QStringLiteral("selectedColor"), 0);
    initState(QStringLiteral("shelfVisible"), false);
}

void StepCreateShelf::plan() {
    setStateDelayed(QStringLiteral("popupVisible"), true, 0.08, Motion::spring(0.36, 0.76));
    type(QStringLiteral("typedName"), name, 0.28, 0.055);
    const QList<double> steps{0.92, 1.10, 1.28, 1.46};
    for (int k = 0; k < steps.size(); ++k) {
        // reset() starts on colour 0, so the steps select 1 to 4 and the shelf ends up pink. The
        // modulo keeps the index inside a shorter palette.
        timeline().at(steps.at(k), [this, k] {
            setState(QStringLiteral("selectedColor"), int((k + 1) % palette().size()),
                     Motion::spring(0.22, 0.8));
        });
    }
    // Both values change together on the same spring, so the shelf grows in as the popup shrinks
    // away.
    timeline().at(1.88, [this] {
        setState(QStringLiteral("popupVisible"), false, Motion::spring(0.42, 0.72));
        setState(QStringLiteral("shelfVisible"), true, Motion::spring(0.42, 0.72));
    });
}

void StepCreateShelf::sync() {
    const QString typed = state(QStringLiteral("typedName")).toString();
    // Before the first letter the shelf carries the full name instead of an empty one.
    m_shelf->setName(typed.isEmpty() ? name : typed);
    m_shelf->setColor(TutorialColors::named(palette().value(state(QStringLiteral("selectedColor")).toInt())));
    const double visible = shown(QStringLiteral("shelfVisible"));
    // The flag shows the widget from the moment the change begins, when the moving value is still
    // near 0; the second test would keep it shown until a hiding motion has faded.
    m_shelf->setVisible(flag(QStringLiteral("shelfVisible")) || visible > 0.01);
    // The first factor is bounded, the second follows the spring's overshoot: 0.5 gives 0.89, and
    // 1.1 gives 1.022 before it settles at 1.
    m_shelf->setPresence(qBound(0.0, visible, 1.0), 0.78 + 0.22 * visible);
    place(m_shelf, QRectF(rect()).center() + QPointF(0, 26));
}

void StepCreateShelf::paintPopup(QPainter& painter, const QRectF& area) {
    // The popup shows while it is open and the shelf is not; it leaves by fading and shrinking.
    const double presence = qBound(0.0, shown(QStringLiteral("popupVisible")), 1.0);
    if (presence <= 0.01)
        return;
    const int selected = state(QStringLiteral("selectedColor")).toInt();
    const QColor tint = TutorialColors::named(palette().value(selected));
    const QFont titleFont = TutorialColors::font(12, QFont::DemiBold);
    const QFont fieldFont = TutorialColors::font(11);
    const qreal fieldHeight = MockPaint::lineHeight(fieldFont) + 12;
    // The sum of the rows and gaps that y steps through below: padding, title, field, swatches,
    // icons, button, padding. A row added or resized there has to be changed here too, or the
    // content no longer fits the card.
    const qreal height =
        12 + MockPaint::lineHeight(titleFont) + 9 + fieldHeight + 9 + 16 + 9 + 20 + 9 + 22 + 12;
    const QRectF card(area.center().x() + 54 - 87.5, area.top() + 28, 175, height);

    painter.save();
    painter.setOpacity(presence);
    const qreal scale = 0.88 + 0.12 * presence;
    // Scaling about the middle of the top edge lets the popup hang from the bar: at presence 0.5
    // it is drawn at 0.94 with its top edge in place.
    painter.translate(card.center().x(), card.top());
    painter.scale(scale, scale);
    painter.translate(-card.center().x(), -card.top());
    MockPaint::shadow(painter, card, 11, QColor(0, 0, 0, 56), 12, {0, 4});
    MockPaint::roundedRect(painter, card, 11, QColor(250, 250, 250, 245));
    const QRectF inner = card.adjusted(12, 12, -12, -12);
    qreal y = inner.top();
    const qreal titleHeight = MockPaint::lineHeight(titleFont);
    MockPaint::text(painter, QRectF(inner.left(), y, inner.width(), titleHeight), QStringLiteral("New Shelf"),
                    titleFont, TutorialColors::primary(), Qt::AlignCenter);
    y += titleHeight + 9;

    const QRectF field(inner.left(), y, inner.width(), fieldHeight);
    MockPaint::roundedRect(painter, field, 6, TutorialColors::withOpacity(TutorialColors::primary(), 0.06));
    const QString typed = state(QStringLiteral("typedName")).toString();
    MockPaint::text(painter, field.adjusted(8, 0, -22, 0),
                    typed.isEmpty() ? QStringLiteral("Name your shelf...") : typed, fieldFont,
                    typed.isEmpty() ? TutorialColors::tertiary() : TutorialColors::primary());
    if (typed.size() >= 3)
        MockPaint::symbol(painter, QStringLiteral("checkmark"),
                          QRectF(field.right() - 20, field.top(), 14, field.height()), 9,
                          TutorialColors::named(NamedColor::green));
    y += fieldHeight + 9;

    const QList<NamedColor> colours = palette();
    // Six swatches of 16 with five gaps of 5 make 121; the step of 21 below is one swatch plus one
    // gap.
    const qreal rowWidth = 16 * colours.size() + 5 * (colours.size() - 1);
    qreal x = inner.center().x() - rowWidth / 2;
    const double ring = shown(QStringLiteral("selectedColor"));
    for (int i = 0; i < colours.size(); ++i) {
        // The enlargement follows the moving value while the white outline jumps to the selected
        // swatch. At 1.5, swatches 1 and 2 are both 18.4 wide, grown about their own centres so
        // the row does not shift.
        const double nearness = qBound(0.0, 1 - std::abs(ring - i), 1.0);
        const qreal side = 16 * (1 + 0.3 * nearness);
        const QRectF swatch(x + 8 - side / 2, y + 8 - side / 2, side, side);
        painter.setBrush(TutorialColors::named(colours.at(i)));
        painter.setPen(i == selected ? QPen(Qt::white, 2) : Qt::NoPen);
        painter.drawEllipse(swatch);
        x += 21;
    }
    y += 16 + 9;

    x = inner.center().x() - (20 * icons.size() + 5 * (icons.size() - 1)) / 2.0;
    for (int i = 0; i < icons.size(); ++i) {
        const QRectF chip(x, y, 20, 20);
        // Only the first icon is tinted; it is the one the finished shelf carries.
        MockPaint::roundedRect(painter, chip, 4,
                               i == 0 ? TutorialColors::withOpacity(tint, 0.2) : Qt::transparent);
        MockPaint::symbol(painter, icons.at(i), chip, 9, i == 0 ? tint : TutorialColors::secondary());
        x += 25;
    }
    y += 20 + 9;

    const QFont buttonFont = TutorialColors::font(10, QFont::DemiBold);
    const qreal buttonWidth = MockPaint::textWidth(QStringLiteral("Create Shelf"), buttonFont) + 20;
    const QRectF button(inner.center().x() - buttonWidth / 2, y, buttonWidth, 22);
    MockPaint::roundedRect(painter, button, 6, tint);
    MockPaint::text(painter, button, QStringLiteral("Create Shelf"), buttonFont, Qt::white, Qt::AlignCenter);
    painter.restore();
}
