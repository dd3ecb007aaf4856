/*
 * Plays an automatic capture: a mock screen flashes, a thumbnail pops up in its corner, an arrow
 * appears, and the picture ends up in a shelf. The screen, thumbnail and arrow are painted by
 * paintScene() from named states, while the shelf is a real widget that sync() positions and
 * highlights. Both start from screenRect(), which centres the whole row, so the painted part and
 * the widget stay aligned.
 */
#include "tutorial_ui/StepScreenshot.h"

#include "tutorial_ui/MiniShelf.h"

#include <QPainter>

namespace {
constexpr qreal arrowWidth = 24;
}

StepScreenshot::StepScreenshot(QWidget* parent)
    : Demonstration(parent) {
    addLayer([this](QPainter& painter, const QRectF&) { paintScene(painter); });
    m_shelf = new MiniShelf(QStringLiteral("Screenshots"), QStringLiteral("camera.fill"),
                            TutorialColors::named(NamedColor::green), 170, this);
    m_shelf->setObjectName(QStringLiteral("Screenshots"));
}

void StepScreenshot::reset() {
    initState(QStringLiteral("flash"), false);
    initState(QStringLiteral("thumbnailVisible"), false);
    initState(QStringLiteral("arrowVisible"), false);
    initState(QStringLiteral("glow"), false);
    // The shelf starts empty, because plan() adds the picture again in a run.
    m_shelf->setFiles({});
}

void StepScreenshot::plan() {
    change(0.5, QStringLiteral("flash"), true, Motion::easeIn(0.08));
    // Starts 0.12 after the flash begins, leaving time for the short rise of 0.08 before the
    // slower fade.
    change(0.62, QStringLiteral("flash"), false, Motion::easeOut(0.22));
    change(0.78, QStringLiteral("thumbnailVisible"), true, Motion::spring(0.42, 0.62));
    change(1.25, QStringLiteral("arrowVisible"), true, Motion::easeIn(0.2));
    change(1.45, QStringLiteral("glow"), true, Motion::easeIn(0.15));
    // The file is added as the thumbnail fades and the glow ends, the last two with the same
    // motion, so the picture seems to move from screen to shelf.
    timeline().at(1.62, [this] {
        const Motion land = Motion::spring(0.42, 0.825);
        m_shelf->appendFile(QStringLiteral("screenshot.png"), QStringLiteral("photo.fill"));
        setState(QStringLiteral("thumbnailVisible"), false, land);
        setState(QStringLiteral("glow"), false, land);
    });
}

// The row is screen 155, gap 18, arrow 24, gap 18 and shelf 170, or 385 in all, so the screen
// starts 192.5 left of the middle. The 170 has to match the width given to the shelf in the
// constructor.
QRectF StepScreenshot::screenRect() const {
    const qreal total = 155 + 18 + arrowWidth + 18 + 170;
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - total / 2, centre.y() - 52.5, 155, 105);
}

void StepScreenshot::sync() {
    m_shelf->setHighlightDrop(flag(QStringLiteral("glow")));
    const QRectF screen = screenRect();
    // The 85 is half the shelf width, as the position is a centre: it comes out 107.5 right of the
    // middle.
    place(m_shelf, {screen.right() + 18 + arrowWidth + 18 + 85, screen.center().y()});
}

void StepScreenshot::paintScene(QPainter& painter) {
    const QRectF screen = screenRect();
    const QColor primary = TutorialColors::primary();
    const QColor green = TutorialColors::named(NamedColor::green);
    MockPaint::roundedRect(painter, screen, 9, TutorialColors::withOpacity(primary, 0.05),
                           TutorialColors::withOpacity(primary, 0.10));
    const qreal windowHeight = 22 + 3 + 36;
    // Three small boxes stand over one wide box. Steps of 43 leave gaps of 3 between boxes 40
    // wide, and the wide one starts 25 down, which is 22 plus 3.
    const qreal top = screen.center().y() - windowHeight / 2;
    for (int i = 0; i < 3; ++i)
        MockPaint::roundedRect(painter, QRectF(screen.center().x() - 64 + i * 43 - 0.5, top, 40, 22), 3,
                               TutorialColors::withOpacity(primary, 0.07));
    MockPaint::roundedRect(painter, QRectF(screen.center().x() - 64, top + 25, 128, 36), 3,
                           TutorialColors::withOpacity(primary, 0.05));
    // Clamped because it becomes a colour's alpha, which must stay within 0 to 255; the full flash
    // gives 166.
    const double flash = qBound(0.0, shown(QStringLiteral("flash")), 1.0);
    if (flash > 0.01)
        MockPaint::roundedRect(painter, screen, 9, QColor(255, 255, 255, int(166 * flash)));

    // Left unclamped so that the scale can follow the spring past full size. The opacity is
    // clamped on its own below.
    const double thumb = shown(QStringLiteral("thumbnailVisible"));
    if (thumb > 0.01) {
        // Its right and bottom edges are 69 and 48 from the screen's centre, just inside the
        // screen's 77.5 and 52.5.
        const QRectF frame(screen.center().x() + 40 - 29, screen.center().y() + 28 - 20, 58, 40);
        painter.save();
        painter.setOpacity(qBound(0.0, thumb, 1.0));
        const qreal scale = 0.65 + 0.35 * thumb;
        // Scaling about the bottom-right corner lets the thumbnail grow out of the corner of the
        // screen.
        painter.translate(frame.bottomRight());
        painter.scale(scale, scale);
        painter.translate(-frame.bottomRight());
        MockPaint::shadow(painter, frame, 5, QColor(0, 0, 0, 64), 5, {0, 0});
        // An opaque pale base goes under the tint, so the mock windows do not show through once
        // the thumbnail is fully in.
        MockPaint::roundedRect(painter, frame, 5, QColor(230, 246, 234));
        MockPaint::roundedRect(painter, frame, 5, TutorialColors::withOpacity(green, 0.18));
        MockPaint::symbol(painter, QStringLiteral("camera.fill"), frame, 14, green);
        painter.restore();
    }

    // One clamped value serves as both opacity and scale, so the arrow and its caption grow from
    // nothing about their common centre.
    const double arrow = qBound(0.0, shown(QStringLiteral("arrowVisible")), 1.0);
    if (arrow > 0.01) {
        const QPointF centre(screen.right() + 18 + arrowWidth / 2, screen.center().y());
        painter.save();
        painter.setOpacity(arrow);
        painter.translate(centre);
        painter.scale(arrow, arrow);
        painter.translate(-centre);
        MockPaint::symbol(painter, QStringLiteral("arrow.right"),
                          QRectF(centre.x() - 10, centre.y() - 16, 20, 18), 15, green);
        MockPaint::text(painter, QRectF(centre.x() - 20, centre.y() + 3, 40, 14), QStringLiteral("auto"),
                        TutorialColors::font(9), TutorialColors::secondary(), Qt::AlignCenter);
        painter.restore();
    }
}
