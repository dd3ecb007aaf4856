#pragma once

#include <QByteArray>
#include <QString>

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
};
