#pragma once

#include "platform/DesktopEntries.h"

#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

// Handing files to the desktop: opening them in their default application or a chosen one, showing
// them in the file manager, and putting them on the clipboard. Main thread; nothing here waits for
// the desktop to answer. What could not be opened or shown is named, with the reason, in an alert
// (UserPrompts) on a later turn.
class Workspace final {
public:
    Workspace() = delete;

    // The desktop's default application for the file. False when nothing could open it.
    static bool openURL(const QUrl& url);
    // Starts `app` on the file (DesktopEntries::launch). False when it could not be started.
    static bool openURLWithApplication(const QUrl& url, const DesktopEntries::Application& app);
    // The file manager's ShowItems on the session bus; when no file manager answers, the folder that
    // holds the file is opened in its default application instead.
    static void activateFileViewerSelecting(const QUrl& url);

    static QString openFailureTitle(const QString& name);
    static QString revealFailureTitle(const QString& name);
    // Files as file managers take them: "text/uri-list" and "x-special/gnome-copied-files", the latter
    // marked "cut" when the files are to move.
    static QMimeData* fileMimeData(const QList<QUrl>& urls, bool cut);
    // The files, to be pasted as copies.
    static void copyFilesToClipboard(const QList<QUrl>& urls);
    static void copyTextToClipboard(const QString& text);
};
