/*
 * Answers questions about applications by forwarding them to a function table that LoadableModule
 * hands out for the desktop-entries module. For a file, the URL is first turned into a MIME type
 * here, and only the type goes to the module. Without a table the queries come back empty, and
 * launch gives the load error as its reason.
 */
#include "platform/DesktopEntries.h"

#include "platform/DesktopEntriesModule.h"
#include "platform/LoadableModule.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

const DesktopEntriesModule::Table* gio() {
    return static_cast<const DesktopEntriesModule::Table*>(
        LoadableModule::table(DesktopEntriesModule::name, DesktopEntriesModule::entry));
}

QString mimeTypeOf(const QUrl& url) {
    const QString path = url.toLocalFile();
    // QFileInfo follows links, so a link to a folder also counts as a folder and never reaches the
    // MIME database.
    if (QFileInfo(path).isDir())
        return QStringLiteral("inode/directory");
    return QMimeDatabase().mimeTypeForFile(path).name();
}

} // namespace

QList<DesktopEntries::Application> DesktopEntries::applicationsForMimeType(const QString& mimeType) {
    const DesktopEntriesModule::Table* module = gio();
    return module ? module->applicationsForMimeType(mimeType) : QList<Application>();
}

QList<DesktopEntries::Application> DesktopEntries::applicationsForFile(const QUrl& url) {
    return applicationsForMimeType(mimeTypeOf(url));
}

std::optional<DesktopEntries::Application> DesktopEntries::defaultApplicationForFile(const QUrl& url) {
    const DesktopEntriesModule::Table* module = gio();
    return module ? module->defaultApplicationForMimeType(mimeTypeOf(url)) : std::nullopt;
}

std::optional<QString> DesktopEntries::launch(const Application& app, const QList<QUrl>& urls) {
    if (const DesktopEntriesModule::Table* module = gio())
        return module->launch(app, urls);
    return QStringLiteral("\u201C") + app.name + QStringLiteral("\u201D could not be started: ") +
           LoadableModule::loadError(DesktopEntriesModule::name);
}
