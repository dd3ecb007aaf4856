#include "platform/StoredFile.h"

#include "platform/FileOps.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

// The whole content of a regular file of at most `maximum` bytes. Anything else is never read: the
// non-blocking open returns at once for a FIFO, and the type is checked on what was opened.
std::optional<QByteArray> readRegular(const QString& path, bool followLinks,
                                      qint64 maximum = StoredFile::maximumBytes) {
    const QByteArray p = enc(path);
    struct stat st {};
    // A FIFO or device is not even opened, where that can be seen before.
    if ((followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(p.constData(), flags);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maximum)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // The file may have grown since fstat.
        if (bytes.size() + n > maximum)
            return std::nullopt;
        bytes.append(buffer, n);
    }
}

std::optional<QByteArray> linkText(const QString& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(enc(path).constData(), buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return QByteArray(buffer, n);
}

// The copies kept of `path` before: the entries beside it named "<name>.<tag>-…".
QStringList keptCopies(const QString& path, const QString& tag) {
    const QFileInfo info(path);
    const QString folder = info.path();
    const QByteArray prefix = enc(info.fileName() + u'.' + tag + u'-');
    QStringList out;
    DIR* dir = ::opendir(enc(folder).constData());
    if (!dir)
        return out;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            out.append(folder + u'/' + QFile::decodeName(name));
    }
    ::closedir(dir);
    out.sort();
    return out;
}

QString newCopyName(const QString& path, const QString& tag, int attempt) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + u'.' + tag + u'-' + stamp;
    return attempt < 2 ? base : base + u'-' + QString::number(attempt);
}

// Tries names until one is free; `make` creates the copy exclusively.
template <typename Make> QString makeCopy(const QString& path, const QString& tag, Make make) {
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString target = newCopyName(path, tag, attempt);
        struct stat st {};
        if (::lstat(enc(target).constData(), &st) == 0)
            continue;
        const FileOps::Result result = make(target);
        if (result.ok())
            return target;
        if (result.code != EEXIST)
            return {};
    }
    return {};
}

} // namespace

StoredFile::Contents StoredFile::read(const QString& path) {
    struct stat st {};
    if (::lstat(enc(path).constData(), &st) != 0 && errno == ENOENT)
        return {State::Missing, {}};
    if (auto bytes = readRegular(path, true))
        return {State::Read, std::move(*bytes)};
    return {State::Unreadable, {}};
}

std::optional<QByteArray> StoredFile::readRegularEntry(const QString& path, qint64 maximum) {
    return readRegular(path, false, maximum);
}

QString StoredFile::keepBytes(const QString& path, const QString& tag, const QByteArray& bytes) {
    for (const QString& kept : keptCopies(path, tag)) {
        if (readRegular(kept, false) == bytes)
            return kept;
    }
    return makeCopy(path, tag,
                    [&bytes](const QString& target) { return FileOps::writeNew(target, bytes, 0600); });
}

QString StoredFile::keepCopy(const QString& path, const QString& tag) {
    if (auto bytes = readRegular(path, true))
        return keepBytes(path, tag, *bytes);
    // Not readable as a regular file: the entry itself is kept, a link as a link. A regular file that is
    // too large to read is copied through any link, so that writing through the link cannot lose it.
    QString source = path;
    struct stat st {};
    if (::stat(enc(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (char* real = ::realpath(enc(path).constData(), nullptr)) {
            source = QFile::decodeName(real);
            std::free(real);
        }
    }
    if (const auto link = linkText(source)) {
        for (const QString& kept : keptCopies(path, tag)) {
            if (linkText(kept) == link)
                return kept;
        }
    }
    return makeCopy(path, tag,
                    [&source](const QString& target) { return FileOps::copyNoReplace(source, target); });
}

void StoredFile::removeStaleWriteLeftovers(const QString& folder) {
    FileOps::removeStaleWriteLeftovers(folder, Scheduler::shared().now().addSecs(-leftoverAgeSeconds));
}
