#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The one owner of the tutorial panel. Each showing builds a new panel and remembers one dismissal
// action, which runs exactly once when that panel goes away.
class TutorialWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int panelWidth = 700;
    static constexpr int panelHeight = 740;

    static TutorialWindowController& shared();

    // Does nothing while the panel is visible (the earlier action stays). Otherwise stores `onDismiss`
    // and shows a new panel, centred.
    void show(std::function<void()> onDismiss);
    // Closes the panel from inside it; the dismissal action runs once.
    void dismiss();

    // The panel on screen, or null.
    QWidget* panel() const { return m_panel; }
    bool isPresented() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void panelWillClose();
    void runDismissal();

    QPointer<QWidget> m_panel;
    std::function<void()> m_onDismiss;
};
