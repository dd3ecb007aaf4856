/*
 * Plays selecting files by keyboard: one row is picked, Shift extends it to a range, Ctrl+A takes
 * all rows, Space opens a Quick Look panel, and the selection is lifted at the end. The card holds
 * the real selection, and select() mirrors it into state. sync() passes the held keys to the caps
 * and lays out the card and the column beside it; selection and lift reach the card by direct
 * calls from plan() and reset(). Captions and panel are painted by a layer that reads the
 * positions of the widgets.
 */
#include "tutorial_ui/StepSelection.h"

#include "tutorial_ui/SelectionShelfCard.h"
#include "tutorial_ui/TutorialBadge.h"
#include "tutorial_ui/TutorialKeyCap.h"

#include <QPainter>

namespace {
// Reserved for the column right of the card when the scene is centred, and also the room given to
// a caption. The badges keep their own width.
constexpr qreal columnWidth = 250;
// The order has to match lastKeys in the constructor's layer, which pairs texts and keys by index.
const QStringList shortcutTexts{QStringLiteral("Extend a selection range"),
                                QStringLiteral("Select every file in the shelf"),
                                QStringLiteral("Quick Look the current selection")};

// Creates a cap in the scene's colour as a child of the given parent, and names it after its
// label, such as "key-Shift".
TutorialKeyCap* key(const QString& label, qreal minWidth, QWidget* parent) {
    auto* cap = new TutorialKeyCap(label, TutorialColors::named(NamedColor::cyan), minWidth, parent);
    cap->setObjectName(QStringLiteral("key-") + label);
    return cap;
}
} // namespace

StepSelection::StepSelection(QWidget* parent)
    : Demonstration(parent) {
    const QColor cyan = TutorialColors::named(NamedColor::cyan);
    // plan() refers to these rows by index counted from 0, so changing their order changes which
    // files get selected.
    m_card = new SelectionShelfCard(
        QStringLiteral("Client Assets"), QStringLiteral("checklist"), cyan,
        {SelectionShelfCard::row(QStringLiteral("logo-final.png"), QStringLiteral("photo"), cyan),
         SelectionShelfCard::row(QStringLiteral("hero.mov"), QStringLiteral("film"),
                                 TutorialColors::named(NamedColor::purple)),
         SelectionShelfCard::row(QStringLiteral("pricing.csv"), QStringLiteral("tablecells"),
                                 TutorialColors::named(NamedColor::green)),
         SelectionShelfCard::row(QStringLiteral("brief.pdf"), QStringLiteral("doc.richtext"),
                                 TutorialColors::named(NamedColor::red)),
         SelectionShelfCard::row(QStringLiteral("contract.pages"), QStringLiteral("doc.text"),
                                 TutorialColors::named(NamedColor::orange))},
        240, this);
    m_card->setObjectName(QStringLiteral("card"));
    m_shift = key(QStringLiteral("Shift"), 48, this);
    m_ctrl = key(QStringLiteral("Ctrl"), 30, this);
    m_a = key(QStringLiteral("A"), 30, this);
    m_space = key(QStringLiteral("Space"), 54, this);
    m_drag = new TutorialBadge(QStringLiteral("Drag any selected row to carry the whole selection"),
                               QStringLiteral("arrow.up.left.and.arrow.down.right"), cyan, this);
    m_menus = new TutorialBadge(QStringLiteral("Context menus act on the current selection too"),
                                QStringLiteral("ellipsis.circle.fill"), cyan, this);
    addLayer([this](QPainter& painter, const QRectF&) {
        const QFont caption = TutorialColors::font(11);
        // The last cap of a shortcut, since its caption starts to the right of that one: for Ctrl
        // and A it is A.
        const QList<QWidget*> lastKeys{m_shift, m_a, m_space};
        for (int i = 0; i < 3; ++i) {
            const QRect key = lastKeys.at(i)->geometry();
            MockPaint::text(painter, QRectF(key.right() + 6, key.top(), columnWidth, key.height() - 4),
                            shortcutTexts.at(i), caption, TutorialColors::secondary());
        }
        // Quick Look, sticking out over the card's top-right corner.
        const double presence = qBound(0.0, shown(QStringLiteral("quickLookVisible")), 1.0);
        // Leaving here skips just the panel, as the captions are already painted. New drawing that
        // does not depend on the panel belongs above this line.
        if (presence <= 0.01)
            return;
        const QFont title = TutorialColors::font(10, QFont::DemiBold);
        const QFont count = TutorialColors::font(11, QFont::DemiBold);
        const QFont hint = TutorialColors::font(9);
        const QString countLine = state(QStringLiteral("quickLookText")).toString();
        const QString hintLine = QStringLiteral("Press Space again to close");
        const qreal textWidth =
            qMax(MockPaint::textWidth(countLine, count), MockPaint::textWidth(hintLine, hint));
        // The 20 is padding on both sides. The 17 and 7 are the eye symbol and its gap, which add
        // up to the 24 by which the text is indented below. A text width of 130 gives 20 + 154 =
        // 174, unless the title is wider.
        const qreal w =
            20 + qMax(MockPaint::textWidth(QStringLiteral("Quick Look"), title), 17 + 7 + textWidth);
        const qreal h = 20 + MockPaint::lineHeight(title) + 6 + MockPaint::lineHeight(count) + 2 +
                        MockPaint::lineHeight(hint);
        // The content rectangle is relative to the card, so it is moved by the card's position to
        // match the coordinates painted in here.
        const QRectF card = m_card->contentRect().translated(m_card->pos());
        QRectF mock(card.right() + 22 - w, card.top() - 10, w, h);
        // The panel slides down as it fades in: at presence 0.5 it is 10 above its final place.
        mock.translate(0, -20 * (1 - presence));
        painter.setOpacity(presence);
        MockPaint::shadow(painter, mock, 10, QColor(0, 0, 0, 56), 10, {0, 4});
        MockPaint::roundedRect(painter, mock, 10, QColor(250, 250, 250, 245), QColor(255, 255, 255, 20));
        const QRectF inner = mock.adjusted(10, 10, -10, -10);
        const qreal th = MockPaint::lineHeight(title);
        MockPaint::text(painter, QRectF(inner.left(), inner.top(), inner.width(), th),
                        QStringLiteral("Quick Look"), title, TutorialColors::secondary());
        // What remains under the title; the symbol uses its full height, while the two text lines
        // are stacked in it with a gap of 2.
        const QRectF body(inner.left(), inner.top() + th + 6, inner.width(), inner.height() - th - 6);
        MockPaint::symbol(painter, QStringLiteral("eye.fill"),
                          QRectF(body.left(), body.top(), 17, body.height()), 15,
                          TutorialColors::named(NamedColor::cyan));
        const qreal ch = MockPaint::lineHeight(count);
        MockPaint::text(painter, QRectF(body.left() + 24, body.top(), textWidth + 2, ch), countLine, count,
                        TutorialColors::primary());
        MockPaint::text(
            painter,
            QRectF(body.left() + 24, body.top() + ch + 2, textWidth + 2, MockPaint::lineHeight(hint)),
            hintLine, hint, TutorialColors::secondary());
    });
}

void StepSelection::reset() {
    initState(QStringLiteral("selected"), QVariantList());
    initState(QStringLiteral("shiftHeld"), false);
    initState(QStringLiteral("commandHeld"), false);
    initState(QStringLiteral("spaceHeld"), false);
    initState(QStringLiteral("quickLookVisible"), false);
    initState(QStringLiteral("quickLookText"), QString());
    initState(QStringLiteral("liftSelection"), false);
    // The card keeps its own selection and lift apart from the states above, and sync() does not
    // pass these on, so they have to be cleared here as well.
    m_card->setSelected({});
    m_card->setLiftSelection(false);
}

// Updates the card first and then copies the list back from it, so the state holds what the card
// reports and not the set passed in.
void StepSelection::select(QSet<int> rows, Motion motion) {
    m_card->setSelected(rows);
    setState(QStringLiteral("selected"), m_card->selectedList(), motion);
}

void StepSelection::plan() {
    const Motion keys = Motion::spring(0.22, 0.82);
    timeline().at(0.35, [this] { select({1}, Motion::spring(0.3, 0.82)); });
    // The key goes down and the range grows in one callback. Row 1 stays in the set, so the range
    // extends from the row picked at 0.35.
    timeline().at(0.90, [this, keys] {
        setState(QStringLiteral("shiftHeld"), true, keys);
        select({1, 2, 3}, keys);
    });
    timeline().at(1.22, [this, keys] { setState(QStringLiteral("shiftHeld"), false, keys); });
    timeline().at(1.65, [this, keys] {
        setState(QStringLiteral("commandHeld"), true, keys);
        QSet<int> all;
        // Takes the indices 0 to rowCount - 1, so the set follows that constant when the number of
        // rows changes.
        for (int i = 0; i < rowCount; ++i)
            all.insert(i);
        select(all, keys);
    });
    timeline().at(1.98, [this, keys] { setState(QStringLiteral("commandHeld"), false, keys); });
    // The count is read when this runs, so it has to come after the full selection at 1.65. The
    // text is set before the panel becomes visible, as the panel's width depends on it.
    timeline().at(2.30, [this] {
        setState(QStringLiteral("spaceHeld"), true, Motion::spring(0.2, 0.82));
        // The count line says how many files are selected as it opens.
        setState(QStringLiteral("quickLookText"), QStringLiteral("%1 files selected").arg(m_card->count()));
        setState(QStringLiteral("quickLookVisible"), true, Motion::spring(0.2, 0.82));
    });
    // Space is released while the panel stays open until 3.00, which separates the key press from
    // what it opened.
    change(2.72, QStringLiteral("spaceHeld"), false, Motion::spring(0.2, 0.82));
    // The lift is set twice on purpose: once as a state with a motion, and once on the card, which
    // sync() does not update for it.
    timeline().at(3.00, [this] {
        setState(QStringLiteral("quickLookVisible"), false, Motion::spring(0.35, 0.78));
        setState(QStringLiteral("liftSelection"), true, Motion::spring(0.35, 0.78));
        m_card->setLiftSelection(true);
    });
}

void StepSelection::sync() {
    m_shift->setActive(flag(QStringLiteral("shiftHeld")));
    // One flag drives both caps, so Ctrl and A go down and up together.
    m_ctrl->setActive(flag(QStringLiteral("commandHeld")));
    m_a->setActive(flag(QStringLiteral("commandHeld")));
    m_space->setActive(flag(QStringLiteral("spaceHeld")));

    const QPointF centre = QRectF(rect()).center();
    const QSizeF card = contentSize(m_card);
    const qreal total = card.width() + 18 + columnWidth;
    const qreal left = centre.x() - total / 2;
    place(m_card, {left + card.width() / 2, centre.y()});
    // Rows are spaced by 4 less than the cap's size hint. The 2 added when placing makes up for
    // this: a hint of 34 gives 30, and a centre at 15 + 2 = 17 puts the cap's top exactly on y.
    const qreal keyHeight = m_shift->sizeHint().height() - 4;
    const qreal badges = m_drag->sizeHint().height() + m_menus->sizeHint().height();
    // Three rows, two gaps of 8, 12 before the badges, the badges, and 12 between them. Rows of 30
    // and badges of 24 give 90 + 16 + 12 + 48 + 12 = 178.
    const qreal columnHeight = 3 * keyHeight + 2 * 8 + 12 + badges + 12;
    const qreal x = left + card.width() + 18;
    qreal y = centre.y() - columnHeight / 2;
    // Places one row of caps from the column's left edge, 2 apart, and moves the shared y on to
    // the next row. The calls below therefore have to run from top to bottom.
    auto line = [&](QList<TutorialKeyCap*> caps) {
        qreal kx = x;
        for (TutorialKeyCap* cap : caps) {
            place(cap, {kx + cap->sizeHint().width() / 2.0, y + keyHeight / 2 + 2});
            kx += cap->sizeHint().width() + 2;
        }
        y += keyHeight + 8;
    };
    line({m_shift});
    line({m_ctrl, m_a});
    line({m_space});
    // The last row already added 8, so 4 more make the 12 counted in columnHeight.
    y += 4;
    // Half the width is added because positions are centres, which lines up the left edges of both
    // badges with the keys.
    place(m_drag, {x + m_drag->sizeHint().width() / 2.0, y + m_drag->sizeHint().height() / 2.0});
    y += m_drag->sizeHint().height() + 12;
    place(m_menus, {x + m_menus->sizeHint().width() / 2.0, y + m_menus->sizeHint().height() / 2.0});
}
