#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A numbered instruction: the number in a tinted disc beside its wrapping text.
class TutorialListRow final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int number READ number)
    Q_PROPERTY(QString text READ text)
public:
    TutorialListRow(int number, const QString& text, QColor accent, QWidget* parent = nullptr);

    int number() const { return m_number; }
    QString text() const;

private:
    int m_number;
    QLabel* m_text;
};
