/*
 * Declares a painted tile that keeps its label and accent from construction on, while its value
 * can be replaced at run time.
 */
#pragma once

#include "tutorial_ui/MockView.h"

// A setting's name in small capitals above its value.
class TutorialSettingChip final : public MockView {
    Q_OBJECT
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString value READ value)
public:
    TutorialSettingChip(QString label, QString value, QColor accent, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    // Repaints without a new layout: the size hint does not depend on the text.
    void setValue(const QString& value);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QString m_label;
    QString m_value;
    QColor m_accent;
};
