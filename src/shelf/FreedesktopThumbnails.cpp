#include "shelf/FreedesktopThumbnails.h"

#include "platform/FileOps.h"
#include "platform/ImageFiles.h"
#include "platform/RegularFile.h"
#include "platform/StoredFile.h"
#include "shelf/PdfPageRender.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString uriKey = QStringLiteral("Thumb::URI");
const QString mtimeKey = QStringLiteral("Thumb::MTime");

QString flavorFolder(FreedesktopThumbnails::Flavor flavor) {
    return flavor == FreedesktopThumbnails::Flavor::large ? QStringLiteral("large")
                                                          : QStringLiteral("normal");
}

// Far above any real thumbnail.
constexpr qint64 kMaxEntryBytes = qint64(16) * 1024 * 1024;

// Whether `folder` is a real folder of ours (not reached through a link), which it then makes private.
bool isOwnPrivateFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return own;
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

    // Only a regular file is read (a link, a FIFO or a device in the cache is no entry); the reader's own
    // text lookup splits keys at their first colon: the decoded image keeps them whole.
    if (const auto bytes = StoredFile::readRegularEntry(entry, kMaxEntryBytes)) {
        QImage image = QImage::fromData(*bytes, "png");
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

    // Written as a new file of ours that replaces whatever is at the entry's name, a link included, so
    // that nothing is ever written through one.
    // Each folder is checked before anything is made inside it: a link in its place is never followed.
    const QString root = cacheRoot();
    const QString folder = QFileInfo(entry).path();
    if (QDir().mkpath(root) && isOwnPrivateFolder(root) &&
        (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST) &&
        isOwnPrivateFolder(folder)) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        if (buffer.open(QIODevice::WriteOnly) && QImageWriter(&buffer, "png").write(image))
            FileOps::writeAtomically(entry, encoded, 0600);
    }
    return image;
}
