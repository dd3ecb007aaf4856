#pragma once

#include <QWidget>

class MiddleElidedLabel;
class QCheckBox;
class QComboBox;
class QPushButton;
class ShelfManager;
class ShelfPicker;
class ToolSectionReveal;

// The Features tab: the four tool switches, the flatten tool's starting choices, what a conversion
// does to shelves, and the shelf that files sent from the file manager land on.
class FeaturesPane final : public QWidget {
    Q_OBJECT
public:
    explicit FeaturesPane(ShelfManager& manager, QWidget* parent = nullptr);

private:
    void chooseDestination();
    void refresh();

    QCheckBox* m_zip;
    QCheckBox* m_rename;
    QCheckBox* m_flatten;
    QWidget* m_flattenOptions;
    ToolSectionReveal* m_flattenReveal;
    MiddleElidedLabel* m_destination;
    QPushButton* m_clearDestination;
    QComboBox* m_duplicates;
    QComboBox* m_operation;
    QCheckBox* m_convert;
    QWidget* m_convertOptions;
    ToolSectionReveal* m_convertReveal;
    QCheckBox* m_createShelf;
    QCheckBox* m_clearShelf;
    ShelfPicker* m_defaultShelf;
};
