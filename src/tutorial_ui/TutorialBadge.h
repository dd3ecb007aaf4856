#pragma once

#include "tutorial_ui/MockView.h"

// An explanatory badge: a symbol and at most two lines of text on a tint of its accent.
class TutorialBadge final : public MockView {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    TutorialBadge(QString text, QString icon, QColor accent, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QRectF textBox(qreal width) const;

    QString m_text;
    mutable QSize m_sizeHint;
    QStringList m_lines;
    qreal m_linesWidth = -1;
    QString m_icon;
    QColor m_accent;
};
