#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// A reference to a file that survives a rename within its folder: a versioned blob holding the path,
// the file's device and inode, and its birth time where the file system keeps one. Resolving costs about
// one stat.
class Bookmark final {
public:
    Bookmark() = delete;

    // No value when nothing exists at `path`.
    static std::optional<QByteArray> create(const QString& path);

    struct Resolution {
        QString path;
        bool stale = false; // found under another name than the one stored
    };
    // The path while it still names the same file; else the same inode in the old parent folder;
    // else no value (the caller falls back to its stored URL).
    static std::optional<Resolution> resolve(const QByteArray& data);

    // The inode number the bookmark names, read from the data alone; no value for data that is no
    // bookmark. A bookmark can only resolve to a file of this inode.
    static std::optional<quint64> storedInode(const QByteArray& data);

    // Resolves many bookmarks in a row, reading each folder at most once: when thousands of files moved
    // out of one folder, one scan of it serves them all. One thread at a time; folders are read as they
    // were at their first scan.
    class Resolver final {
    public:
        std::optional<Resolution> resolve(const QByteArray& data);

    private:
        QHash<QString, QMultiHash<quint64, QByteArray>> m_folders; // folder → inode → entry names
    };

    // Called with the folder each time one is scanned for a moved file, on the scanning thread; for
    // tests that count the scans. Empty to stop.
    static void setFolderScanObserver(std::function<void(const QString& folder)> observer);
};
