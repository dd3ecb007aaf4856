#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString AppPaths::applicationSupport() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/BrimvaleApp");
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
    static QString fallbackFor;
    if (fallbackFor != path || !ensureDir(fallback, true)) {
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
    if (folder.isEmpty() || !nameTemplate.endsWith(QLatin1String("XXXXXX")) || nameTemplate.contains(u'/'))
        return {};
    QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + nameTemplate);
    if (::mkdtemp(path.data()) == nullptr)
        return {};
    return QFile::decodeName(path);
}
