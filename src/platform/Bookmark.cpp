#include "platform/Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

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

    bool birthKnown() const { return birthSec != 0 || birthNsec != 0; }

    bool sameFile(const Identity& other) const {
        if (inode != other.inode)
            return false;
        const bool bothKnown = birthKnown() && other.birthKnown();
        const bool sameBirth = birthSec == other.birthSec && birthNsec == other.birthNsec;
        if (device == other.device)
            return !bothKnown || sameBirth;
        // btrfs, LVM, dm-crypt, NFS and FUSE may number their device anew at each mount: the same inode
        // born at the same moment is still the same file. Without a birth time an inode alone proves
        // nothing across devices.
        return bothKnown && sameBirth;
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

QMutex g_observerMutex;
std::function<void(const QString&)> g_scanObserver;

void noteFolderScan(const QString& folder) {
    const QMutexLocker lock(&g_observerMutex);
    if (g_scanObserver)
        g_scanObserver(folder);
}

// Every entry of `folder` by inode number.
QMultiHash<quint64, QByteArray> scanFolder(const QString& folder) {
    noteFolderScan(folder);
    QMultiHash<quint64, QByteArray> entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            entries.insert(quint64(entry->d_ino), name);
    }
    ::closedir(dir);
    return entries;
}

struct Stored {
    Identity identity;
    QString path;
};

std::optional<Stored> decode(const QByteArray& data) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 version = 0;
    Stored stored;
    QByteArray encodedPath;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    in >> stored.identity.device >> stored.identity.inode >> stored.identity.birthSec >>
        stored.identity.birthNsec >> encodedPath;
    if (in.status() != QDataStream::Ok || !in.atEnd() || encodedPath.isEmpty())
        return std::nullopt;
    stored.path = QFile::decodeName(encodedPath);
    return stored;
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
    return Resolver().resolve(data);
}

std::optional<Bookmark::Resolution> Bookmark::Resolver::resolve(const QByteArray& data) {
    const auto stored = decode(data);
    if (!stored)
        return std::nullopt;
    const auto current = identify(stored->path);
    if (current && current->sameFile(stored->identity))
        return Resolution{stored->path, false};

    const QString folder = QFileInfo(stored->path).absolutePath();
    auto it = m_folders.find(folder);
    if (it == m_folders.end())
        it = m_folders.insert(folder, scanFolder(folder));
    for (auto entry = it->constFind(stored->identity.inode);
         entry != it->cend() && entry.key() == stored->identity.inode; ++entry) {
        const QString candidate = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
                                  QFile::decodeName(entry.value());
        const auto id = identify(candidate);
        if (id && id->sameFile(stored->identity))
            return Resolution{candidate, true};
    }
    return std::nullopt;
}

std::optional<quint64> Bookmark::storedInode(const QByteArray& data) {
    // magic (4), version (1), device (8), inode (8), all big-endian as QDataStream writes them.
    constexpr qsizetype inodeAt = 4 + 1 + 8;
    if (data.size() < inodeAt + 8 || qFromBigEndian<quint32>(data.constData()) != kMagic ||
        quint8(data[4]) != kVersion)
        return std::nullopt;
    return qFromBigEndian<quint64>(data.constData() + inodeAt);
}

void Bookmark::setFolderScanObserver(std::function<void(const QString& folder)> observer) {
    const QMutexLocker lock(&g_observerMutex);
    g_scanObserver = std::move(observer);
}
