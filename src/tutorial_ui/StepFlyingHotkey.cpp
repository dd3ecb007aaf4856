/*
 * Flies a shelf to a painted pointer after a key press, then fills it with files. Numeric fields
 * carry the shelf's offset, opacity and scale, and boolean ones the key glow, the rings and the
 * landing. plan sets their targets, the first paint layer draws rings and pointer, and sync
 * applies the rest to the shelf and key widgets. The caption layer takes its position from the "1"
 * key, so it depends on sync having placed that key.
 */
#include "tutorial_ui/StepFlyingHotkey.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/TutorialKeyCap.h"

#include <QPainter>

namespace {
const QString title = QStringLiteral("Flying Shelf");
// Also measured in sync to centre the bottom row, so a change of text or font must reach both the
// painting and the measuring.
const QString subtitle = QStringLiteral("Bring a shelf to your cursor from anywhere");
} // namespace

StepFlyingHotkey::StepFlyingHotkey(QWidget* parent)
    : Demonstration(parent) {
    const QColor indigo = TutorialColors::named(NamedColor::indigo);
    addLayer([this, indigo](QPainter& painter, const QRectF&) {
        const QPointF at = pointer();
        const double two = qBound(0.0, shown(QStringLiteral("ringTwo")), 1.0);
        const double one = qBound(0.0, shown(QStringLiteral("ringOne")), 1.0);
        painter.setBrush(Qt::NoBrush);
        // Ring sizes are diameters, halved for drawEllipse, which takes radii. The outer ring
        // grows from 6 to 82 and the inner one from 6 to 48. Their opacity rises from 0 along with
        // the size, so nothing shows before the key press.
        const qreal outer = 6 + 76 * two;
        painter.setPen(QPen(TutorialColors::withOpacity(indigo, 0.18 * two), 1));
        painter.drawEllipse(at, outer / 2, outer / 2);
        const qreal inner = 6 + 42 * one;
        painter.setPen(QPen(TutorialColors::withOpacity(indigo, 0.5 * one), 2));
        painter.drawEllipse(at, inner / 2, inner / 2);
        MockPaint::symbol(painter, QStringLiteral("cursorarrow"), QRectF(at.x() - 4, at.y() - 4, 18, 18), 18,
                          TutorialColors::primary());
    });
    m_shelf = new MiniShelf(QStringLiteral("Quick Drop"), QStringLiteral("bolt.fill"), indigo, 220, this);
    m_shelf->setObjectName(QStringLiteral("QuickDrop"));
    m_control = new TutorialKeyCap(QStringLiteral("Ctrl"), indigo, 30, this);
    m_control->setObjectName(QStringLiteral("key-Control"));
    m_one = new TutorialKeyCap(QStringLiteral("1"), indigo, 30, this);
    m_one->setObjectName(QStringLiteral("key-1"));
    addLayer([this](QPainter& painter, const QRectF&) {
        // Read at paint time and not captured, so the caption follows the key wherever sync has
        // put it.
        const QRect key = m_one->geometry();
        const QFont captionFont = TutorialColors::font(11, QFont::DemiBold);
        const QFont smallFont = TutorialColors::font(10);
        const qreal h1 = MockPaint::lineHeight(captionFont);
        const qreal h2 = MockPaint::lineHeight(smallFont);
        // Centres the two text lines, with 1 between them, at 2 above the key's middle. With
        // heights 14 and 12 the block is 27 high and starts 15.5 above that middle.
        const qreal top = key.center().y() - 2 - (h1 + 1 + h2) / 2;
        MockPaint::text(painter, QRectF(key.right() + 10, top, 300, h1), title, captionFont,
                        TutorialColors::primary());
        MockPaint::text(painter, QRectF(key.right() + 10, top + h1 + 1, 300, h2), subtitle, smallFont,
                        TutorialColors::secondary());
    });
}

// The same offset, -8 and 10, is the shelf's target in plan. Keep the two equal, or the shelf will
// not land centred on the pointer.
QPointF StepFlyingHotkey::pointer() const {
    return QRectF(rect()).center() + QPointF(-8, 10);
}

void StepFlyingHotkey::reset() {
    // The shelf starts up and to the right, transparent and at three quarters of its size. Its
    // files are not cleared here: resetting "landed" makes sync empty it.
    initState(QStringLiteral("shelfOffsetX"), 200.0);
    initState(QStringLiteral("shelfOffsetY"), -70.0);
    initState(QStringLiteral("shelfOpacity"), 0.0);
    initState(QStringLiteral("shelfScale"), 0.75);
    initState(QStringLiteral("keyGlow"), false);
    initState(QStringLiteral("ringOne"), false);
    initState(QStringLiteral("ringTwo"), false);
    initState(QStringLiteral("landed"), false);
}

// The key lights at 0.55 and goes out at 0.72, while the rings start at 0.68 and 0.76 around the
// shelf's departure at 0.70. The files wait until 1.45, so the shelf arrives empty.
void StepFlyingHotkey::plan() {
    const Motion key = Motion::spring(0.13, 0.825);
    timeline().at(0.55, [this, key] { setState(QStringLiteral("keyGlow"), true, key); });
    change(0.68, QStringLiteral("ringOne"), true, Motion::easeOut(0.42));
    timeline().at(0.70, [this] {
        const Motion flight = Motion::spring(0.52, 0.68);
        setState(QStringLiteral("shelfOffsetX"), -8.0, flight);
        setState(QStringLiteral("shelfOffsetY"), 10.0, flight);
        setState(QStringLiteral("shelfScale"), 1.0, flight);
        // Opacity has its own short ease instead of the flight spring, so the shelf is fully
        // visible by 0.9 while it may still be moving.
        setState(QStringLiteral("shelfOpacity"), 1.0, Motion::easeIn(0.2));
    });
    timeline().at(0.72, [this, key] { setState(QStringLiteral("keyGlow"), false, key); });
    change(0.76, QStringLiteral("ringTwo"), true, Motion::easeOut(0.62));
    change(1.45, QStringLiteral("landed"), true, Motion::spring(0.32, 0.825));
}

void StepFlyingHotkey::sync() {
    const bool landed = flag(QStringLiteral("landed"));
    // Replaces the files only when the shelf disagrees with the flag, so repeated calls do not
    // rebuild the list. It works in both directions: landing fills the shelf and a reset empties
    // it.
    if (landed != (m_shelf->count() > 0)) {
        m_shelf->setFiles(landed ? QList<MiniShelf::MiniFile>{MiniShelf::file(QStringLiteral("design.fig"),
                                                                              QStringLiteral("doc.fill")),
                                                              MiniShelf::file(QStringLiteral("assets.zip"),
                                                                              QStringLiteral("archivebox"))}
                                 : QList<MiniShelf::MiniFile>{});
    }
    const QPointF centre = QRectF(rect()).center();
    place(m_shelf,
          centre + QPointF(shown(QStringLiteral("shelfOffsetX")), shown(QStringLiteral("shelfOffsetY"))));
    // Opacity is clamped to its valid range, but scale is passed on as it is, so a spring
    // overshoot can show as a slight bounce.
    m_shelf->setPresence(qBound(0.0, shown(QStringLiteral("shelfOpacity")), 1.0),
                         shown(QStringLiteral("shelfScale")));
    m_control->setActive(flag(QStringLiteral("keyGlow")));
    m_one->setActive(flag(QStringLiteral("keyGlow")));
    const QFont subtitleFont = TutorialColors::font(10);
    // Keys, gaps and subtitle form one centred row. With key widths 44 and 30 and a subtitle of
    // 236 the row is 324 wide, so it starts at -162 and the key centres fall at -140 and -99.
    const qreal rowWidth = m_control->sizeHint().width() + 4 + m_one->sizeHint().width() + 10 +
                           MockPaint::textWidth(subtitle, subtitleFont);
    const qreal y = height() - 12 - m_one->sizeHint().height() / 2.0;
    const qreal left = centre.x() - rowWidth / 2;
    place(m_control, {left + m_control->sizeHint().width() / 2.0, y});
    place(m_one, {left + m_control->sizeHint().width() + 4 + m_one->sizeHint().width() / 2.0, y});
}
