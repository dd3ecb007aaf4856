#pragma once

#include <QFont>
#include <QString>

class QWidget;

// How the rename and flatten panels are made and shown, and the type sizes of their forms.
class ToolPanel final {
public:
    ToolPanel() = delete;

    // A new tool panel: floating above the shelves, with a title bar and a close button, in the look
    // of the current theme.
    static QWidget* make(const QString& objectName, const QString& title);
    // Centres `panel` on the primary screen and brings it to the front with the keyboard focus.
    static void present(QWidget* panel);

    // `base` at `points`, with `weight`.
    static QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(const QFont& base, qreal points);
};
