/*
 * Puts up a single always-on-top tutorial window and runs the caller's action when it goes away.
 * Closing by the title bar, by Escape or from inside the view sends the panel a close event, which
 * the event filter turns into the dismissal. The panel pointer and the stored action are the
 * shared state, and both are cleared before the action is called.
 */
#include "tutorial_ui/TutorialWindowController.h"

#include "platform_ui/Accessibility.h"
#include "tutorial_ui/TutorialView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {
void centre(QWidget* panel) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places a window by its outer frame, so the centring is worked out on frameGeometry(),
    // title bar included.
    QRect frame = panel->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    panel->move(frame.topLeft());
}
} // namespace

TutorialWindowController& TutorialWindowController::shared() {
    static TutorialWindowController controller;
    return controller;
}

bool TutorialWindowController::isPresented() const {
    return m_panel && m_panel->isVisible();
}

void TutorialWindowController::show(std::function<void()> onDismiss) {
    if (isPresented())
        return;
    m_onDismiss = std::move(onDismiss);

    if (m_panel) {
        // A panel hidden without closing is released as it is.
        m_panel->removeEventFilter(this);
        m_panel->deleteLater();
    }

    auto* panel = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                           Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("Tutorial"));
    panel->setWindowTitle(tr("Tutorial"));
    Accessibility::setRole(panel, QAccessible::Window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFixedSize(panelWidth, panelHeight);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new TutorialView([] { TutorialWindowController::shared().dismiss(); }, panel);
    layout->addWidget(content);
    // Escape closes it like its close button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
    // hide() would not do here: it sends no close event, so the filter would miss it and the
    // dismissal action would stay waiting.
    connect(escape, &QShortcut::activated, panel, &QWidget::close);

    panel->installEventFilter(this);
    m_panel = panel;
    centre(panel);
    panel->show();
    // The window frame is known once the panel is shown.
    centre(panel);
    panel->raise();
    panel->activateWindow();
}

void TutorialWindowController::dismiss() {
    if (m_panel)
        m_panel->close();
    m_panel = nullptr;
    runDismissal();
}

bool TutorialWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base class returns false, so the panel goes on to close and
    // WA_DeleteOnClose deletes it.
    if (event->type() == QEvent::Close && watched == m_panel)
        panelWillClose();
    return QObject::eventFilter(watched, event);
}

void TutorialWindowController::panelWillClose() {
    // The panel deletes itself once closed.
    m_panel->removeEventFilter(this);
    // Cleared before the action runs, so isPresented() is already false inside it.
    m_panel = nullptr;
    runDismissal();
}

void TutorialWindowController::runDismissal() {
    // Taken out first: the action may show the tutorial again.
    auto action = std::exchange(m_onDismiss, nullptr);
    if (action)
        action();
}
