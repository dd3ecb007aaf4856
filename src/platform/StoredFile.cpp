#include "platform/StoredFile.h"

#include "platform/FileOps.h"
#include "platform/IncomingPath.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QDeadlineTimer>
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
#include <sys/statfs.h>
#include <unistd.h>

namespace {

QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

// Files of the kernel's own file systems report themselves as regular, yet some never end (a process's
// page map) or block for good (the kernel log).
bool isKernelFileSystemPath(const QString& path) {
    char* real = ::realpath(enc(path).constData(), nullptr);
    if (!real)
        return true;
    const QByteArray resolved(real);
    std::free(real);
    for (const char* root : {"/proc", "/sys", "/dev"}) {
        if (resolved == root || resolved.startsWith(QByteArray(root) + '/'))
            return true;
    }
    return false;
}

bool isKernelFileSystem(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) != 0 || IncomingPath::isKernelFileSystemType(static_cast<long>(fs.f_type));
}

// Far beyond what reading a real stored file takes; a file that has not ended by then never will.
constexpr int kReadSeconds = 10;

// The whole content of a regular file of at most `maximum` bytes, outside /proc, /sys and /dev, read
// within kReadSeconds. Anything else is never read: the non-blocking open returns at once for a FIFO,
// and the type is checked on what was opened.
std::optional<QByteArray> readRegular(const QString& path, bool followLinks,
                                      qint64 maximum = StoredFile::maximumBytes) {
    const QByteArray p = enc(path);
    struct stat st {};
    // A FIFO, a device or a kernel file is not even opened, where that can be seen before.
    if ((followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0 ||
        !S_ISREG(st.st_mode) || isKernelFileSystemPath(path))
        return std::nullopt;
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(p.constData(), flags);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maximum || isKernelFileSystem(fd))
        return std::nullopt;
    const QDeadlineTimer deadline{std::chrono::seconds(kReadSeconds)};
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        if (deadline.hasExpired())
            return std::nullopt;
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
    // Not readable as a regular file: the entry itself is kept, a link as a link, and nothing is read
    // through it. A regular file too large to read gets a second name (a hard link), which keeps its
    // content when the next save puts a new file in its place.
    struct stat st {};
    if (::lstat(enc(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        return makeCopy(path, tag, [&path](const QString& target) {
            return ::link(enc(path).constData(), enc(target).constData()) == 0
                       ? FileOps::Result::success()
                       : FileOps::Result::failure(errno);
        });
    }
    if (const auto link = linkText(path)) {
        for (const QString& kept : keptCopies(path, tag)) {
            if (linkText(kept) == link)
                return kept;
        }
    }
    return makeCopy(path, tag,
                    [&path](const QString& target) { return FileOps::copyNoReplace(path, target); });
}

void StoredFile::removeStaleWriteLeftovers(const QString& folder) {
    FileOps::removeStaleWriteLeftovers(folder, Scheduler::shared().now().addSecs(-leftoverAgeSeconds));
}
