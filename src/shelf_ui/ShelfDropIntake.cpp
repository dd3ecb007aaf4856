/*
 * Turns the data a drag offers into files on a shelf. handleShelfDrop leads the way: triage reads
 * the offer while the drop lasts, a pool thread checks files on disk or writes image data to the
 * Desktop, and completeShelfDrop, back on the application's thread, hands over what the shelf
 * lacks. Data that names files of this machine is never treated as an image as well. Refusals
 * gather as text lines along the way and reach the user in one warning at the end.
 */
#include "shelf_ui/ShelfDropIntake.h"

#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/AppPaths.h"
#include "platform/EventBus.h"
#include "platform/FileOps.h"
#include "platform/IncomingPath.h"
#include "platform/PathExtension.h"
#include "platform/Scheduler.h"
#include "platform/UTType.h"
#include "platform/UserPrompts.h"
#include "shelf_ui/ShelfFileDrag.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QThreadPool>

namespace {
const QString kImage = QStringLiteral("public.image");
const QString kDroppedImage = QStringLiteral("Dropped Image");
// Firefox names the file it would save for a dragged image here.
const QString kMozFileName = QStringLiteral("application/x-moz-file-promise-dest-filename");

// The order is the ranking: a drag that offers both PNG and JPEG is taken as PNG. The catch-all
// kImage must stay last, since it matches whenever there is an image at all and leads to
// re-encoding as PNG; placed higher, it would win over the exact types below it.
const QStringList& preferredImageTypes() {
    static const QStringList types{QStringLiteral("public.heic"),
                                   QStringLiteral("public.heif"),
                                   QStringLiteral("org.webmproject.webp"),
                                   QStringLiteral("com.compuserve.gif"),
                                   QStringLiteral("com.microsoft.bmp"),
                                   QStringLiteral("public.png"),
                                   QStringLiteral("public.jpeg"),
                                   QStringLiteral("public.tiff"),
                                   kImage};
    return types;
}

// Two kinds of offer count: an image Qt can hand over decoded, and bytes under an image MIME type,
// even one Qt has no decoder for.
bool offersAnyImage(const QMimeData& data) {
    if (data.hasImage())
        return true;
    // Held in a local so that begin() and end() come from the same list; formats() returns a new
    // one at each call.
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString& f) { return f.startsWith(QLatin1String("image/")); });
}

// A URL of a file on this machine, whether a shelf may hold it or not.
bool namesALocalFile(const QUrl& url) {
    return IncomingPath::checkFileURL(url).refusal != IncomingPath::Refusal::NotLocalFile;
}

// A file of this machine that a shelf cannot hold counts too. The drag is then accepted, and the
// drop gets as far as telling the user why the file was refused.
bool hasLocalFileURL(const QMimeData& data) {
    if (!data.hasUrls())
        return false;
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), &namesALocalFile);
}

QString refusalLine(const QString& what, IncomingPath::Refusal refusal) {
    return what + QStringLiteral(": ") + IncomingPath::reason(refusal);
}

// The name the drag source suggests for its image, where it tells one.
std::optional<QString> suggestedImageName(const QMimeData& data) {
    // The promised file name goes before any address, as it is the name the source itself would
    // save under. A name of white space alone is passed over.
    if (data.hasFormat(kMozFileName)) {
        const QString name = QString::fromUtf8(data.data(kMozFileName));
        if (!name.trimmed().isEmpty())
            return name;
    }
    // An image dragged from a web page comes with its address.
    for (const QUrl& url : data.urls()) {
        // fileName() is the last part of the URL's path: "/pics/cat.png" gives "cat.png", while a
        // path that ends in "/" gives nothing and the next URL is tried.
        const QString name = url.fileName();
        if (!url.isLocalFile() && !name.isEmpty())
            return name;
    }
    return std::nullopt;
}
} // namespace

// The buffer writes straight into `png`, so a save that fails halfway may leave some bytes there.
// Returning a fresh empty array keeps the rule that empty means failure, which writeDroppedImage
// relies on.
QByteArray ShelfDropIntake::pngData(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

// Stricter than namesALocalFile, which also says yes to files of this machine that are refused for
// another reason.
bool ShelfDropIntake::isLocalFileURL(const QUrl& url) {
    return IncomingPath::checkFileURL(url).refusal == IncomingPath::Refusal::None;
}

QList<QUrl> ShelfDropIntake::localFileURLs(const QMimeData& data, QStringList* refused) {
    QList<QUrl> urls;
    if (!data.hasUrls())
        return urls;
    for (const QUrl& url : data.urls()) {
        // "file://localhost/a" names the same file as "file:///a"; the shelf keeps the plain form.
        const IncomingPath::Checked checked = IncomingPath::checkFileURL(url);
        // Three outcomes: a good file is kept, a local one that cannot be held gets a line in
        // `refused`, and a URL that is no local file, such as a web address, is skipped in
        // silence. That silence lets triage go on to the image when a picture is dragged from a
        // web page. Duplicates stay in; completeShelfDrop drops them.
        if (checked.refusal == IncomingPath::Refusal::None)
            urls.append(QUrl::fromLocalFile(checked.path));
        else if (refused && checked.refusal != IncomingPath::Refusal::NotLocalFile)
            // Encoded, as the name could not be read.
            refused->append(refusalLine(url.toString(QUrl::FullyEncoded), checked.refusal));
    }
    return urls;
}

// The second check, after localFileURLs has judged the URL by its form alone. It waits for the
// disk, so handleShelfDrop runs it on a worker. The order of the input is kept, and the result
// uses the path the check returns, not the one passed in.
QList<QUrl> ShelfDropIntake::checkedOnDisk(const QList<QUrl>& urls, QStringList* refused) {
    QList<QUrl> taken;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        const IncomingPath::Checked checked = IncomingPath::check(path);
        if (checked.refusal == IncomingPath::Refusal::None)
            taken.append(QUrl::fromLocalFile(checked.path));
        else if (refused)
            refused->append(refusalLine(path, checked.refusal));
    }
    return taken;
}

void ShelfDropIntake::tellRefused(const QStringList& refused) {
    if (refused.isEmpty())
        return;
    // Queued even when called on the main thread: the drop handler returns first, so the warning
    // does not hold up the drag and its source. The lines are captured by value because the
    // caller's list is gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [refused] { UserPrompts::shared().showWarning(refusedTitle(), refused.join(QLatin1Char('\n'))); },
        Qt::QueuedConnection);
}

// "public.image" is answered apart because it stands for a whole family rather than one MIME type.
// A type without a known MIME type counts as not offered.
bool ShelfDropIntake::conformsTo(const QMimeData& data, const QString& typeIdentifier) {
    if (typeIdentifier == kImage)
        return offersAnyImage(data);
    const QString mime = UTType::mimeType(typeIdentifier);
    return !mime.isEmpty() && data.hasFormat(mime);
}

QString ShelfDropIntake::preferredImageTypeIdentifier(const QMimeData& data) {
    for (const QString& type : preferredImageTypes()) {
        if (conformsTo(data, type))
            return type;
    }
    return kImage;
}

// A known type goes before the fallback, so the extension follows the bytes. "public.image" is not
// in the table: it gets the fallback if there is one, else "png".
QString ShelfDropIntake::imageFileExtension(const QString& typeIdentifier,
                                            const std::optional<QString>& fallbackExtension) {
    static const QHash<QString, QString> extensions{
        {QStringLiteral("public.heic"), QStringLiteral("heic")},
        {QStringLiteral("public.heif"), QStringLiteral("heif")},
        {QStringLiteral("org.webmproject.webp"), QStringLiteral("webp")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("gif")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("bmp")},
        {QStringLiteral("public.jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("public.tiff"), QStringLiteral("tiff")},
        {QStringLiteral("public.png"), QStringLiteral("png")},
    };
    const auto it = extensions.constFind(typeIdentifier);
    if (it != extensions.constEnd())
        return *it;
    if (fallbackExtension && !fallbackExtension->isEmpty())
        return *fallbackExtension;
    return QStringLiteral("png");
}

// Called for each drag move, so it looks only at the formats and URLs and fetches no image bytes.
// A yes is no promise: triage may still find the image empty.
bool ShelfDropIntake::accepts(const QMimeData& data) {
    return hasLocalFileURL(data) || offersAnyImage(data);
}

std::optional<ShelfDropIntake::Items> ShelfDropIntake::triage(const QMimeData& data) {
    Items items;
    // Refused lines alone also end the search below. A file that cannot be held is thus reported,
    // not replaced by a picture the same drag may carry.
    items.fileURLs = localFileURLs(data, &items.refused);
    // Data that offers files is taken as those files only.
    if (!items.fileURLs.isEmpty() || !items.refused.isEmpty())
        return items;
    if (!offersAnyImage(data))
        return std::nullopt;
    DroppedImage image;
    image.typeIdentifier = preferredImageTypeIdentifier(data);
    image.suggestedName = suggestedImageName(data);
    // Bytes of a listed type are kept exactly as offered, so the file loses no quality or metadata
    // to a second encoding.
    if (image.typeIdentifier != kImage) {
        image.data = data.data(UTType::mimeType(image.typeIdentifier));
    } else {
        // An image of another kind; it is written as PNG, so that the bytes match the name.
        const QStringList formats = data.formats();
        // The first image format that really delivers bytes wins. The decoded image is asked for
        // only when none does.
        for (const QString& format : formats) {
            if (!format.startsWith(QLatin1String("image/")))
                continue;
            image.data = data.data(format);
            if (!image.data.isEmpty())
                break;
        }
        if (image.data.isEmpty() && data.hasImage())
            image.image = qvariant_cast<QImage>(data.imageData());
    }
    // A source can announce an image and then deliver nothing. With neither bytes nor a picture
    // there is nothing to write, and the drop is refused.
    if (image.data.isEmpty() && image.image.isNull())
        return std::nullopt;
    items.image = std::move(image);
    return items;
}

QString ShelfDropIntake::safeFileName(const QString& name) {
    // Without a "/" lastIndexOf gives -1, so mid(0) keeps the whole name. "a/b/cat.png" becomes
    // "cat.png", and a name that ends in "/" becomes empty.
    QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString safe;
    safe.reserve(last.size());
    // Bidirectional controls too: a right-to-left override shows "gpj.exe" as "exe.jpg".
    const auto isBidiControl = [](char16_t c) {
        // All these code points fit in one UTF-16 unit, so testing the name unit by unit misses
        // none of them.
        return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2066 && c <= 0x2069);
    };
    for (const QChar c : std::as_const(last)) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.category() != QChar::Other_Control &&
            !isBidiControl(c.unicode()))
            safe.append(c);
    }
    safe = safe.trimmed();
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    return safe.mid(dots).trimmed();
}

QString ShelfDropIntake::droppedImageFileName(const std::optional<QString>& name,
                                              const QString& typeIdentifier,
                                              const std::optional<QString>& fallbackExtension,
                                              qint64 msSinceEpoch, const QUuid& random) {
    QString base;
    if (name) {
        const QString trimmed = safeFileName(*name);
        if (!trimmed.isEmpty()) {
            // The suggested extension goes, since the real type decides the new one. A name that
            // is nothing but an extension would leave an empty base, so it is then kept whole.
            base = deletingPathExtension(trimmed);
            if (base.isEmpty())
                base = trimmed;
        }
    }
    if (base.isEmpty())
        base = kDroppedImage;
    // The first 8 characters of a UUID come before its first hyphen, so they are all hexadecimal
    // digits. "cat.jpeg" as PNG at 1700000000000 with a UUID starting 1a2b3c4d becomes "cat
    // 1700000000000-1A2B3C4D.png".
    const QString hex = random.toString(QUuid::WithoutBraces).toUpper().left(8);
    return FileOps::fittedFileName(base, QLatin1Char(' ') + QString::number(msSinceEpoch) + QLatin1Char('-') +
                                             hex + QLatin1Char('.') +
                                             imageFileExtension(typeIdentifier, fallbackExtension));
}

QUrl ShelfDropIntake::droppedImageURL(const std::optional<QString>& name, const QString& typeIdentifier,
                                      const std::optional<QString>& fallbackExtension, qint64 msSinceEpoch) {
    return QUrl::fromLocalFile(
        AppPaths::desktop() + QLatin1Char('/') +
        droppedImageFileName(name, typeIdentifier, fallbackExtension, msSinceEpoch, QUuid::createUuid()));
}

QString ShelfDropIntake::writeDroppedImage(const DroppedImage& image, qint64 msSinceEpoch) {
    QString type = image.typeIdentifier;
    QByteArray bytes = image.data;
    if (type == kImage) {
        // Decoding and encoding here are fine on a worker, as QImage, unlike QPixmap, is not tied
        // to the main thread. Bytes that Qt cannot decode give a null image, then empty PNG data,
        // and the function returns an empty path.
        bytes = pngData(image.image.isNull() ? QImage::fromData(image.data) : image.image);
        type = QStringLiteral("public.png");
    }
    if (bytes.isEmpty())
        return {};
    // Asked for once and then split, because each call of droppedImageURL draws a new random part.
    const QFileInfo target(
        droppedImageURL(image.suggestedName, type, std::nullopt, msSinceEpoch).toLocalFile());
    const QString name = target.fileName();
    QString written;
    const FileOps::Result r = FileOps::writeNewFile(target.path(), deletingPathExtension(name),
                                                    pathExtension(name), bytes, 0644, &written);
    // The path reported by the write is returned, not `target`, since a taken name is changed on
    // the way.
    return r.ok() ? written : QString();
}

bool ShelfDropIntake::handleShelfDrop(const QUuid& shelfID, const QMimeData& data, bool ownDrag) {
    // Must happen before this function returns: the mime data belongs to the drag, and the worker
    // may not touch it.
    std::optional<Items> items = triage(data);
    if (!items)
        return false;
    if (items->fileURLs.isEmpty() && !items->image) {
        tellRefused(items->refused);
        return false;
    }
    // Read now, on the thread of the drop, because the drag may be over when the worker finishes.
    // The time is taken here too, so the file name tells when the drop happened and not when it
    // was written.
    const QSet<QUuid> ownDragFileIDs = ownDrag ? ShelfFileDrag::activeDragFileIDs() : QSet<QUuid>();
    QCoreApplication* app = QCoreApplication::instance();
    const qint64 now = Scheduler::shared().now().toMSecsSinceEpoch();
    // The files are looked at, and image data written, off the main thread.
    QThreadPool::globalInstance()->start([app, shelfID, items = std::move(*items), ownDragFileIDs, now] {
        // A copy, since the captured items are const inside the lambda and the disk check adds its
        // own lines.
        QStringList refused = items.refused;
        QList<QUrl> urls = checkedOnDisk(items.fileURLs, &refused);
        if (items.image) {
            const QString written = writeDroppedImage(*items.image, now);
            if (!written.isEmpty())
                urls.append(QUrl::fromLocalFile(written));
        }
        // The shelf manager and the warning belong to the main thread, so the result is queued
        // back to the application object.
        QMetaObject::invokeMethod(
            app,
            [shelfID, urls, ownDragFileIDs, refused] {
                completeShelfDrop(shelfID, urls, ownDragFileIDs);
                tellRefused(refused);
            },
            Qt::QueuedConnection);
    });
    return true;
}

QList<QUrl> ShelfDropIntake::completeShelfDrop(const QUuid& shelfID, const QList<QUrl>& urls,
                                               const QSet<QUuid>& ownDragFileIDs) {
    ShelfManager* manager = ShelfManager::shared();
    QHash<QUrl, QUuid> onShelf;
    if (manager) {
        if (const std::optional<Shelf> shelf = manager->shelf(shelfID)) {
            Bookmark::Resolver resolver;
            for (const ShelfFile& file : shelf->files) {
                onShelf.insert(file.url, file.id);
                // A file that has moved since it was added is known under two addresses, the
                // stored one and the one its bookmark leads to. Both map to the same ID, so
                // dropping it from either place adds no second entry.
                if (file.bookmarkData)
                    onShelf.insert(file.resolvedURL(resolver), file.id);
            }
        }
    }
    QSet<QUrl> seen;
    QList<QUrl> kept;
    for (const QUrl& url : urls) {
        // The same file offered twice in one drop is handed over once, at its first position.
        if (seen.contains(url))
            continue;
        seen.insert(url);
        const auto known = onShelf.constFind(url);
        if (known != onShelf.constEnd()) {
            if (ownDragFileIDs.contains(*known))
                redroppedShelfFileIDs().insert(*known);
            continue;
        }
        kept.append(url);
    }
    // When the shelf already holds everything that was dropped, no notification is posted.
    if (kept.isEmpty())
        return kept;
    if (manager)
        manager->addFiles(kept, shelfID);
    EventBus::shared().post(AppNotifications::shelfReceivedDrop,
                            {{QStringLiteral("id"), QVariant::fromValue(shelfID)}});
    return kept;
}
