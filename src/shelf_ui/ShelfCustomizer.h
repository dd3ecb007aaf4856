#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class ShelfWindowView;

// The panel under the header that sets the shelf's colour (ten presets, up to five recent colours, a
// free picker) and its icon. Choices apply at once; the window commits the colour to the recent ones
// when the panel closes.
class ShelfCustomizer final : public QWidget {
    Q_OBJECT
public:
    explicit ShelfCustomizer(ShelfWindowView* view);

    // The platform's standard palette, in the order the panel shows it.
    static const QList<QColor>& colorOptions();
    static const QStringList& iconOptions();
    // What a screen reader calls each colour and icon, in the same order.
    static const QStringList& colorNames();
    static const QStringList& iconNames();

    void refresh();

private:
    void applyShelfColor(const QColor& color);
    void applyShelfIcon(const QString& name);
    void pickColor();

    ShelfWindowView* m_view;
    QToolButton* m_picker;
    QList<QToolButton*> m_presetSwatches;
    QWidget* m_recentRow;
    QHBoxLayout* m_recentSwatches;
    QList<QList<double>> m_shownRecentColors;
    QList<QToolButton*> m_iconCells;
};
