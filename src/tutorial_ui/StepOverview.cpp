/*
 * Plays a short scene in which a tray item lights up and two shelves appear one after the other
 * above a pair of badges. The constructor builds the shelves, the badges and the painted strip;
 * reset() turns three flags off, plan() schedules them on, and sync() turns their shown values
 * into positions and presence. These flags are found by string key, so a name must be spelled
 * alike in all of these places. The badges take no part in the animation and are just positioned.
 */
#include "tutorial_ui/StepOverview.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/TutorialBadge.h"

#include <QPainter>

StepOverview::StepOverview(QWidget* parent)
    : Demonstration(parent) {
    const QColor blue = TutorialColors::named(NamedColor::blue);
    const QColor purple = TutorialColors::named(NamedColor::purple);
    addLayer([this, blue](QPainter& painter, const QRectF& area) {
        // The tray strip along the top, its item lit while barGlow is on.
        painter.fillRect(QRectF(area.left(), area.top(), area.width(), 24),
                         TutorialColors::withOpacity(TutorialColors::primary(), 0.06));
        // Measured back from the right edge: in an area from 0 to 600 the item spans 518 to 552.
        const QRectF item(area.right() - 48 - 34, area.top() + 2, 34, 20);
        MockPaint::roundedRect(painter, item, 5,
                               TutorialColors::withOpacity(blue, 0.2 * shown(QStringLiteral("barGlow"))));
        MockPaint::symbol(painter, QStringLiteral("tray.fill"), QRectF(item.left() + 3, item.top(), 13, 20),
                          12, TutorialColors::primary());
        const QFont countFont = TutorialColors::font(8, QFont::Bold);
        // The pill grows with the measured digit, 3 spare on either side, and starts 6 above the
        // item's middle because it is 12 high.
        const QRectF pill(item.left() + 18, item.center().y() - 6,
                          MockPaint::textWidth(QStringLiteral("5"), countFont) + 6, 12);
        MockPaint::capsule(painter, pill, TutorialColors::withOpacity(TutorialColors::primary(), 0.10));
        MockPaint::text(painter, pill, QStringLiteral("5"), countFont, TutorialColors::primary(),
                        Qt::AlignCenter);
    });
    m_work = new MiniShelf(QStringLiteral("Work"), QStringLiteral("briefcase.fill"), blue, 170, this);
    m_work->setObjectName(QStringLiteral("Work"));
    m_work->setFiles({MiniShelf::file(QStringLiteral("proposal.pdf"), QStringLiteral("doc.richtext")),
                      MiniShelf::file(QStringLiteral("mockup.fig"), QStringLiteral("doc.fill")),
                      MiniShelf::file(QStringLiteral("invoice.xlsx"), QStringLiteral("tablecells"))});
    m_assets = new MiniShelf(QStringLiteral("Assets"), QStringLiteral("photo.stack.fill"), purple, 170, this);
    m_assets->setObjectName(QStringLiteral("Assets"));
    m_assets->setFiles({MiniShelf::file(QStringLiteral("brand.sketch"), QStringLiteral("doc.fill")),
                        MiniShelf::file(QStringLiteral("assets.zip"), QStringLiteral("archivebox")),
                        MiniShelf::file(QStringLiteral("palette.ase"), QStringLiteral("swatchpalette"))});
    m_keep =
        new TutorialBadge(QStringLiteral("Keep active files close"), QStringLiteral("paperclip"), blue, this);
    m_organize = new TutorialBadge(QStringLiteral("Organize by project or task"),
                                   QStringLiteral("square.grid.2x2.fill"), purple, this);
}

void StepOverview::reset() {
    initState(QStringLiteral("firstShelfVisible"), false);
    initState(QStringLiteral("secondShelfVisible"), false);
    initState(QStringLiteral("barGlow"), false);
}

void StepOverview::plan() {
    // The glow starts at once, without a time; the shelves follow at 0.22 and 0.42, so the second
    // trails the first by 0.20.
    setState(QStringLiteral("barGlow"), true);
    change(0.22, QStringLiteral("firstShelfVisible"), true, Motion::spring(0.5, 0.7));
    change(0.42, QStringLiteral("secondShelfVisible"), true, Motion::spring(0.5, 0.7));
}

void StepOverview::sync() {
    const QSizeF shelf = contentSize(m_work);
    const qreal badgeHeight = qMax(m_keep->sizeHint().height(), m_organize->sizeHint().height());
    const qreal columnHeight = shelf.height() + 16 + badgeHeight;
    // Moving the column 18 below the middle keeps it further from the 24 high strip at the top.
    const QPointF centre = QRectF(rect()).center() + QPointF(0, 18);
    const qreal top = centre.y() - columnHeight / 2;
    const qreal shelfY = top + shelf.height() / 2;
    const qreal rowWidth = 2 * shelf.width() + 14;
    const double first = shown(QStringLiteral("firstShelfVisible"));
    const double second = shown(QStringLiteral("secondShelfVisible"));
    // Positions are centres. A shelf starts 18 below its resting place, is 9 below at 0.5, and
    // arrives at 1.
    place(m_work, {centre.x() - rowWidth / 2 + shelf.width() / 2, shelfY + 18 * (1 - first)});
    place(m_assets, {centre.x() + rowWidth / 2 - shelf.width() / 2, shelfY + 18 * (1 - second)});
    // The first factor is clamped to 0..1, while the second may follow a spring past its end: a
    // value of 1.05 gives 0.82 + 0.189 = 1.009.
    m_work->setPresence(qBound(0.0, first, 1.0), 0.82 + 0.18 * first);
    m_assets->setPresence(qBound(0.0, second, 1.0), 0.82 + 0.18 * second);
    const qreal badgesWidth = m_keep->sizeHint().width() + 8 + m_organize->sizeHint().width();
    const qreal badgeY = top + shelf.height() + 16 + badgeHeight / 2;
    // Both centres are worked inwards from the ends of the row, which leaves the gap of 8 between
    // badges of unequal width. Widths 150 and 190 make a row of 348, with centres at -99 and +79
    // from the middle.
    place(m_keep, {centre.x() - badgesWidth / 2 + m_keep->sizeHint().width() / 2.0, badgeY});
    place(m_organize, {centre.x() + badgesWidth / 2 - m_organize->sizeHint().width() / 2.0, badgeY});
}
