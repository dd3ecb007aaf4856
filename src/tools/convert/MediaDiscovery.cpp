/*
 * Turns a list of files and folders into a flat list of media files, each with its type, its path
 * below a shared root and its probed details. resolveMediaFiles makes two passes: the first
 * collects paths with a known extension, along with the parent of the listed item they came from;
 * the second starts once commonRoot has seen all those parents, and probes each file. The
 * extension alone decides the type.
 */
#include "tools/convert/MediaDiscovery.h"

#include "platform/PathExtension.h"
#include "tools/convert/MediaProbe.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace ConversionExporter {

namespace {
const QSet<QString>& audioExtensions() {
    static const QSet<QString> set{"mp3", "wav", "wave", "aiff", "aif", "flac", "m4a",
                                   "aac", "ogg", "opus", "caf",  "wma", "alac"};
    return set;
}
const QSet<QString>& videoExtensions() {
    static const QSet<QString> set{"mp4",  "mov", "mxf",  "avi", "mkv", "m4v",  "wmv",
                                   "webm", "r3d", "braw", "dv",  "mpg", "mpeg", "ts"};
    return set;
}
const QSet<QString>& imageExtensions() {
    static const QSet<QString> set{"png", "jpg", "jpeg", "tif", "tiff", "bmp", "heic", "heif", "webp"};
    return set;
}

struct RawFile {
    QString path;
    QString itemParent;
};

QString standardized(const QString& path) {
    return QDir::cleanPath(path);
}
} // namespace

std::optional<MediaType> mediaTypeForPath(const QString& path) {
    // Taking the file name first keeps dots in folder names out of it, and lower case lets A.MP3
    // match. The three sets share no extension, so the order of the checks does not matter.
    const QString extension = pathExtension(QFileInfo(path).fileName()).toLower();
    if (audioExtensions().contains(extension))
        return MediaType::audio;
    if (videoExtensions().contains(extension))
        return MediaType::video;
    if (imageExtensions().contains(extension))
        return MediaType::image;
    return std::nullopt;
}

// Compares whole path components, not characters: /a/bc and /a/bd share /a, not /a/b.
QString commonRoot(const QStringList& folders) {
    if (folders.isEmpty())
        return QStringLiteral("/");
    const auto components = [](const QString& path) {
        QStringList parts = standardized(path).split(u'/', Qt::SkipEmptyParts);
        // The root counts as a component of its own, so two lists always agree on at least this
        // one.
        parts.prepend(QStringLiteral("/"));
        return parts;
    };
    QStringList common = components(folders.first());
    for (qsizetype i = 1; i < folders.size(); ++i) {
        const QStringList other = components(folders.at(i));
        qsizetype n = 0;
        while (n < common.size() && n < other.size() && common.at(n) == other.at(n))
            ++n;
        common = common.mid(0, n);
    }
    if (common.isEmpty())
        return QStringLiteral("/");
    QString result = common.first();
    for (qsizetype i = 1; i < common.size(); ++i) {
        // The first component is already a slash, so none is added after it: the result grows from
        // / to /a to /a/b.
        if (result != QLatin1String("/"))
            result += u'/';
        result += common.at(i);
    }
    return standardized(result);
}

QString relativePath(const QString& file, const QString& root) {
    const QString path = standardized(file);
    QString prefix = standardized(root);
    // The closing slash keeps /a/bc/x from counting as a file inside /a/b; the root / has one
    // already.
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    // A file outside the root keeps only its name.
    return QFileInfo(path).fileName();
}

MediaInfo probe(const QString& path, MediaType type) {
    if (type == MediaType::image)
        return probeImage(path);
    return probeAudioVisual(path, type);
}

QList<ResolvedMediaFile> resolveMediaFiles(const QList<ShelfFile>& items) {
    return resolveMediaFiles(ShelfFile::resolvedURLs(items));
}

QList<ResolvedMediaFile> resolveMediaFiles(const QList<QUrl>& locations) {
    QList<RawFile> raw;
    for (const QUrl& location : locations) {
        if (!location.isLocalFile())
            continue;
        const QString path = standardized(location.toLocalFile());
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // The parent of the listed item, not of each file found in it, so a folder's own name
        // survives: with /m/Trip alone, /m/Trip/x/a.mp3 becomes Trip/x/a.mp3.
        const QString parent = standardized(info.absolutePath());
        if (info.isDir()) {
            // Hidden entries are skipped and hidden folders not entered; folder links are not followed.
            QDirIterator it(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                const QFileInfo entry = it.fileInfo();
                // Only regular files are opened: a FIFO or a device would hold the scan for good.
                if (!entry.isFile())
                    continue;
                if (mediaTypeForPath(entry.fileName()))
                    raw.append({standardized(entry.filePath()), parent});
            }
        } else if (info.isFile() && mediaTypeForPath(info.fileName())) {
            raw.append({path, parent});
        }
    }
    if (raw.isEmpty())
        return {};
    QStringList parents;
    for (const RawFile& r : raw)
        parents.append(r.itemParent);
    const QString root = commonRoot(parents);
    QList<ResolvedMediaFile> result;
    for (const RawFile& r : raw) {
        const std::optional<MediaType> type = mediaTypeForPath(r.path);
        if (!type)
            continue;
        // Duplicates are not merged: a file listed both by itself and through its folder gives two
        // results, each with its own id.
        result.append({QUuid::createUuid(), QUrl::fromLocalFile(r.path), *type, relativePath(r.path, root),
                       probe(r.path, *type)});
    }
    return result;
}

} // namespace ConversionExporter
