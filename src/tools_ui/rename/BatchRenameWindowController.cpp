/*
 * Builds the panel around a new view, shows it and keeps a guarded pointer to it until it closes.
 * The view gets a callback that closes the panel. An event filter on the panel sees the close,
 * however it was started, and drops the pointer. Since show() closes an older panel first, that
 * close has gone through the filter before the pointer moves to the new panel.
 */
#include "tools_ui/rename/BatchRenameWindowController.h"

#include "platform_ui/WheelNeedsFocus.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "tools_ui/ToolWindowStyle.h"

#include <QEvent>
#include <QVBoxLayout>

BatchRenameWindowController& BatchRenameWindowController::shared() {
    static BatchRenameWindowController controller;
    return controller;
}

BatchRenameView* BatchRenameWindowController::view() const {
    return m_panel ? m_panel->findChild<BatchRenameView*>() : nullptr;
}

void BatchRenameWindowController::show(const QList<ShelfFile>& files,
                                       const std::optional<RenamePreset>& initialPreset,
                                       BatchRenameView::ApplyHandler onApply) {
    WidgetUserPrompts::install();
    WheelNeedsFocus::install();
    if (m_panel)
        m_panel->close();
    QWidget* panel =
        ToolWindowStyle::newPanel(QStringLiteral("batchRenamePanel"), QStringLiteral("Batch Rename"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> weak(panel);
    BatchRenameView::Inputs inputs{files, std::move(onApply), initialPreset, [weak] {
                                       if (weak)
                                           weak->close();
                                   }};
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new BatchRenameView(std::move(inputs), panel));
    panel->setFixedSize(BatchRenameView::viewWidth, BatchRenameView::viewHeight);
    panel->installEventFilter(this);
    m_panel = panel;
    ToolWindowStyle::present(panel);
}

bool BatchRenameWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on afterwards, so watching the close does not stop it.
    if (watched == m_panel && event->type() == QEvent::Close)
        panelWillClose();
    return QObject::eventFilter(watched, event);
}

void BatchRenameWindowController::panelWillClose() {
    // The panel outlives its close event until Qt deletes it, so the filter is taken off here.
    if (m_panel)
        m_panel->removeEventFilter(this);
    m_panel = nullptr;
}
