#pragma once

#include "tutorial_ui/MockView.h"

// The strip of a shelf tucked into a screen edge: colour, icon, count and name running along it.
class TuckStrip final : public MockView {
    Q_OBJECT
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(bool trailing READ trailing)
public:
    TuckStrip(QString name, QString icon, QColor color, int count, bool trailing, qreal width,
              QWidget* parent = nullptr);

    int count() const { return m_count; }
    bool trailing() const { return m_trailing; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QString m_name;
    QString m_icon;
    QColor m_color;
    int m_count;
    bool m_trailing;
    qreal m_width;
};
