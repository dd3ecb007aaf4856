/*
 * Shows the ZIP options form in one shared panel: show() closes the panel it still holds, builds a
 * new one around a fresh ZipOptionsView, presents it and stores it in a QPointer, through which
 * view() finds the form or returns null once the panel is destroyed.
 */
#include "tools_ui/archive/ZipOptionsWindowController.h"

#include "platform_ui/WheelNeedsFocus.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "tools_ui/ToolWindowStyle.h"

#include <QVBoxLayout>

ZipOptionsWindowController& ZipOptionsWindowController::shared() {
    static ZipOptionsWindowController controller;
    return controller;
}

ZipOptionsView* ZipOptionsWindowController::view() const {
    return m_panel ? m_panel->findChild<ZipOptionsView*>() : nullptr;
}

void ZipOptionsWindowController::show(const QList<ShelfFile>& files, const QString& named,
                                      ShelfProgressState* progressState,
                                      const std::optional<ArchivePreset>& initialPreset,
                                      ZipOptionsView::CompletionHandler onComplete) {
    WidgetUserPrompts::install();
    WheelNeedsFocus::install();
    if (m_panel) {
        m_panel->close();
        // Deletion waits for the event loop, so a handler of the old form that led to this call
        // can still return.
        m_panel->deleteLater();
    }
    QWidget* panel =
        ToolWindowStyle::newPanel(QStringLiteral("exportOptionsPanel"), QStringLiteral("Export Options"));
    // The form's close callback may outlive the panel, so it tests this weak pointer before
    // closing.
    QPointer<QWidget> weak(panel);
    ZipOptionsView::Inputs inputs{files, named, progressState, std::move(onComplete), initialPreset, [weak] {
                                      if (weak)
                                          weak->close();
                                  }};
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new ZipOptionsView(std::move(inputs), panel));
    panel->adjustSize();
    ToolWindowStyle::present(panel);
    m_panel = panel;
}
