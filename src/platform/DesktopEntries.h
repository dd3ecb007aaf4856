#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The desktop's applications for files, through GIO: the desktop entries under the XDG data folders with
// their localized names, the user's, the desktop's and the system's mimeapps.list choices, and the
// launching itself (Exec field codes quoted as the desktop-entry rules ask, Terminal=, D-Bus activation,
// startup notification). GIO watches the folders, so what is installed or chosen while Brimvale runs is
// seen. No display needed; main thread.
class DesktopEntries final {
public:
    DesktopEntries() = delete;

    struct Application {
        QString id;   // "org.gnome.TextEditor.desktop"
        QString name; // its Name in the user's language
        QString icon; // an icon theme name or a file
    };

    // The applications that open files of `mimeType` (or one of its parent types): the default first,
    // then the others as the desktop orders them. Removed associations, hidden entries and entries
    // whose program is missing are left out.
    static QList<Application> applicationsForMimeType(const QString& mimeType);
    // The same for the type of the file at `url`.
    static QList<Application> applicationsForFile(const QUrl& url);
    // The desktop's default application for the file's type (a folder's is the file manager).
    static std::optional<Application> defaultApplicationForFile(const QUrl& url);

    // Starts `app` on the files; never through a shell of ours. The reason, in the user's words, when
    // it could not be started.
    static std::optional<QString> launch(const Application& app, const QList<QUrl>& urls);
};
