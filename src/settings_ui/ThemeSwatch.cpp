/*
 * Draws one theme's tile with its name and behaves as a radio button for mouse, keyboard and
 * accessibility. Input only emits clicked(); the chosen state changes through setSelected(), which
 * also updates the accessible name and asks for a repaint. paintEvent() then reads that state
 * through the border, check mark and text colours. sizeHint() and paintEvent() share the same
 * margins and caption font, so they must be changed together.
 */
#include "settings_ui/ThemeSwatch.h"

#include "platform/SystemColors.h"
#include "platform_ui/Accessibility.h"
#include "platform_ui/SymbolImage.h"
#include "settings_ui/SettingsForm.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr int labelGap = 6;

// Ink on the window's ground at `strength` (0 the ground itself, 1 black or white), whatever the desktop
// palette says of its texts: the faint border and the names must still stand out from a dark ground.
QColor inkOn(const QColor& ground, double strength) {
    // The ink is the extreme farther from the ground. A dark grey of 0.2 at strength 0.5 becomes
    // 0.2 + 0.8 * 0.5 = 0.6, while white at the same strength becomes 0.5.
    const double ink = ground.lightnessF() < 0.5 ? 1.0 : 0.0;
    const auto channel = [&](double c) { return float(c + (ink - c) * strength); };
    return QColor::fromRgbF(channel(ground.redF()), channel(ground.greenF()), channel(ground.blueF()));
}
} // namespace

ThemeSwatch::ThemeSwatch(AppTheme theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme) {
    setObjectName(QStringLiteral("swatch-") + rawValue(theme));
    setToolTip(label(theme));
    Accessibility::setRole(this, QAccessible::RadioButton);
    // m_selected is already false; the call is for the accessible name and state, which would
    // otherwise be unset until the first selection.
    setSelected(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ThemeSwatch::label(AppTheme theme) {
    switch (theme) {
    case AppTheme::system:
        return QStringLiteral("System");
    case AppTheme::light:
        return QStringLiteral("Light");
    case AppTheme::dark:
        return QStringLiteral("Dark");
    case AppTheme::onyx:
        return QStringLiteral("Onyx");
    case AppTheme::retro:
        return QStringLiteral("Classic Mac");
    }
    return {};
}

QColor ThemeSwatch::selectionColor(AppTheme theme) {
    switch (theme) {
    case AppTheme::onyx:
        return QColor::fromRgbF(0.55f, 0.4f, 0.95f);
    case AppTheme::retro:
        return QColor::fromRgbF(0, 0, 0.6f);
    // The system, light and dark themes share the desktop's accent colour.
    default:
        return SystemColors::accent();
    }
}

QColor ThemeSwatch::borderColor() const {
    if (m_selected)
        return selectionColor(m_theme);
    // Faint, yet at 3:1 from the ground, so a tile the colour of the window keeps its edge.
    return inkOn(palette().color(QPalette::Window), 0.5);
}

void ThemeSwatch::setSelected(bool selected) {
    m_selected = selected;
    setAccessibleName(QStringLiteral("Theme: ") + label(m_theme) +
                      (selected ? QStringLiteral(", selected") : QString()));
    Accessibility::setChosen(this, selected);
    update();
}

QSize ThemeSwatch::sizeHint() const {
    // The extra 4 leaves 2 pixels on each side of the tile, the room the focus ring takes. In
    // height, the tile ends at 2 + 36 = 38 and the name starts 6 below, at 44.
    const QFontMetrics metrics(SettingsForm::caption2(font()));
    return {std::max(tileWidth + 4, metrics.horizontalAdvance(label(m_theme)) + 4),
            tileHeight + 4 + labelGap + metrics.height()};
}

void ThemeSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The integer division keeps the left edge on a whole pixel: a width of 49 gives 2, not 2.5.
    const QRectF tile((width() - tileWidth) / 2, 2, tileWidth, tileHeight);
    const qreal radius = cornerRadius(m_theme);
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    painter.fillPath(shape, AppThemes::swatchColor(m_theme));
    // Stroked inside the tile, on whole pixels: a line smeared over two pixels would halve its contrast.
    const qreal inset = borderWidth() / 2;
    QPainterPath edge;
    // The radius shrinks with the inset so the stroke's outer side follows the tile's corner: 8
    // with a 2 pixel border gives 7. The clamp keeps the retro tile's radius of 0 from going
    // negative.
    edge.addRoundedRect(tile.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                        std::max(0.0, radius - inset));
    // The miter join keeps the corners of the square retro tile sharp.
    QPen pen(borderColor(), borderWidth(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(edge, pen);

    const QColor mark = selectionColor(m_theme);
    if (m_theme == AppTheme::onyx) {
        QColor dot = mark;
        dot.setAlphaF(0.6f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(tile.center(), 4, 4);
    } else if (m_theme == AppTheme::retro) {
        painter.setPen(mark);
        painter.setFont(AppThemes::font(AppTheme::retro, 12));
        painter.drawText(tile, Qt::AlignCenter, QStringLiteral("⌘"));
    }
    if (m_selected) {
        // Near the top right corner: the centre (22, 18) of the 44 by 36 tile moves to (36, 6), so
        // the 10 pixel mark spans 31 to 41 across and 1 to 11 down.
        const QPointF at = tile.center() + QPointF(14, -12);
        const QPixmap check = SymbolImage::pixmap(QStringLiteral("checkmark"), QSize(10, 10),
                                                  checkmarkColor(), devicePixelRatioF());
        painter.drawPixmap(QPointF(at.x() - 5, at.y() - 5), check);
    }
    if (hasFocus()) {
        QPen focus(SystemColors::accent(), 1, Qt::DotLine);
        painter.setPen(focus);
        // The onyx dot leaves its brush set; without this reset the focus ring would be filled and
        // cover the tile.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }

    // Set again because the retro glyph has changed the painter's font.
    painter.setFont(SettingsForm::caption2(font()));
    painter.setPen(inkOn(palette().color(QPalette::Window), m_selected ? 0.9 : 0.62));
    const QRectF text(0, tile.bottom() + labelGap, width(), height() - tile.bottom() - labelGap);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, label(m_theme));
}

void ThemeSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the pressed widget even if the pointer has left it, so the position
    // test lets a user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ThemeSwatch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widget.
    QWidget::keyPressEvent(event);
}
