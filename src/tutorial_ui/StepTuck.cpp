/*
 * Shows a miniature shelf sliding out of a clipped stage, leaving a strip, peeking back in and
 * tucking away again. All movement lives in named state values: reset() gives them their starting
 * numbers, plan() changes them over time, and sync() and the overlay's painter read them through
 * shown() as positions and opacities. The names are plain strings, so a key has to be spelled
 * alike in all these places. The constructor must build every child first, as sync() uses them
 * without a null check.
 */
#include "tutorial_ui/StepTuck.h"

#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/TuckStrip.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QString hintText =
    QStringLiteral("Hover the strip to peek. Drag the header while peeked to reposition.");

// The stage: a rounded backdrop whose children are clipped to it.
class Stage final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = TutorialColors::primary();
        MockPaint::roundedRect(painter, QRectF(rect()), 10, TutorialColors::withOpacity(primary, 0.04),
                               TutorialColors::withOpacity(primary, 0.08));
    }
    void resizeEvent(QResizeEvent*) override {
        // Qt already clips children to the stage's rectangle; the mask adds the rounded corners.
        // It is in widget coordinates, so it has to be rebuilt on each resize.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
};
} // namespace

StepTuck::StepTuck(QWidget* parent)
    : Demonstration(parent) {
    const QColor teal = TutorialColors::named(NamedColor::teal);
    m_stage = new Stage(this);
    m_stage->setObjectName(QStringLiteral("stage"));
    // Real mouse events skip the stage and its children, so only the painted pointer seems to act
    // on the shelf.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shelf = new MiniShelf(QStringLiteral("Assets"), QStringLiteral("photo.stack.fill"), teal, shelfWidth,
                            m_stage);
    m_shelf->setObjectName(QStringLiteral("Assets"));
    m_shelf->setFiles({MiniShelf::file(QStringLiteral("hero.png"), QStringLiteral("photo")),
                       MiniShelf::file(QStringLiteral("banner.psd"), QStringLiteral("doc.fill")),
                       MiniShelf::file(QStringLiteral("icon.svg"), QStringLiteral("doc.text"))});
    // The 3 repeats the number of files given to the shelf above and is not derived from it, so
    // the two change together. The width of 22 centred on stripCenterX, 299, spans 288 to 310,
    // flush with the stage's right edge.
    m_strip = new TuckStrip(QStringLiteral("Assets"), QStringLiteral("photo.stack.fill"), teal, 3, true, 22,
                            m_stage);
    m_strip->setObjectName(QStringLiteral("strip"));
    // State is read at paint time, in stage coordinates; a changed value shows only once sync()
    // has asked for a repaint.
    m_overlay = new PaintedLayer(m_stage, [this](QPainter& painter, const QRectF&) {
        // Set as true or false but read as a number that may lie in between while it animates; the
        // bounds keep it valid as an opacity.
        const double hint = qBound(0.0, shown(QStringLiteral("arrowHint")), 1.0);
        if (hint > 0.01) {
            const QFont caption = TutorialColors::font(10);
            const QString text = QStringLiteral("tuck ->");
            // Symbol 12, gap 5, then the text, with 8 of padding at either end. The text therefore
            // starts at 8 + 12 + 5 = 25 and its width is w - 33.
            const qreal w = 12 + 5 + MockPaint::textWidth(text, caption) + 16;
            const qreal h = MockPaint::lineHeight(caption) + 8;
            const QRectF capsule(80 - w / 2, 22 - h / 2, w, h);
            painter.save();
            painter.setOpacity(hint);
            // Grows from 0.88 to full size as the hint appears, 0.94 at half. The two translations
            // put the origin at the capsule's centre, without which it would drift while scaling.
            const qreal scale = 0.88 + 0.12 * hint;
            painter.translate(capsule.center());
            painter.scale(scale, scale);
            painter.translate(-capsule.center());
            const QColor teal = TutorialColors::named(NamedColor::teal);
            MockPaint::capsule(painter, capsule, TutorialColors::withOpacity(teal, 0.10));
            MockPaint::symbol(painter, QStringLiteral("arrow.right.to.line"),
                              QRectF(capsule.left() + 8, capsule.top(), 12, h), 11, teal);
            MockPaint::text(painter, QRectF(capsule.left() + 25, capsule.top(), w - 33, h), text, caption,
                            TutorialColors::secondary());
            painter.restore();
        }
        const double cursor = qBound(0.0, shown(QStringLiteral("cursorOpacity")), 1.0);
        if (cursor > 0.01) {
            painter.save();
            painter.setOpacity(cursor);
            const QPointF at(shown(QStringLiteral("cursorX")), containerHeight / 2 - 4);
            MockPaint::symbol(painter, QStringLiteral("cursorarrow"), QRectF(at.x() - 8, at.y() - 8, 16, 16),
                              15, TutorialColors::primary());
            painter.restore();
        }
    });
    // Painted on the demonstration itself, because text below the stage's edge would be clipped if
    // the stage held it.
    addLayer([this](QPainter& painter, const QRectF&) {
        const QRect stageRect = m_stage->geometry();
        MockPaint::text(painter, QRectF(0, stageRect.bottom() + 8, width(), 16), hintText,
                        TutorialColors::font(10), TutorialColors::tertiary(), Qt::AlignCenter);
    });
}

void StepTuck::reset() {
    initState(QStringLiteral("shelfCenterX"), floatingCenterX);
    initState(QStringLiteral("arrowHint"), false);
    initState(QStringLiteral("showStrip"), false);
    initState(QStringLiteral("cursorX"), 80.0);
    initState(QStringLiteral("cursorOpacity"), 0.0);
}

void StepTuck::plan() {
    // One sequence of steps, each followed by its pause; the times add the pauses up.
    struct Step {
        // Counted from the moment a step is applied, not from the end of its motion, so motions
        // may overlap: the pointer's way back is given 0.6, yet the shelf starts tucking after
        // 0.45.
        double pauseAfter;
        std::function<void()> apply;
    };
    const QList<Step> steps{
        {0.6,
         [this] {
             // Repeats the values of reset(), so the sequence starts with a floating shelf even
             // where an earlier run left it tucked.
             setState(QStringLiteral("shelfCenterX"), floatingCenterX);
             setState(QStringLiteral("showStrip"), false);
             setState(QStringLiteral("cursorX"), 80.0);
             setState(QStringLiteral("cursorOpacity"), 0.0);
             setState(QStringLiteral("arrowHint"), true, Motion::easeIn(0.22));
         }},
        {0.55,
         [this] {
             setState(QStringLiteral("arrowHint"), false);
             setState(QStringLiteral("shelfCenterX"), tuckedCenterX, Motion::spring(0.5, 0.82));
         }},
        {0.55, [this] { setState(QStringLiteral("showStrip"), true, Motion::easeIn(0.25)); }},
        {0.6,
         [this] {
             setState(QStringLiteral("cursorOpacity"), 1.0, Motion::easeIn(0.2));
             // Ends at 310 - 20 = 290, inside the strip's span of 288 to 310, so the pointer
             // visibly rests on the strip before the shelf peeks.
             setState(QStringLiteral("cursorX"), containerWidth - 20, Motion::easeInOut(0.4));
         }},
        {0.2, [this] { setState(QStringLiteral("showStrip"), false, Motion::easeOut(0.18)); }},
        {0.9,
         [this] { setState(QStringLiteral("shelfCenterX"), peekedCenterX, Motion::spring(0.44, 0.76)); }},
        {0.45, [this] { setState(QStringLiteral("cursorX"), 80.0, Motion::easeInOut(0.6)); }},
        {0.4,
         [this] { setState(QStringLiteral("shelfCenterX"), tuckedCenterX, Motion::spring(0.44, 0.84)); }},
        {0, [this] { setState(QStringLiteral("showStrip"), true, Motion::easeIn(0.25)); }},
    };
    // The first step is applied directly and the loop starts at 1, so it is not run twice. The
    // list must not be empty for first().
    steps.first().apply();
    double at = steps.first().pauseAfter;
    // Start times come out as 0.6, 1.15, 1.7, 2.3, 2.5, 3.4, 3.85 and 4.25. Lengthening one pause
    // shifts every later step; the last pause has no effect.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        timeline().at(at, steps.at(i).apply);
        at += steps.at(i).pauseAfter;
    }
}

void StepTuck::sync() {
    const QPointF centre = QRectF(rect()).center();
    // Stage height, gap and caption line: 158 + 6 + 16 = 180. Centring this sum leaves room for
    // the caption; in a widget 200 high the stage starts at 10.
    const qreal total = containerHeight + 6 + 16;
    m_stage->setGeometry(
        QRectF(centre.x() - containerWidth / 2, centre.y() - total / 2, containerWidth, containerHeight)
            .toRect());
    // Taken after the stage has its new geometry, and from rect() rather than geometry(), since
    // the overlay is the stage's child.
    m_overlay->setGeometry(m_stage->rect());
    place(m_shelf, {shown(QStringLiteral("shelfCenterX")), containerHeight / 2});
    const double strip = qBound(0.0, shown(QStringLiteral("showStrip")), 1.0);
    m_strip->setPresence(strip);
    m_strip->setVisible(strip > 0.01);
    place(m_strip, {stripCenterX, containerHeight / 2});
    // Keeps the pointer and hint above the shelf and strip. The explicit update is needed because
    // state can change while the overlay's geometry stays the same.
    m_overlay->raise();
    m_overlay->update();
}
