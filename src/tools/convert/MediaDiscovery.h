#pragma once

#include "model/ShelfFile.h"
#include "tools/convert/MediaInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// A media file found for a conversion.
struct ResolvedMediaFile final {
    QUuid id;
    QUrl url;
    MediaType type = MediaType::audio;
    QString relativePath; // below the common root, "/"-separated, no leading "/"
    std::optional<MediaInfo> info;
};

// Finding the media files among shelf items (folders are searched) and describing them.
namespace ConversionExporter {

// Blocks while it reads folders and probes every file: never call it on the main thread.
QList<ResolvedMediaFile> resolveMediaFiles(const QList<ShelfFile>& items);
// The same for the items' resolved URLs (ShelfFile::resolvedURLs).
QList<ResolvedMediaFile> resolveMediaFiles(const QList<QUrl>& locations);

// By the lower-cased extension of the path, tested audio, video, image; none for anything else.
std::optional<MediaType> mediaTypeForPath(const QString& path);
// The deepest folder holding all of them ("/" when they share nothing), as a path.
QString commonRoot(const QStringList& folders);
QString relativePath(const QString& file, const QString& root);
MediaInfo probe(const QString& path, MediaType type);

} // namespace ConversionExporter
