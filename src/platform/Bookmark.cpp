#include "platform/Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
constexpr quint32 kMagic = 0x42564d4b; // "BVMK"
// 2 added the birth time: file systems hand a freed inode number to the next new file at once, so a
// file deleted and created again at the same path would otherwise pass for the bookmarked one.
constexpr quint8 kVersion = 2;

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSec = 0; // 0 and 0: the file system keeps no birth time
    quint32 birthNsec = 0;

    bool sameFile(const Identity& other) const {
        if (device != other.device || inode != other.inode)
            return false;
        const bool known = birthSec != 0 || birthNsec != 0;
        const bool otherKnown = other.birthSec != 0 || other.birthNsec != 0;
        return !known || !otherKnown || (birthSec == other.birthSec && birthNsec == other.birthNsec);
    }
};

std::optional<Identity> identify(const QString& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME,
                &stx) != 0)
        return std::nullopt;
    Identity id;
    id.device = quint64(makedev(stx.stx_dev_major, stx.stx_dev_minor));
    id.inode = quint64(stx.stx_ino);
    if (stx.stx_mask & STATX_BTIME) {
        id.birthSec = qint64(stx.stx_btime.tv_sec);
        id.birthNsec = quint32(stx.stx_btime.tv_nsec);
    }
    return id;
}

// The entry of `folder` that is the file `wanted`, if any.
QString findInode(const QString& folder, const Identity& wanted) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    QString found;
    while (dirent* entry = ::readdir(dir)) {
        if (quint64(entry->d_ino) != wanted.inode)
            continue;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString candidate = folder + QLatin1Char('/') + QFile::decodeName(name);
        const auto id = identify(candidate);
        if (id && id->sameFile(wanted)) {
            found = candidate;
            break;
        }
    }
    ::closedir(dir);
    return found;
}
} // namespace

std::optional<QByteArray> Bookmark::create(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto id = identify(absolute);
    if (!id)
        return std::nullopt;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << id->device << id->inode << id->birthSec << id->birthNsec
        << QFile::encodeName(absolute);
    return data;
}

std::optional<Bookmark::Resolution> Bookmark::resolve(const QByteArray& data) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 version = 0;
    Identity stored;
    QByteArray encodedPath;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    in >> stored.device >> stored.inode >> stored.birthSec >> stored.birthNsec >> encodedPath;
    if (in.status() != QDataStream::Ok || !in.atEnd() || encodedPath.isEmpty())
        return std::nullopt;
    const QString path = QFile::decodeName(encodedPath);

    const auto current = identify(path);
    if (current && current->sameFile(stored))
        return Resolution{path, false};

    const QString renamed = findInode(QFileInfo(path).absolutePath(), stored);
    if (!renamed.isEmpty())
        return Resolution{renamed, true};
    return std::nullopt;
}
