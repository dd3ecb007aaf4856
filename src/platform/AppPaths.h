#pragma once

#include <QString>

// Where Brimvale keeps things on disk. Every folder is created on first use.
class AppPaths final {
public:
    AppPaths() = delete;

    // ~/.local/share/BrimvaleApp
    static QString applicationSupport();
    // The same folder's path, leaving it as it is: for a look before this process is the user's Brimvale.
    static QString applicationSupportPath();
    // A private per-user folder (0700): $XDG_RUNTIME_DIR/brimvale, else <temp>/brimvale-<uid>; when that
    // name is taken by something not ours, a fresh <temp>/brimvale-<uid>-XXXXXX. Empty if none can be made.
    static QString privateTemp();
    static QString desktop();
    // Where new screenshots land when the user chose no folder: the folder of the desktop's own
    // screenshot tool where it is known (GNOME: Pictures/Screenshots; KDE's Spectacle: its setting, else
    // Pictures), else an existing Pictures/Screenshots, else the Desktop.
    static QString screenshots();
    // ~/.local/share/BrimvaleApp/Pasted (0700): the files a paste of text or an image makes.
    static QString pastedFiles();
    // ~/.config/BrimvaleApp/defaults.json (the folder is created, the file is not).
    static QString defaultsFile();
    // The program's own helper programs (bin/../libexec/brimvale); may not exist.
    static QString libexecDir();

    // Creates a new file in privateTemp() exclusively (never an existing one, never through a link), 0600.
    // `nameTemplate` (a plain name) holds "XXXXXX" where the unique part goes. Empty on failure.
    static QString createPrivateTempFile(const QString& nameTemplate);
    // Creates a new private folder in privateTemp(). Empty on failure.
    static QString createPrivateTempDir(const QString& nameTemplate);

private:
    static bool ensureDir(const QString& path, bool privateMode);
};
