#include "shelf_ui/TuckHandleStrip.h"

#include "platform/LabelText.h"
#include "platform/SystemColors.h"
#include "settings/AppSettings.h"
#include "settings/AppTheme.h"
#include "shelf_ui/ShelfFonts.h"
#include "shelf_ui/ShelfWindowChrome.h"
#include "shelf_ui/ShelfWindowView.h"
#include "shelf_ui/TuckHandleProgressMini.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor retroFill = QColor::fromRgbF(0.851f, 0.839f, 0.8f);

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
} // namespace

TuckHandleStrip::TuckHandleStrip(ShelfWindowView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view) {
    setObjectName(QStringLiteral("tuckHandleStrip"));
    m_progress = new TuckHandleProgressMini(view->shelfProgress(), Qt::gray, QStringLiteral("tray"), this);
    m_progress->setObjectName(QStringLiteral("tuckHandleProgress"));
    refresh();
}

qreal TuckHandleStrip::labelRowLength(qreal h) {
    return std::max<qreal>(0, std::min<qreal>(h - 24, 220));
}

void TuckHandleStrip::refresh() {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_view->shelfID()).read();
    if (shelf) {
        m_progress->setColor(shelf->colorData.color());
        m_progress->setIcon(shelf->icon);
    }
    placeBadge();
    // Painted again only when what it draws of the shelf and the theme changed; the palette repaints by
    // itself.
    Look look;
    if (shelf)
        look = {LabelText::shown(shelf->name), shelf->files.size(), shelf->colorData.color(),
                shelf->tuckedEdge};
    look.theme = AppSettings::shared().theme();
    if (look != std::exchange(m_look, look))
        update();
}

void TuckHandleStrip::placeBadge() {
    // The row's top end holds the badge, whichever edge the shelf is tucked to.
    const qreal length = labelRowLength(height());
    const int size = TuckHandleProgressMini::badgeSize;
    m_progress->setGeometry(12 - size / 2, int(height() / 2.0 - length / 2), size, size);
    m_progress->setVisible(length >= size);
}

void TuckHandleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBadge();
}

void TuckHandleStrip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    QGuiApplication::setOverrideCursor(Qt::OpenHandCursor);
}

void TuckHandleStrip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    QGuiApplication::restoreOverrideCursor();
}

void TuckHandleStrip::paintEvent(QPaintEvent*) {
    const std::optional<Shelf> shelf = ShelfWindowView::ShelfBinding(m_view->shelfID()).read();
    if (!shelf || !shelf->tuckedEdge)
        return;
    const AppTheme theme = AppSettings::shared().theme();
    const bool retro = theme == AppTheme::retro;
    const QColor shelfColor = shelf->colorData.color();
    const qreal h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Within the window's outline: its corners on the side away from the screen edge are round.
    if (const auto* chrome = qobject_cast<const ShelfWindowChrome*>(parentWidget()))
        painter.setClipPath(chrome->windowShape().translated(-QPointF(pos())));
    painter.fillRect(rect(), retro ? retroFill : withOpacity(shelfColor, 0.88));

    // The label row runs along the strip: down on a left-edge strip, up on a right-edge one, with the
    // badges at the top end in both cases.
    const qreal length = labelRowLength(h);
    if (length <= 0)
        return;
    const bool left = *shelf->tuckedEdge == TuckEdge::left;
    painter.translate(12, h / 2);
    painter.rotate(left ? 90 : -90);
    // In the rotated frame the row lies along x from -length/2 to length/2; "top end" is where the
    // strip's top lies: negative x on the left edge's row, positive on the right edge's.
    const QRectF row(-length / 2, -12, length, 24);
    qreal badgeEnd = TuckHandleProgressMini::badgeSize + 4;
    const qsizetype count = shelf->files.size();
    if (count > 0) {
        // Sized in pixels like the header and the rows.
        const QFont font = ShelfFonts::monospacedFont(theme, 8, QFont::DemiBold);
        painter.setFont(font);
        const QString text = QString::number(count);
        const QSizeF textSize(QFontMetricsF(font).horizontalAdvance(text) + 6,
                              QFontMetricsF(font).height() + 2);
        const qreal x = left ? row.left() + badgeEnd : row.right() - badgeEnd - textSize.width();
        const QRectF badge(QPointF(x, -textSize.height() / 2), textSize);
        QPainterPath plate;
        plate.addRoundedRect(badge, retro ? 0 : 6, retro ? 0 : 6);
        painter.fillPath(plate, retro ? withOpacity(shelfColor, 0.6) : QColor(255, 255, 255, 64));
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        badgeEnd += textSize.width() + 4;
    }
    const QFont nameFont = ShelfFonts::font(theme, 9, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(retro ? QColor(Qt::black)
                         : SystemColors::label(palette().color(QPalette::WindowText).lightnessF() > 0.5));
    const qreal nameLength = std::max<qreal>(0, length - badgeEnd);
    const QRectF nameRect = left ? QRectF(row.right() - nameLength, row.top(), nameLength, row.height())
                                 : QRectF(row.left(), row.top(), nameLength, row.height());
    const QString name =
        QFontMetricsF(nameFont).elidedText(LabelText::shown(shelf->name), Qt::ElideRight, nameRect.width());
    painter.drawText(nameRect, Qt::AlignVCenter | (left ? Qt::AlignRight : Qt::AlignLeft), name);
}
