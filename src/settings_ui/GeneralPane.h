#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;

// The General tab: drag behaviour, closing empty shelves, the taskbar entry, starting at login and
// the tutorial.
class GeneralPane final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPane(std::function<void()> showTutorial, QWidget* parent = nullptr);

private:
    void refresh();

    QButtonGroup* m_dragMode;
    QCheckBox* m_closeWhenEmpty;
    QCheckBox* m_showInDock;
    QCheckBox* m_launchAtLogin;
};
