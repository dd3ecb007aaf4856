#include "shelf_ui/ShelfPasteIntake.h"

#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/InTurn.h"
#include "platform/Scheduler.h"
#include "shelf_ui/ShelfDropIntake.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <functional>

namespace {
// Pasted content is private until the user drags it somewhere.
constexpr int kPastedFilePermissions = 0600;

// Writes the bytes `encode` makes (none: nothing to write) under a new name and hands the file to the
// shelf on the main thread.
void addWritten(const QUuid& shelfID, const QString& base, const QString& extension,
                std::function<QByteArray()> encode) {
    const QString folder = AppPaths::privateTemp();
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

// The image's own bytes when the data offers any (decoded on the worker), else the image Qt made.
std::function<QByteArray()> imageEncoder(const QMimeData& data) {
    QStringList formats = data.formats();
    formats.prepend(QStringLiteral("image/png"));
    for (const QString& format : std::as_const(formats)) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        if (QByteArray bytes = data.data(format); !bytes.isEmpty())
            return [bytes] { return ShelfDropIntake::pngData(QImage::fromData(bytes)); };
    }
    return [image = qvariant_cast<QImage>(data.imageData())] { return ShelfDropIntake::pngData(image); };
}
} // namespace

QString ShelfPasteIntake::pastedImageBaseName(qint64 secsSinceEpoch) {
    return QStringLiteral("Pasted Image ") + QString::number(secsSinceEpoch);
}

QString ShelfPasteIntake::pastedTextBaseName(qint64 secsSinceEpoch) {
    return QStringLiteral("Pasted Text ") + QString::number(secsSinceEpoch);
}

void ShelfPasteIntake::pasteIntoShelf(const QUuid& shelfID) {
    if (const QClipboard* clipboard = QGuiApplication::clipboard())
        pasteIntoShelf(shelfID, clipboard->mimeData());
}

void ShelfPasteIntake::pasteIntoShelf(const QUuid& shelfID, const QMimeData* data) {
    if (!data)
        return;
    ShelfManager* manager = ShelfManager::shared();
    const QList<QUrl> files = ShelfDropIntake::localFileURLs(*data);
    if (!files.isEmpty()) {
        for (const QUrl& url : files) {
            if (manager)
                manager->addFiles({url}, shelfID);
        }
        return;
    }
    const qint64 seconds = Scheduler::shared().now().toSecsSinceEpoch();
    if (data->hasImage())
        return addWritten(shelfID, pastedImageBaseName(seconds), QStringLiteral("png"), imageEncoder(*data));
    if (data->hasText()) {
        const QString text = data->text();
        if (!text.isEmpty())
            addWritten(shelfID, pastedTextBaseName(seconds), QStringLiteral("txt"),
                       [bytes = text.toUtf8()] { return bytes; });
    }
}
