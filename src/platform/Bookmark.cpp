#include "platform/Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <dirent.h>
#include <sys/stat.h>

namespace {
constexpr quint32 kMagic = 0x42564d4b; // "BVMK"
constexpr quint8 kVersion = 1;

bool statPath(const QString& path, struct stat& st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The entry of `folder` with this device and inode, if any.
QString findInode(const QString& folder, quint64 device, quint64 inode)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    QString found;
    while (dirent* entry = ::readdir(dir)) {
        if (quint64(entry->d_ino) != inode)
            continue;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString candidate = folder + QLatin1Char('/') + QFile::decodeName(name);
        struct stat st {};
        if (statPath(candidate, st) && quint64(st.st_dev) == device && quint64(st.st_ino) == inode) {
            found = candidate;
            break;
        }
    }
    ::closedir(dir);
    return found;
}
} // namespace

std::optional<QByteArray> Bookmark::create(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat st {};
    if (!statPath(absolute, st))
        return std::nullopt;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << quint64(st.st_dev) << quint64(st.st_ino) << QFile::encodeName(absolute);
    return data;
}

std::optional<Bookmark::Resolution> Bookmark::resolve(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint8 version = 0;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray encodedPath;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    in >> device >> inode >> encodedPath;
    if (in.status() != QDataStream::Ok || !in.atEnd() || encodedPath.isEmpty())
        return std::nullopt;
    const QString path = QFile::decodeName(encodedPath);

    struct stat st {};
    if (statPath(path, st) && quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
        return Resolution{path, false};

    const QString renamed = findInode(QFileInfo(path).absolutePath(), device, inode);
    if (!renamed.isEmpty())
        return Resolution{renamed, true};
    return std::nullopt;
}
