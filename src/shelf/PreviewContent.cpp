/*
 * Gathers what a preview shows of one file, from the cheapest facts to the costliest. The summary
 * texts are filled first, so each early return and each failed decode still leaves a usable
 * summary; only a decoded picture or an opened text file changes the kind.
 */
#include "shelf/PreviewContent.h"

#include "platform/RegularFile.h"
#include "shelf/ByteCountText.h"
#include "shelf/FreedesktopThumbnails.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

PreviewContent PreviewContent::load(const QString& path, QSize fit) {
    PreviewContent content;
    const QFileInfo info(path);
    content.name = info.fileName();
    content.exists = info.exists();
    const QMimeType type = RegularFile::mimeTypeOf(path);
    content.mimeName = info.isDir() ? QStringLiteral("inode/directory") : type.name();
    content.kindText = info.isDir() ? QStringLiteral("Folder") : type.comment();
    if (!content.exists)
        return content;
    if (!info.isDir())
        content.sizeText = ByteCountText::fileStyle(info.size());
    content.dateText = QLocale().toString(info.lastModified(), QLocale::LongFormat);
    if (info.isDir() || !info.isReadable())
        return content;

    if (type.name().startsWith(QLatin1String("image/")) || type.inherits(QStringLiteral("application/pdf"))) {
        // The decode fits a square of the longer side, so the other side may still be too big: for
        // a fit of 400x300, a 1000x1000 image arrives as 400x400 and is scaled to 300x300 below.
        QImage image = FreedesktopThumbnails::decode(path, std::max(fit.width(), fit.height()));
        if (!image.isNull()) {
            if (image.width() > fit.width() || image.height() > fit.height())
                image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            content.kind = Kind::image;
            content.image = image;
            return content;
        }
    }
    if (type.inherits(QStringLiteral("text/plain"))) {
        if (const std::unique_ptr<QFile> file = RegularFile::open(path)) {
            // The read may stop inside a multi-byte character; the decoder holds such incomplete
            // bytes back instead of showing a replacement character.
            QStringDecoder decoder(QStringDecoder::Utf8);
            content.text = decoder.decode(file->read(textLimit));
            content.kind = Kind::text;
        }
    }
    return content;
}
