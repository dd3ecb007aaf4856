#pragma once

#include "platform/DesktopEntries.h"

#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

// Handing files to the desktop: opening them in their default application or a chosen one, showing
// them in the file manager, and putting them on the clipboard. Main thread; nothing here waits for
// the desktop to answer, and nothing reports a failure to the user.
class Workspace final {
public:
    Workspace() = delete;

    // The desktop's default application for the file.
    static void openURL(const QUrl& url);
    // Starts `app` on the file, with an argument list made by its Exec line; never through a shell.
    // False when the application could not be started.
    static bool openURLWithApplication(const QUrl& url, const DesktopEntries::Application& app);
    // The file manager's ShowItems on the session bus; when no file manager answers, the folder that
    // holds the file is opened instead.
    static void activateFileViewerSelecting(const QUrl& url);
    // Files as file managers take them: "text/uri-list" and "x-special/gnome-copied-files", the latter
    // marked "cut" when the files are to move.
    static QMimeData* fileMimeData(const QList<QUrl>& urls, bool cut);
    // The files, to be pasted as copies.
    static void copyFilesToClipboard(const QList<QUrl>& urls);
    static void copyTextToClipboard(const QString& text);
};
