/*
 * Keeps one preview panel for the whole program, together with the files it was last opened on and
 * the window it was opened from. All three live in function-local statics that toggleQuickLook()
 * fills. The panel is made on the first opening and afterwards only hidden and shown again.
 */
#include "shelf_ui/QuickLook.h"

#include "shelf_ui/PreviewPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
QPointer<PreviewPanel>& sharedPanel() {
    static QPointer<PreviewPanel> panel;
    return panel;
}

QPointer<QWidget>& origin() {
    static QPointer<QWidget> window;
    return window;
}

QList<QUrl>& dataSource() {
    static QList<QUrl> urls;
    return urls;
}
} // namespace

PreviewPanel* QuickLook::panel() {
    return sharedPanel();
}

const QList<QUrl>& QuickLook::activeQuickLookDataSource() {
    return dataSource();
}

void QuickLook::toggleQuickLook(const QList<QUrl>& urls, int startIndex, QWidget* from) {
    if (urls.isEmpty())
        return;
    QPointer<PreviewPanel>& panel = sharedPanel();
    if (panel && panel->isVisible()) {
        panel->hide();
        return;
    }
    // Also true again if the panel was destroyed, as the QPointer then reads null.
    if (!panel) {
        panel = new PreviewPanel;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, panel.data(), &QObject::deleteLater);
        // Reads origin() at closing time, so this one connection serves every later opening,
        // whichever window it came from.
        QObject::connect(panel.data(), &PreviewPanel::closed, panel.data(), [] {
            if (QWidget* window = origin(); window && window->isVisible())
                window->activateWindow();
        });
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            panel->move(screen->availableGeometry().center() - panel->rect().center());
    }
    dataSource() = urls;
    origin() = from ? from->window() : nullptr;
    // With 3 files a start index of 7 becomes 2; the empty list was turned away above, so the
    // upper bound is never -1.
    panel->setItems(urls, std::clamp(startIndex, 0, int(urls.size()) - 1));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void QuickLook::quickLookFile(const ShelfFile& file, QWidget* from) {
    toggleQuickLook({file.resolvedURL()}, 0, from);
}
