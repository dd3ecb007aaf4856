#include "shelf_ui/ShelfPasteIntake.h"

#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/Scheduler.h"
#include "shelf_ui/ShelfDropIntake.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {
// Pasted content is private until the user drags it somewhere.
constexpr int kPastedFilePermissions = 0600;

QList<QUrl> addWritten(const QUuid& shelfID, const QString& base, const QString& extension,
                       const QByteArray& bytes) {
    const QString folder = AppPaths::privateTemp();
    QString written;
    if (folder.isEmpty() ||
        !FileOps::writeNewFile(folder, base, extension, bytes, kPastedFilePermissions, &written).ok())
        return {};
    const QUrl url = QUrl::fromLocalFile(written);
    if (ShelfManager* manager = ShelfManager::shared())
        manager->addFiles({url}, shelfID);
    return {url};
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

QList<QUrl> ShelfPasteIntake::pasteIntoShelf(const QUuid& shelfID, const QMimeData* data) {
    if (!data)
        return {};
    ShelfManager* manager = ShelfManager::shared();
    const QList<QUrl> files = ShelfDropIntake::localFileURLs(*data);
    if (!files.isEmpty()) {
        for (const QUrl& url : files) {
            if (manager)
                manager->addFiles({url}, shelfID);
        }
        return files;
    }
    const qint64 seconds = Scheduler::shared().now().toSecsSinceEpoch();
    if (data->hasImage()) {
        const QByteArray png = ShelfDropIntake::pngData(qvariant_cast<QImage>(data->imageData()));
        if (png.isEmpty())
            return {};
        return addWritten(shelfID, pastedImageBaseName(seconds), QStringLiteral("png"), png);
    }
    if (data->hasText()) {
        const QString text = data->text();
        if (!text.isEmpty())
            return addWritten(shelfID, pastedTextBaseName(seconds), QStringLiteral("txt"), text.toUtf8());
    }
    return {};
}
