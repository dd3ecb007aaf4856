#include "shelf_ui/ShelfPasteIntake.h"

#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/InTurn.h"
#include "platform/Scheduler.h"
#include "platform/UserPrompts.h"
#include "shelf_ui/ShelfDropIntake.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <functional>

namespace {
// Pasted content is private until the user drags it somewhere.
constexpr int kPastedFilePermissions = 0600;

void tellImageNotPasted(const QString& why) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [why] { UserPrompts::shared().showWarning(ShelfPasteIntake::imageNotPastedTitle(), why); },
        Qt::QueuedConnection);
}

// Writes the bytes `encode` makes (none: nothing to write) under a new name and hands the file to the
// shelf on the main thread.
void addWritten(const QUuid& shelfID, const QString& base, const QString& extension,
                std::function<QByteArray()> encode) {
    const QString folder = AppPaths::pastedFiles();
    if (folder.isEmpty())
        return;
    // A large image takes long to encode; pastes stay in their order, and so do their names.
    runInTurn([shelfID, folder, base, extension, encode = std::move(encode)] {
        const QByteArray bytes = encode();
        QString written;
        if (bytes.isEmpty() ||
            !FileOps::writeNewFile(folder, base, extension, bytes, kPastedFilePermissions, &written).ok())
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [shelfID, url = QUrl::fromLocalFile(written)] {
                if (ShelfManager* manager = ShelfManager::shared())
                    manager->addFiles({url}, shelfID);
            },
            Qt::QueuedConnection);
    });
}

// The image as PNG; when it cannot be had, the user is told why and the result is empty.
QByteArray pastedPng(const QByteArray& bytes, const QImage& decoded) {
    QImage image = decoded;
    QSize size = image.size();
    if (!bytes.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        size = reader.size();
        image = reader.read();
    }
    QByteArray png = ShelfDropIntake::pngData(image);
    if (png.isEmpty()) {
        // Qt refuses to hold an image beyond its allocation limit (in megabytes, 4 bytes a pixel).
        const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        tellImageNotPasted(size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit
                               ? ShelfPasteIntake::imageTooLargeText(size)
                               : ShelfPasteIntake::imageUnreadableText());
    }
    return png;
}

// The image's own bytes when the data offers any (decoded on the worker), else the image Qt made.
std::function<QByteArray()> imageEncoder(const QMimeData& data) {
    QStringList formats = data.formats();
    formats.prepend(QStringLiteral("image/png"));
    for (const QString& format : std::as_const(formats)) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        if (QByteArray bytes = data.data(format); !bytes.isEmpty())
            return [bytes] { return pastedPng(bytes, {}); };
    }
    return [image = qvariant_cast<QImage>(data.imageData())] { return pastedPng({}, image); };
}

// "2026-12-15 14.03.27": the local time a person reads, in an order that sorts.
QString timeInName(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}
} // namespace

QString ShelfPasteIntake::imageTooLargeText(const QSize& size) {
    return QStringLiteral("The image is too large to keep: %1 \u00D7 %2 pixels.")
        .arg(size.width())
        .arg(size.height());
}

QString ShelfPasteIntake::imageUnreadableText() {
    return QStringLiteral("The image's data could not be read.");
}

QString ShelfPasteIntake::pastedImageBaseName(const QDateTime& time) {
    return QStringLiteral("Pasted Image ") + timeInName(time);
}

QString ShelfPasteIntake::pastedTextBaseName(const QDateTime& time) {
    return QStringLiteral("Pasted Text ") + timeInName(time);
}

void ShelfPasteIntake::pasteIntoShelf(const QUuid& shelfID) {
    if (const QClipboard* clipboard = QGuiApplication::clipboard())
        pasteIntoShelf(shelfID, clipboard->mimeData());
}

void ShelfPasteIntake::pasteIntoShelf(const QUuid& shelfID, const QMimeData* data) {
    if (!data)
        return;
    ShelfManager* manager = ShelfManager::shared();
    QStringList refused;
    const QList<QUrl> offered = ShelfDropIntake::localFileURLs(*data, &refused);
    if (!offered.isEmpty() || !refused.isEmpty()) {
        for (const QUrl& url : ShelfDropIntake::checkedOnDisk(offered, &refused)) {
            if (manager)
                manager->addFiles({url}, shelfID);
        }
        ShelfDropIntake::tellRefused(refused);
        return;
    }
    const QDateTime now = Scheduler::shared().now();
    if (data->hasImage())
        return addWritten(shelfID, pastedImageBaseName(now), QStringLiteral("png"), imageEncoder(*data));
    if (data->hasText()) {
        const QString text = data->text();
        if (!text.isEmpty())
            addWritten(shelfID, pastedTextBaseName(now), QStringLiteral("txt"),
                       [bytes = text.toUtf8()] { return bytes; });
    }
}
