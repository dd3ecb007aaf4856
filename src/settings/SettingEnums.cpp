/*
 * Finds the program that writes each archive format. Zip and tar have fixed paths that are
 * returned without a look at the disk, while 7-Zip is searched for in a candidate list that can be
 * replaced for the whole process.
 */
#include "settings/SettingEnums.h"

#include "platform/AppPaths.h"

#include <QFileInfo>

QStringList sevenZipCandidates(const QString& libexecDir) {
    return {libexecDir + QStringLiteral("/7zz"),   QStringLiteral("/usr/bin/7zz"),
            QStringLiteral("/usr/bin/7z"),         QStringLiteral("/usr/local/bin/7zz"),
            QStringLiteral("/usr/local/bin/7z"),   QStringLiteral("/opt/homebrew/bin/7zz"),
            QStringLiteral("/opt/homebrew/bin/7z")};
}

namespace {
// A local static is made at first use, so it does not depend on the initialisation order of other
// globals.
std::optional<QStringList>& sevenZipOverride() {
    static std::optional<QStringList> candidates;
    return candidates;
}
} // namespace

void overrideSevenZipCandidates(std::optional<QStringList> candidates) {
    sevenZipOverride() = std::move(candidates);
}

std::optional<QString> firstExecutable(const QStringList& candidates) {
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        // isFile() is needed because directories usually carry the executable bit too.
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> archiveToolPath(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return QStringLiteral("/usr/bin/zip");
    case ArchiveFormat::tarGz:
        return QStringLiteral("/usr/bin/tar");
    case ArchiveFormat::sevenZip:
        // An override that holds an empty list still counts as a value, so the search then finds
        // nothing.
        return firstExecutable(sevenZipOverride().value_or(sevenZipCandidates(AppPaths::libexecDir())));
    }
    return std::nullopt;
}
