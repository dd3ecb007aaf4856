#include "shelf_ui/QuickLook.h"

#include "shelf_ui/PreviewPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {
QPointer<PreviewPanel>& sharedPanel() {
    static QPointer<PreviewPanel> panel;
    return panel;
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

void QuickLook::toggleQuickLook(const QList<QUrl>& urls, int startIndex) {
    if (urls.isEmpty())
        return;
    QPointer<PreviewPanel>& panel = sharedPanel();
    if (panel && panel->isVisible()) {
        panel->hide();
        return;
    }
    if (!panel) {
        panel = new PreviewPanel;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, panel.data(), &QObject::deleteLater);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            panel->move(screen->availableGeometry().center() - panel->rect().center());
    }
    dataSource() = urls;
    panel->setItems(urls, std::clamp(startIndex, 0, int(urls.size()) - 1));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void QuickLook::quickLookFile(const ShelfFile& file) {
    toggleQuickLook({file.resolvedURL()}, 0);
}
