/*
 * Runs the conversion panel from the scan for media to the options sheet. show() replaces any
 * earlier panel, presents a loading view and resolves the files on a detached thread; the answer
 * is queued back to the controller's thread, where scanEnded() either reports that no media were
 * found or swaps the loading view for the sheet. Panels are held through QPointer, since one may
 * be replaced or closed while its scan still runs. From then on fitPanel() follows each size
 * change of the sheet.
 */
#include "tools_ui/convert/ConversionOptionsWindowController.h"

#include "platform/DetachedWork.h"
#include "platform/UserPrompts.h"
#include "platform_ui/WheelNeedsFocus.h"
#include "platform_ui/WidgetUserPrompts.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/convert/ConversionLoadingView.h"

#include <QPointer>
#include <QVBoxLayout>

ConversionOptionsWindowController& ConversionOptionsWindowController::shared() {
    static ConversionOptionsWindowController controller;
    return controller;
}

ConversionOptionsView* ConversionOptionsWindowController::view() const {
    // Null while the files are still being scanned too, as the panel then holds only the loading
    // view.
    return m_panel ? m_panel->findChild<ConversionOptionsView*>() : nullptr;
}

int ConversionOptionsWindowController::contentHeight(int measured) {
    return std::min(measured, maximumContentHeight);
}

QString ConversionOptionsWindowController::noMediaTitle() {
    return QStringLiteral("No Supported Media Files");
}

QString ConversionOptionsWindowController::noMediaText() {
    return QStringLiteral("None of the selected items contain supported audio, video, or image files.");
}

void ConversionOptionsWindowController::show(const QList<ShelfFile>& files, const QString& shelfName,
                                             ShelfProgressState* progressState,
                                             ConversionOptionsView::CompletionHandler onComplete,
                                             const std::optional<ConversionPreset>& initialPreset) {
    WidgetUserPrompts::install();
    WheelNeedsFocus::install();
    if (m_panel) {
        m_panel->close();
        m_panel->deleteLater();
    }
    QWidget* panel =
        ToolWindowStyle::newPanel(QStringLiteral("convertFilesPanel"), QStringLiteral("Convert Files"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 10, 0, 10);
    // During loading the layout itself sizes the panel to its content; scanEnded() ends this.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new ConversionLoadingView(panel));
    ToolWindowStyle::present(panel);
    m_panel = panel;

    // On a thread nothing waits for: finding thousands of moved files and probing every medium hold up
    // neither the program nor quitting. A panel replaced before the scan ends takes the answer with it.
    auto scan = [this, files, weak = QPointer<QWidget>(panel), shelfName,
                 progress = QPointer<ShelfProgressState>(progressState), onComplete = std::move(onComplete),
                 initialPreset] {
        QList<ResolvedMediaFile> found = ConversionExporter::resolveMediaFiles(files);
        // Widgets may be touched only on their own thread, so the worker sends its result through
        // the event loop and the weak pointer is examined there.
        QMetaObject::invokeMethod(
            this,
            [this, weak, found = std::move(found), shelfName, progress, onComplete, initialPreset] {
                if (!weak)
                    return;
                // Closed by the user while it scanned: the answer is no longer wanted, neither sheet
                // nor alert.
                if (!weak->isVisible()) {
                    weak->deleteLater();
                    return;
                }
                scanEnded(weak, found, shelfName, progress, onComplete, initialPreset);
            },
            Qt::QueuedConnection);
    };
    // If no thread could be started, the scan runs here and blocks until done. Its answer is
    // queued all the same, so scanEnded() still runs after show() has returned.
    if (!DetachedWork::start(scan))
        scan();
}

void ConversionOptionsWindowController::scanEnded(QWidget* panel, QList<ResolvedMediaFile> found,
                                                  const QString& shelfName, ShelfProgressState* progressState,
                                                  ConversionOptionsView::CompletionHandler onComplete,
                                                  const std::optional<ConversionPreset>& initialPreset) {
    // The loading panel closes before the message appears, and onComplete is not called on this
    // path.
    if (found.isEmpty()) {
        panel->close();
        UserPrompts::shared().showInformation(noMediaTitle(), noMediaText());
        return;
    }
    QPointer<QWidget> weak(panel);
    auto* view = new ConversionOptionsView(
        std::move(found), shelfName, progressState, std::move(onComplete), initialPreset,
        [weak] {
            if (weak)
                weak->close();
        },
        panel);
    // The cast relies on show() having given the panel a QVBoxLayout with the loading view as its
    // first item.
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    // takeAt() only detaches the item, so the widget and the item are deleted separately.
    if (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must stop forcing the panel to its full size hint, or it would override the
    // capped size that fitPanel() sets.
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    layout->addWidget(view);
    // The sheet already fitted itself in its constructor, before anything was connected to its
    // signal, so the first fit is made by hand.
    fitPanel(panel, view);
    connect(view, &ConversionOptionsView::contentSizeChanged, panel,
            [panel, view] { fitPanel(panel, view); });
    // The sheet is larger than the loading view, so the panel is centred anew.
    ToolWindowStyle::centerOnScreen(panel);
}

void ConversionOptionsWindowController::fitPanel(QWidget* panel, QWidget* view) {
    // The sheet is laid out 500 wide; the panel grows to it rather than clip it.
    panel->setFixedSize(std::max(contentWidth, view->width()), contentHeight(view->sizeHint().height()));
}
