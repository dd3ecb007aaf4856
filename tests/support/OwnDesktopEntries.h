#pragma once

// The desktop entries a test reads are its own: XDG_DATA_DIRS names only a folder of the test's, with
// an applications folder and mimeinfo.cache of its own, so that the machine's programs (an editor that
// takes plain text, an image viewer) never take part. The file types still come from the system's
// database. Call before the first use of the desktop's database, which reads the variable once.
#include <QDir>
#include <QFile>
#include <QString>

inline bool useOwnDesktopEntries() {
    const QString folder = QDir::homePath() + QStringLiteral("/system-data"); // HOME is the test's own
    if (!QDir().mkpath(folder + QStringLiteral("/applications")))
        return false;
    if (!QFileInfo::exists(folder + QStringLiteral("/mime")) &&
        !QFile::link(QStringLiteral("/usr/share/mime"), folder + QStringLiteral("/mime")))
        return false;
    QFile cache(folder + QStringLiteral("/applications/mimeinfo.cache"));
    if (!cache.open(QIODevice::WriteOnly) || cache.write("[MIME Cache]\n") < 0)
        return false;
    qputenv("XDG_DATA_DIRS", QFile::encodeName(folder));
    return true;
}
