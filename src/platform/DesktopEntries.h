#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The freedesktop desktop-entry database: the applications installed under the XDG data folders
// ("applications/*.desktop") and the user's and system's mimeapps.list choices. Read afresh at every
// call, since programs are installed and chosen while Brimvale runs. No display needed.
class DesktopEntries final {
public:
    DesktopEntries() = delete;

    struct Application {
        QString id;   // "org.gnome.TextEditor.desktop"
        QString path; // the desktop file that defines it
        QString name; // its Name, as written
        QString exec; // its Exec line, desktop-file escapes already undone
        QString icon;
    };

    // The applications that open files of `mimeType` (or one of its parent types): the default first,
    // then the added associations, then the rest by name. Removed associations, hidden entries, entries
    // for a terminal and entries whose program is missing are left out.
    static QList<Application> applicationsForMimeType(const QString& mimeType);
    // The same for the type of the file at `url`.
    static QList<Application> applicationsForFile(const QUrl& url);

    // The program and its arguments for opening `urls` with `app`, by the Exec line's quoting rules and
    // its field codes (%f %F %u %U %i %c %k %%; deprecated codes dropped). Each file stays one
    // argument whatever its name holds; nothing goes through a shell. None when the line cannot be read
    // or names no program.
    static std::optional<QStringList> commandLine(const Application& app, const QList<QUrl>& urls);
    // Splits an Exec line into arguments at unquoted blanks (double quotes, with \" \` \$ \\ inside
    // them). None when a quote is left open.
    static std::optional<QStringList> splitExec(const QString& exec);
    // Reads one desktop file; none when it is no usable application.
    static std::optional<Application> readEntry(const QString& path, const QString& id);
};
