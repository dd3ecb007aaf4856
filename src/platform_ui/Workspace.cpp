#include "platform_ui/Workspace.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

void Workspace::openURL(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool Workspace::openURLWithApplication(const QUrl& url, const DesktopEntries::Application& app) {
    const std::optional<QStringList> command = DesktopEntries::commandLine(app, {url});
    if (!command)
        return false;
    QProcess process;
    process.setProgram(command->constFirst());
    process.setArguments(command->mid(1));
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

void Workspace::activateFileViewerSelecting(const QUrl& url) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                         w->deleteLater();
                     });
}

QMimeData* Workspace::fileMimeData(const QList<QUrl>& urls, bool cut) {
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QUrl& url : urls)
        gnome += '\n' + url.toEncoded();
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

void Workspace::copyFilesToClipboard(const QList<QUrl>& urls) {
    QGuiApplication::clipboard()->setMimeData(fileMimeData(urls, false));
}

void Workspace::copyTextToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}
