/*
 * Works out where the program's folders and files live and creates most of those folders on the
 * way. The private and shared folders go through ensureDir(), which in private mode also checks
 * owner and permissions. Temporary files and folders are built inside what privateTemp() returns,
 * so they fail whenever it is empty. Some methods hand back a path even if its folder could not be
 * made, while those for private data return an empty string instead.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

bool AppPaths::ensureDir(const QString& path, bool privateMode) {
    QDir dir(path);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    if (!privateMode)
        return true;
    // QDir::exists() follows links, so lstat() looks at the name itself: a link to a folder, or a
    // folder of another user, is refused.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // mkpath() leaves permissions to the umask, so a new folder may stand at 0755 under umask 022;
    // it is tightened here, as is an older one of ours.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString AppPaths::applicationSupportPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/BrimvaleApp");
}

QString AppPaths::applicationSupport() {
    const QString path = applicationSupportPath();
    // The result is not looked at: if creation fails, the caller still gets the path and meets the
    // error when using it.
    ensureDir(path, false);
    return path;
}

QString AppPaths::privateTemp() {
    QString path;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists())
        path = QFile::decodeName(runtime) + QStringLiteral("/brimvale");
    else
        path = QDir::tempPath() + QStringLiteral("/brimvale-") + QString::number(::getuid());
    if (ensureDir(path, true))
        return path;

    // Someone else holds that name (another user's folder, a planted link): use a folder that only
    // this process made, for the rest of the session.
    static QString fallback;
    // The path that the fallback replaced. Another path, as after a changed environment, gets a
    // new fallback; otherwise the old one is checked again on each call, and made again under its
    // name if it was deleted.
    static QString fallbackFor;
    if (fallbackFor != path || !ensureDir(fallback, true)) {
        // mkdtemp() writes the unique part over the six X in place, so it needs a buffer of its
        // own.
        QByteArray unique = QFile::encodeName(QDir::tempPath() + QStringLiteral("/brimvale-") +
                                              QString::number(::getuid()) + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(unique.data()) == nullptr)
            return {};
        fallback = QFile::decodeName(unique);
        fallbackFor = path;
    }
    return fallback;
}

QString AppPaths::pastedFiles() {
    const QString path = applicationSupport() + QStringLiteral("/Pasted");
    return ensureDir(path, true) ? path : QString();
}

QString AppPaths::desktop() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ensureDir(path, false);
    return path;
}

namespace {
// Spectacle's save location ("imageSaveLocation" of recent versions, "defaultSaveLocation" of older
// ones), a file URL or a path; empty when it is not set.
QString spectacleFolder() {
    QFile config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/spectaclerc"));
    // A missing file has size 0 and then fails to open; the limit of 1 MiB keeps a huge file out
    // of memory.
    if (config.size() > 1024 * 1024 || !config.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString found;
    for (const QByteArray& raw : config.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        for (const QLatin1StringView key :
             {QLatin1StringView("imageSaveLocation="), QLatin1StringView("defaultSaveLocation=")}) {
            if (!line.startsWith(key))
                continue;
            const QString value = line.mid(key.size()).trimmed();
            const QUrl url(value);
            const QString path = url.isLocalFile() ? url.toLocalFile() : value;
            // Only "imageSaveLocation" begins with 'i', so it wins in whichever order the two keys
            // stand; the other key just fills an empty result. Relative paths are ignored.
            if (QDir::isAbsolutePath(path) && (found.isEmpty() || key.front() == u'i'))
                found = path;
        }
    }
    return found;
}
} // namespace

QString AppPaths::screenshots() {
    const QString home = QDir::homePath();
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A pictures folder equal to home counts as none, or "Screenshots" could be made straight in
    // home.
    if (QDir::cleanPath(pictures) == QDir::cleanPath(home))
        pictures.clear();
    // The variable is a list: "ubuntu:GNOME" gives UBUNTU and GNOME, compared as whole names.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    QString tool;
    if (desktops.contains(QLatin1String("KDE"))) {
        tool = spectacleFolder();
        if (tool.isEmpty())
            tool = pictures;
    } else if (desktops.contains(QLatin1String("GNOME")) && !pictures.isEmpty()) {
        tool = pictures + QStringLiteral("/Screenshots");
    }
    // GNOME makes its folder with the first screenshot; made now, it can be watched from the start.
    if (!tool.isEmpty() && ensureDir(tool, false))
        return QDir::cleanPath(tool);
    const QString inPictures = pictures + QStringLiteral("/Screenshots");
    if (!pictures.isEmpty() && QFileInfo(inPictures).isDir())
        return QDir::cleanPath(inPictures);
    return QDir::cleanPath(desktop());
}

QString AppPaths::defaultsFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/BrimvaleApp");
    ensureDir(folder, false);
    return folder + QStringLiteral("/defaults.json");
}

QString AppPaths::libexecDir() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/brimvale"));
}

QString AppPaths::createPrivateTempFile(const QString& nameTemplate) {
    const QString folder = privateTemp();
    if (folder.isEmpty() || !nameTemplate.contains(QLatin1String("XXXXXX")) || nameTemplate.contains(u'/'))
        return {};
    QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + nameTemplate);
    // mkstemps() must know how much follows the X: "shot-XXXXXX.png" leaves 4 for ".png". The last
    // run counts, since the folder's own name may hold one too.
    const int suffix = int(path.size() - path.lastIndexOf("XXXXXX") - 6);
    const int fd = ::mkstemps(path.data(), suffix);
    if (fd < 0)
        return {};
    ::fchmod(fd, 0600);
    ::close(fd);
    return QFile::decodeName(path);
}

QString AppPaths::createPrivateTempDir(const QString& nameTemplate) {
    const QString folder = privateTemp();
    // mkdtemp() takes no suffix, so the X must end the name; a slash would lead out of the private
    // folder.
    if (folder.isEmpty() || !nameTemplate.endsWith(QLatin1String("XXXXXX")) || nameTemplate.contains(u'/'))
        return {};
    QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + nameTemplate);
    if (::mkdtemp(path.data()) == nullptr)
        return {};
    return QFile::decodeName(path);
}
