/*
 * Opens files through the desktop, shows them in the file manager and fills the clipboard. The two
 * open calls share one shape: an optional reason, empty on success, becomes the alert's text and,
 * inverted, the returned bool. Showing a file asks over D-Bus and falls back to opening the parent
 * folder, so its outcome comes after the call has returned. No state is kept between calls.
 */
#include "platform_ui/Workspace.h"

#include "platform/UserPrompts.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {
QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QString displayName(const QUrl& url) {
    const QString name = url.fileName();
    return name.isEmpty() ? url.toDisplayString(QUrl::PreferLocalFile) : name;
}

// On a later turn: the caller may be a menu that is still closing.
void alert(const QString& title, const QString& reason) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [title, reason] { UserPrompts::shared().showWarning(title, reason); });
}

// Opens the URL and gives the reason when that failed; an empty optional means it was handed over.
// Shows nothing itself, so callers word their own titles.
std::optional<QString> openingFailure(const QUrl& url) {
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
        return quoted(displayName(url)) + QStringLiteral(" could not be found.");
    const std::optional<DesktopEntries::Application> app = DesktopEntries::defaultApplicationForFile(url);
    if (!app) {
        // Desktops whose defaults GIO does not read still answer through their opener (xdg-open).
        if (QDesktopServices::openUrl(url))
            return std::nullopt;
        return QStringLiteral("No application is set to open ") + quoted(displayName(url)) + QLatin1Char('.');
    }
    return DesktopEntries::launch(*app, {url});
}
} // namespace

QString Workspace::openFailureTitle(const QString& name) {
    return QStringLiteral("Could not open ") + quoted(name);
}

QString Workspace::revealFailureTitle(const QString& name) {
    return QStringLiteral("Could not show ") + quoted(name) + QStringLiteral(" in the file manager");
}

bool Workspace::openURL(const QUrl& url) {
    const std::optional<QString> failure = openingFailure(url);
    if (failure)
        alert(openFailureTitle(displayName(url)), *failure);
    return !failure;
}

bool Workspace::openURLWithApplication(const QUrl& url, const DesktopEntries::Application& app) {
    std::optional<QString> failure;
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
        failure = quoted(displayName(url)) + QStringLiteral(" could not be found.");
    else
        failure = DesktopEntries::launch(app, {url});
    if (failure)
        alert(openFailureTitle(displayName(url)), *failure);
    return !failure;
}

void Workspace::activateFileViewerSelecting(const QUrl& url) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // May run after activateFileViewerSelecting has returned, hence the copied URL. It calls
    // openingFailure rather than openURL, so a failure gives one alert, titled with the file asked
    // for and not with its folder.
    const auto openFolder = [url] {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath());
        if (const std::optional<QString> failure = openingFailure(folder))
            UserPrompts::shared().showWarning(
                revealFailureTitle(displayName(url)),
                QStringLiteral("No file manager answered, and the folder could not be opened: ") + *failure);
    };
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, QCoreApplication::instance(), openFolder);
        return;
    }
    // ShowItems gets 3000 ms to answer; a timeout counts as an error, so the folder opens then.
    // The watcher has no parent and must delete itself once finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError())
                             openFolder();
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
