/*
 * Decides whether a path or file URL from outside may be taken, and in what form it is stored.
 * check() looks at the disk: it resolves the folders, then tests the type and real location of
 * what the path names. checkFileURL() works on the text and turns to the disk only to resolve
 * "..". Both return a Checked that carries either a path or a Refusal, which reason() puts into
 * words.
 */
#include "platform/IncomingPath.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <climits>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace IncomingPath {
namespace {

// The path with every link, "." and ".." resolved; empty when some part of it does not exist.
QString realPath(const QString& path) {
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return {};
    return QFile::decodeName(resolved);
}

bool isSystemArea(const QString& path) {
    for (const char* area : {"/proc", "/sys", "/dev"}) {
        const QLatin1StringView root(area);
        // Matches whole components: "/dev" and "/dev/null" are inside, "/devices" is not. Past the
        // equality test a path with this prefix is longer than the root, so at() stays in range.
        if (path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}

bool onKernelFileSystem(const QString& path) {
    struct statfs fs {};
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 &&
           isKernelFileSystemType(static_cast<long>(fs.f_type));
}

// The path with its folders resolved on disk and its last component as given.
QString withRealFolders(const QString& path) {
    QString trimmed = path;
    // Without this, "/home/a/link/" would have an empty last component and be resolved as a
    // folder, losing the link's own name. A lone "/" is kept.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString last = trimmed.mid(slash + 1);
    // A path ending in "." or ".." names a folder that only the disk can tell.
    if (last.isEmpty() || last == QLatin1StringView(".") || last == QLatin1StringView(".."))
        return realPath(trimmed);
    // If /home/a/link leads to /data/x, then "/home/a/link/../f" becomes "/data/f", where plain
    // text handling would give "/home/a/f". For "/etc" the part before the slash is empty, so the
    // root is named outright.
    const QString folder = realPath(slash == 0 ? QStringLiteral("/") : trimmed.left(slash));
    if (folder.isEmpty())
        return {};
    return folder == QLatin1StringView("/") ? folder + last : folder + QLatin1Char('/') + last;
}

Checked refused(Refusal refusal) {
    return Checked{QString(), refusal};
}

} // namespace

Checked check(const QString& absolutePath) {
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return refused(Refusal::NotAbsolute);
    // Tested before the disk is touched, because a NUL would cut the name short in the C calls
    // below.
    if (hasControlCharacter(absolutePath))
        return refused(Refusal::ControlCharacter);
    const QString path = withRealFolders(absolutePath);
    if (path.isEmpty())
        return refused(Refusal::NotFound);
    // A link's target may carry what the name given did not.
    if (hasControlCharacter(path))
        return refused(Refusal::ControlCharacter);
    const QByteArray native = QFile::encodeName(path);
    struct stat entry {};
    struct stat target {};
    // stat() follows a link, so a link whose target is gone counts as not found.
    if (::lstat(native.constData(), &entry) != 0 || ::stat(native.constData(), &target) != 0)
        return refused(Refusal::NotFound);
    if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
        return refused(Refusal::DeviceOrPipe);
    const QString real = realPath(path);
    // Both forms are tested: a link in a home folder may lead into /proc, and a link lying under
    // /dev may lead out of it.
    if (isSystemArea(path) || isSystemArea(real) || onKernelFileSystem(real.isEmpty() ? path : real))
        return refused(Refusal::SystemArea);
    return Checked{path, Refusal::None};
}

Checked checkFileURL(const QUrl& url) {
    if (url.scheme() != QLatin1String("file") ||
        (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) ||
        url.hasQuery() || url.hasFragment())
        return refused(Refusal::NotLocalFile);
    // Decoded to the bytes the name has on disk: a name that is not UTF-8 would otherwise stand for
    // another file, one named with U+FFFD.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing. A stateless decoder also
    // reports a sequence cut off at the end, such as a final "%C3", as an error.
    const QString path = utf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (utf8.hasError())
        return refused(Refusal::NotUtf8);
    if (!path.startsWith(QLatin1Char('/')))
        return refused(Refusal::NotAbsolute);
    if (hasControlCharacter(path))
        return refused(Refusal::ControlCharacter);
    const bool climbs = path.split(QLatin1Char('/')).contains(QLatin1String(".."));
    // cleanPath() works on text alone, so a URL without ".." is accepted even if its file does not
    // exist. With "..", the folders must exist or the result is NotFound.
    const QString stored = climbs ? withRealFolders(path) : QDir::cleanPath(path);
    if (stored.isEmpty())
        return refused(Refusal::NotFound);
    if (hasControlCharacter(stored))
        return refused(Refusal::ControlCharacter);
    return Checked{stored, Refusal::None};
}

QString reason(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::NotLocalFile:
        return QStringLiteral("not a file on this computer");
    case Refusal::NotAbsolute:
        return QStringLiteral("not an absolute path");
    case Refusal::ControlCharacter:
        return QStringLiteral("a control character in the name");
    case Refusal::NotUtf8:
        return QStringLiteral("not valid UTF-8");
    case Refusal::NotFound:
        return QStringLiteral("not found");
    case Refusal::DeviceOrPipe:
        return QStringLiteral("a device or pipe");
    case Refusal::SystemArea:
        return QStringLiteral("a system file under /proc, /sys or /dev");
    }
    return {};
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        // This category covers U+0000 to U+001F and U+007F to U+009F, so tabs and line breaks
        // count too.
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool isKernelFileSystemType(long type) {
    // Where long has 32 bits, a type with its top bit set arrives negative; the cast brings it
    // back to the value of the constants.
    switch (static_cast<unsigned long>(type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}

} // namespace IncomingPath
