#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the program's own stored files, and keeping a copy of one that could not be read. Whatever
// lies at a stored file's place (a FIFO, a device, a kernel file, a link to one, a huge file) neither
// blocks nor exhausts memory: only a regular file outside /proc, /sys and /dev is read, only up to
// maximumBytes and within a time limit.
class StoredFile final {
public:
    StoredFile() = delete;

    // Far above any real list, far below what would exhaust memory.
    static constexpr qint64 maximumBytes = qint64(256) * 1024 * 1024;

    enum class State { Missing, Read, Unreadable };
    struct Contents {
        State state = State::Missing;
        QByteArray bytes; // only for State::Read
    };

    // Missing only when nothing at all is at `path` (a dangling link is unreadable).
    static Contents read(const QString& path);

    // The content of the regular file at `path` itself (a link there is not followed) of at most
    // `maximum` bytes; nothing for anything else.
    static std::optional<QByteArray> readRegularEntry(const QString& path, qint64 maximum);

    // Keeps what is at `path` as "<path>.<tag>-<time stamp>" beside it: the content of the regular file
    // it is or links to, read as read() reads it; a regular file too large for that under a second name;
    // else the entry itself (a link as a link), nothing ever read through it. When a copy with the same
    // content was kept before, that one is returned and nothing is made. Empty when no copy could be kept.
    static QString keepCopy(const QString& path, const QString& tag);
    // The same for `bytes`, kept as "<path>.<tag>-<time stamp>" (`path` itself need not exist).
    static QString keepBytes(const QString& path, const QString& tag, const QByteArray& bytes);

    // Removes the files that atomic saves into `folder` left behind when they were killed, once they
    // are old enough (by the shared scheduler's clock) that no running save can still own them.
    static void removeStaleWriteLeftovers(const QString& folder);
    static constexpr int leftoverAgeSeconds = 10 * 60;
};
