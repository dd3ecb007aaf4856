#pragma once

#include <QString>

class QUrl;

// A path handed to Brimvale from outside (brimvale-send, the bus, a drop, a paste, the stored shelf list),
// checked and put in the form that is stored. Shared by the program and its sender, so both take exactly
// the same paths.
namespace IncomingPath {

enum class Refusal {
    None,
    NotLocalFile,
    NotAbsolute,
    ControlCharacter,
    NotUtf8,
    NotFound,
    DeviceOrPipe,
    SystemArea,
};

struct Checked {
    QString path; // what to store; empty when refused
    Refusal refusal = Refusal::None;
};

// Resolves ".." and links in the folders above the last component on disk, not as text, so the stored
// path names the very file that was checked; the last component stays as given (a link the user chose
// stays a link). Takes regular files, folders and links to them, and nothing whose real location is
// under /proc, /sys or /dev or on a file system the kernel makes up (proc, sysfs… wherever mounted).
// Drops, pastes, the bus and brimvale-send all pass here.
Checked check(const QString& absolutePath);

// A file URL as a shelf stores it, checked without looking at the file: of this computer (no host, or
// "localhost"), an absolute path that decodes as UTF-8, free of control characters (a NUL included), "." and
// repeated "/" removed, ".." resolved on disk as check() does. Every way a file reaches a shelf passes
// here, so no stored path can be read as a tool's option.
Checked checkFileURL(const QUrl& url);

// Why a path was refused, in the user's words.
QString reason(Refusal refusal);

bool hasControlCharacter(const QString& text);

// Whether a file system of this type (statfs's f_type) is one the kernel makes up as it is read: /proc,
// /sys and their kind, wherever they are mounted. Their "files" are the program's environment, its
// memory, endless streams.
bool isKernelFileSystemType(long type);

} // namespace IncomingPath
