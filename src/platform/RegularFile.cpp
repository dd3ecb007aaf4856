#include "platform/RegularFile.h"

#include "platform/IncomingPath.h"

#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace RegularFile {

namespace {
// Files there may call themselves regular and still never end, or block (/proc/kmsg).
bool onKernelFileSystem(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) != 0 || IncomingPath::isKernelFileSystemType(static_cast<long>(fs.f_type));
}
} // namespace

std::unique_ptr<QFile> open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Looked at before opening too: opening some devices already does something.
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Whatever was swapped in between is what counts.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || onKernelFileSystem(fd)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QString nameOf(const QFile& file) {
    return QStringLiteral("/proc/self/fd/%1").arg(file.handle());
}

QMimeType mimeTypeOf(const QString& path) {
    static const QMimeDatabase mimes;
    if (const std::unique_ptr<QFile> file = open(path))
        return mimes.mimeTypeForFileNameAndData(path, file.get());
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // Qt names folders, FIFOs, devices and sockets by what they are, without opening them.
    return mimes.mimeTypeForFile(path);
}

} // namespace RegularFile
