#pragma once

#include <QObject>

class QWidget;

// TaskbarPolicy's applier on X11: keeps every window of the program in the task bar or out of it,
// windows made later included: each top-level window gets the skip-taskbar hint while the program stays
// out, and loses it when the program shows in the task bar. Popups, tooltips and the tray icon are not
// task-bar windows and are left alone. Main thread.
class TaskbarPolicyX11 final : public QObject {
    Q_OBJECT
public:
    explicit TaskbarPolicyX11(QObject* parent = nullptr);
    ~TaskbarPolicyX11() override;

    bool showsInTaskbar() const { return m_showInTaskbar; }
    // Applies to every top-level window now, and to each one from its next showing on.
    void setShowInTaskbar(bool show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isTaskbarWindow(const QWidget* widget);
    void apply(QWidget* window) const;

    bool m_showInTaskbar = false;
};
