#pragma once

#include <QWidget>

class MiddleElidedLabel;
class QCheckBox;
class QLabel;
class QPushButton;
class ShelfManager;
class ShelfPicker;
class ToolSectionReveal;

// The Automation tab: screenshot capture, the folder it watches and the shelf it fills.
class AutomationPane final : public QWidget {
    Q_OBJECT
public:
    explicit AutomationPane(ShelfManager& manager, QWidget* parent = nullptr);

    // The default folder followed by " (default)" for none, else the folder's path with the home folder as
    // "~".
    static QString folderText(const QString& path, const QString& home);

private:
    void chooseFolder();
    void refresh();

    QCheckBox* m_enabled;
    QLabel* m_cameraSymbol;
    QWidget* m_details;
    ToolSectionReveal* m_detailsReveal;
    MiddleElidedLabel* m_folder;
    QPushButton* m_reset;
    ShelfPicker* m_target;
    QWidget* m_tempShelf;
    ToolSectionReveal* m_tempShelfReveal;
    QCheckBox* m_useTempShelf;
};
