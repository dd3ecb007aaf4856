#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

// A new folder for a benchmark's files inside `parent`, removed with the returned object; nothing the
// benchmark did not make is ever removed. Stops the program with a clear message when `parent` is not
// an existing folder or nothing can be made in it.
inline std::unique_ptr<QTemporaryDir> makeScratchFolder(const QString& parent, const char* program) {
    const QFileInfo info(parent);
    if (!info.isDir()) {
        std::fprintf(stderr, "%s: the work folder %s does not exist\n", program, qPrintable(parent));
        std::exit(2);
    }
    auto folder = std::make_unique<QTemporaryDir>(info.absoluteFilePath() + u'/' + QLatin1String(program) +
                                                  QStringLiteral("-XXXXXX"));
    if (!folder->isValid()) {
        std::fprintf(stderr, "%s: cannot make a folder in %s: %s\n", program, qPrintable(parent),
                     qPrintable(folder->errorString()));
        std::exit(2);
    }
    return folder;
}

// Points this process's home and XDG folders into `folder`, made as needed: what a benchmark runs reads
// and writes a profile of its own, never the user's.
inline void useOwnProfile(const QString& folder) {
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = folder + u'/' + QLatin1String(name);
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
}
