/*
 * Plays a scripted scene in which three rows of a shelf card get selected, a menu opens beside it
 * and a highlight walks down the menu. reset() sets the starting values, plan() schedules the
 * changes, and sync() places the card and the badge. The menu is no widget but a painted layer,
 * drawn where menuRect() finds it from the card's position, so the card has to be placed before
 * the menu is drawn.
 */
#include "tutorial_ui/StepActions.h"

#include "tutorial_ui/SelectionShelfCard.h"
#include "tutorial_ui/TutorialBadge.h"

#include <QPainter>

namespace {
constexpr qreal menuWidth = 232;

// Drawing, menuRect() and sync() all take the row height from here, so the menu and the room left
// for it stay equal.
qreal entryHeight() {
    return MockPaint::lineHeight(TutorialColors::font(10, QFont::Medium)) + 14;
}
} // namespace

const QList<StepActions::Action>& StepActions::actions() {
    static const QList<Action> list{
        {QStringLiteral("Zip 3 Selected Files..."), QStringLiteral("archivebox.fill"), NamedColor::orange},
        {QStringLiteral("Rename 3 Selected Files..."), QStringLiteral("textformat"), NamedColor::blue},
        {QStringLiteral("Flatten 3 Selected to Folder..."), QStringLiteral("folder.badge.minus"),
         NamedColor::green},
        {QStringLiteral("Convert 3 Selected Files..."), QStringLiteral("arrow.triangle.2.circlepath"),
         NamedColor::purple},
        {QStringLiteral("Send 3 Selected to Shelf..."), QStringLiteral("paperplane.fill"), NamedColor::pink}};
    return list;
}

StepActions::StepActions(QWidget* parent)
    : Demonstration(parent) {
    const QColor red = TutorialColors::named(NamedColor::red);
    m_card = new SelectionShelfCard(
        QStringLiteral("Podcast"), QStringLiteral("wand.and.stars"), red,
        {SelectionShelfCard::row(QStringLiteral("mixdown.wav"), QStringLiteral("waveform"),
                                 TutorialColors::named(NamedColor::blue)),
         SelectionShelfCard::row(QStringLiteral("cover.png"), QStringLiteral("photo"),
                                 TutorialColors::named(NamedColor::pink)),
         SelectionShelfCard::row(QStringLiteral("episode.mov"), QStringLiteral("film"),
                                 TutorialColors::named(NamedColor::purple)),
         SelectionShelfCard::row(QStringLiteral("notes.txt"), QStringLiteral("doc.text"),
                                 TutorialColors::named(NamedColor::orange))},
        220, this);
    m_card->setObjectName(QStringLiteral("Podcast"));
    m_badge = new TutorialBadge(QStringLiteral("Menus adapt to one file or a full multi-selection"),
                                QStringLiteral("ellipsis.circle.fill"), red, this);
    addLayer([this](QPainter& painter, const QRectF&) {
        const double open = qBound(0.0, shown(QStringLiteral("menuVisible")), 1.0);
        if (open <= 0.01)
            return;
        const QRectF menu = menuRect();
        painter.save();
        painter.setOpacity(open);
        const qreal scale = 0.9 + 0.1 * open;
        // Scaling about the middle of the left edge makes the menu grow out of the card's side: at
        // open 0.5 it is drawn at 0.95 of its size with that edge point fixed.
        const QPointF anchor(menu.left(), menu.center().y());
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
        MockPaint::shadow(painter, menu, 10, QColor(0, 0, 0, 56), 10, {0, 4});
        MockPaint::roundedRect(painter, menu, 10, QColor(250, 250, 250, 248));
        const double highlight = shown(QStringLiteral("highlightedIndex"));
        const QFont font = TutorialColors::font(10, QFont::Medium);
        for (qsizetype i = 0; i < actions().size(); ++i) {
            const Action& action = actions().at(i);
            const QRectF row(menu.left(), menu.top() + entryHeight() * qreal(i), menu.width(), entryHeight());
            // The highlight is a position that can lie between rows. At 1.25, row 1 gets 0.75 of
            // the tint and row 2 gets 0.25, so it crossfades as it moves.
            const double on = qBound(0.0, 1 - std::abs(highlight - double(i)), 1.0);
            if (on > 0.01)
                MockPaint::roundedRect(
                    painter, row.adjusted(1, 1, -1, -1), 8,
                    TutorialColors::withOpacity(TutorialColors::named(action.colour), 0.12 * on));
            MockPaint::symbol(painter, action.symbol, QRectF(row.left() + 10, row.top(), 12, row.height()),
                              10, TutorialColors::named(action.colour));
            MockPaint::text(painter, QRectF(row.left() + 30, row.top(), row.width() - 40, row.height()),
                            action.title, font, TutorialColors::primary());
        }
        MockPaint::roundedRect(painter, menu, 10, Qt::transparent, QColor(0, 0, 0, 20));
        painter.restore();
    });
}

void StepActions::reset() {
    initState(QStringLiteral("menuVisible"), false);
    initState(QStringLiteral("highlightedIndex"), 0);
    m_card->setSelected({});
}

void StepActions::plan() {
    // Three positions, because the menu titles speak of 3 files; the fourth row stays unselected.
    timeline().at(0.45, [this] { m_card->setSelected({0, 1, 2}); });
    change(0.95, QStringLiteral("menuVisible"), true, Motion::spring(0.32, 0.82));
    const QList<double> steps{1.3, 1.7, 2.1, 2.5};
    for (int k = 0; k < steps.size(); ++k) {
        timeline().at(steps.at(k), [this, k] {
            // Row 0 is lit from reset(), so the steps aim at rows 1 to 4; qMin keeps the index on
            // the last row if the list gets shorter.
            setState(QStringLiteral("highlightedIndex"), int(qMin<qsizetype>(k + 1, actions().size() - 1)),
                     Motion::easeInOut(0.2));
        });
    }
}

QRectF StepActions::menuRect() const {
    const QRectF card = m_card->contentRect().translated(m_card->pos());
    const qreal menuHeight = entryHeight() * qreal(actions().size());
    // This is the column's height with the menu fully open, so the menu's top does not depend on
    // how far it has opened.
    const qreal column = menuHeight + 10 + m_badge->sizeHint().height();
    return QRectF(card.right() + 18, card.center().y() - column / 2, menuWidth, menuHeight);
}

void StepActions::sync() {
    const QPointF centre = QRectF(rect()).center();
    const QSizeF card = contentSize(m_card);
    const double open = qBound(0.0, shown(QStringLiteral("menuVisible")), 1.0);
    // The column is at least as wide as the badge; if the opening menu outgrows that, the card
    // shifts left to keep the pair centred.
    const qreal columnWidth = qMax<qreal>(m_badge->sizeHint().width(), menuWidth * open);
    const qreal total = card.width() + 18 + columnWidth;
    place(m_card, {centre.x() - total / 2 + card.width() / 2, centre.y()});
    const qreal x = centre.x() - total / 2 + card.width() + 18;
    // The gap of 10 is scaled with the menu, so a closed menu takes no room and the badge is
    // centred beside the card.
    const qreal menuHeight = (entryHeight() * qreal(actions().size()) + 10) * open;
    const qreal columnHeight = menuHeight + m_badge->sizeHint().height();
    place(m_badge, {x + m_badge->sizeHint().width() / 2.0,
                    centre.y() - columnHeight / 2 + menuHeight + m_badge->sizeHint().height() / 2.0});
}
