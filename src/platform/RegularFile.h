#pragma once

#include <QFile>
#include <QMimeType>
#include <QString>

#include <memory>

// Opening a file that reached us from outside (a file on a shelf, an entry of the shared thumbnail cache)
// for reading. Only a regular file outside the kernel's own file systems (/proc, /sys and the like) is
// opened, and the open never waits: a FIFO, a device or a kernel file in its place is refused at once
// instead of holding its reader for good.
namespace RegularFile {

// Null when `path` is no such file or cannot be read.
std::unique_ptr<QFile> open(const QString& path);

// A name that opens the very file `file` is, checked as it was (for libraries that take only a name).
QString nameOf(const QFile& file);

// The type of what is at `path`, as QMimeDatabase::mimeTypeForFile tells it, except that a file this
// does not open is typed by its name alone. Never waits on what it finds.
QMimeType mimeTypeOf(const QString& path);

} // namespace RegularFile
