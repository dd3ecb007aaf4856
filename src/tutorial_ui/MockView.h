#pragma once

#include "tutorial_ui/TutorialColors.h"

#include <QFont>
#include <QPointF>
#include <QWidget>

class QPainter;

// The base of the tutorial's miniature views: passive widgets drawn from their fields, which their
// demonstration sets again to animate them. A demonstration fades and scales a whole view here.
class MockView : public QWidget {
    Q_OBJECT
public:
    explicit MockView(QWidget* parent = nullptr);

    // Opacity and scale of the whole view, scaled about `anchor` (fractions of the view's size).
    void setPresence(double opacity, double scale = 1, QPointF anchor = {0.5, 0.5});
    double opacity() const { return m_opacity; }
    // Extra room around the content for the shadow; the content's centre is the view's centre.
    virtual int shadowMargin() const { return 0; }
    QRectF contentRect() const;

protected:
    virtual void paintContent(QPainter& painter, const QRectF& content) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_anchor{0.5, 0.5};
};

// Drawing pieces shared by the miniature views and the demonstrations.
namespace MockPaint {
// The symbol of that name, tinted, `pixels` high, centred in `box`.
void symbol(QPainter& painter, const QString& name, const QRectF& box, qreal pixels, const QColor& tint);
// A one-line text, elided at the box's right edge.
void text(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
qreal textWidth(const QString& text, const QFont& font);
qreal lineHeight(const QFont& font);
// A soft shadow under a rounded rectangle.
void shadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal blur,
            QPointF offset);
void roundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                 const QColor& stroke = Qt::transparent, qreal strokeWidth = 1);
void capsule(QPainter& painter, const QRectF& rect, const QColor& fill);
} // namespace MockPaint
