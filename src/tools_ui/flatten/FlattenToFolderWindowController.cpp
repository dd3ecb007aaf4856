/*
 * Replaces the panel on each show: the old one is closed and scheduled for deletion, then a new
 * one is built around a new form. The tracked pointer turns null once its panel is destroyed, and
 * view() looks the form up inside that panel, so callers must accept null from it.
 */
#include "tools_ui/flatten/FlattenToFolderWindowController.h"

#include "platform_ui/WheelNeedsFocus.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "tools_ui/ToolWindowStyle.h"

#include <QVBoxLayout>

FlattenToFolderWindowController& FlattenToFolderWindowController::shared() {
    static FlattenToFolderWindowController controller;
    return controller;
}

FlattenToFolderView* FlattenToFolderWindowController::view() const {
    return m_panel ? m_panel->findChild<FlattenToFolderView*>() : nullptr;
}

void FlattenToFolderWindowController::show(const QList<ShelfFile>& files, const QString& shelfName,
                                           const std::optional<FlattenPreset>& initialPreset,
                                           FlattenToFolderView::CompletionHandler onComplete) {
    WidgetUserPrompts::install();
    WheelNeedsFocus::install();
    if (m_panel) {
        m_panel->close();
        // Deferred deletion lets a handler of the old panel that led to this call return before
        // its widgets go.
        m_panel->deleteLater();
    }
    QWidget* panel =
        ToolWindowStyle::newPanel(QStringLiteral("flattenPanel"), QStringLiteral("Flatten to Folder"));
    // The form holds this callback, so it captures a guarded pointer: once the panel is destroyed,
    // the call does nothing instead of using a dangling pointer.
    QPointer<QWidget> weak(panel);
    FlattenToFolderView::Inputs inputs{files, shelfName, std::move(onComplete), initialPreset, [weak] {
                                           if (weak)
                                               weak->close();
                                       }};
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel follows the form's height, so the status line of a run is never cut off.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new FlattenToFolderView(std::move(inputs), panel));
    panel->adjustSize();
    ToolWindowStyle::present(panel);
    m_panel = panel;
}
