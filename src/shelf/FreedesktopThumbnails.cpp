#include "shelf/FreedesktopThumbnails.h"

#include "platform/ImageFiles.h"
#include "platform/RegularFile.h"
#include "shelf/PdfPageRender.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {
const QString uriKey = QStringLiteral("Thumb::URI");
const QString mtimeKey = QStringLiteral("Thumb::MTime");

QString flavorFolder(FreedesktopThumbnails::Flavor flavor) {
    return flavor == FreedesktopThumbnails::Flavor::large ? QStringLiteral("large")
                                                          : QStringLiteral("normal");
}

} // namespace

QString FreedesktopThumbnails::cacheRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/thumbnails");
}

QString FreedesktopThumbnails::uriOf(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

QString FreedesktopThumbnails::entryPath(const QString& path, Flavor flavor) {
    const QByteArray hash = QCryptographicHash::hash(uriOf(path).toUtf8(), QCryptographicHash::Md5).toHex();
    return cacheRoot() + QLatin1Char('/') + flavorFolder(flavor) + QLatin1Char('/') +
           QString::fromLatin1(hash) + QStringLiteral(".png");
}

QImage FreedesktopThumbnails::decode(const QString& path, int edge) {
    static const QMimeDatabase mimes;
    const std::unique_ptr<QFile> file = RegularFile::open(path);
    if (!file)
        return {};
    if (mimes.mimeTypeForFileNameAndData(path, file.get()).inherits(QStringLiteral("application/pdf")))
        return PdfPageRender::firstPage(path, edge);
    file->seek(0);
    const auto fitted = [edge](const QImage& image) {
        return image.isNull() || (image.width() <= edge && image.height() <= edge)
                   ? image
                   : image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    // Qt has no HEIF reader here; libheif decodes the whole primary image, so it is scaled after.
    const QString checked = RegularFile::nameOf(*file);
    if (ImageFiles::isHeifFile(checked))
        return fitted(ImageFiles::readHeif(checked).image);
    QImageReader reader(file.get(), QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return fitted(reader.read());
    // Orientation swaps the sides only after decoding; the reader scales before it.
    if (size.width() > edge || size.height() > edge)
        reader.setScaledSize(size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QImage FreedesktopThumbnails::thumbnail(const QString& path, Flavor flavor) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString uri = uriOf(path);
    const QString mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    const QString entry = entryPath(path, flavor);

    // The reader's own text lookup splits keys at their first colon: the decoded image keeps them whole.
    const std::unique_ptr<QFile> cachedFile = RegularFile::open(entry);
    QImageReader cached(cachedFile.get(), "png");
    if (cachedFile && cached.canRead()) {
        QImage image = cached.read();
        if (!image.isNull() && image.text(uriKey) == uri && image.text(mtimeKey) == mtime)
            return image;
    }

    QImage image = decode(path, edge(flavor));
    if (image.isNull())
        return {};
    // Our own cache is never thumbnailed into itself.
    if (info.absoluteFilePath().startsWith(cacheRoot() + QLatin1Char('/')))
        return image;
    image.setText(uriKey, uri);
    image.setText(mtimeKey, mtime);
    image.setText(QStringLiteral("Thumb::Size"), QString::number(info.size()));
    image.setText(QStringLiteral("Thumb::Mime"), RegularFile::mimeTypeOf(path).name());
    image.setText(QStringLiteral("Software"), QStringLiteral("Brimvale"));

    const QString folder = QFileInfo(entry).path();
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(cacheRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSaveFile file(entry);
        if (file.open(QIODevice::WriteOnly)) {
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QImageWriter writer(&file, "png");
            if (writer.write(image))
                file.commit();
            else
                file.cancelWriting();
        }
    }
    return image;
}
