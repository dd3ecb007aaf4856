#include "tools/rename/RenameOnDisk.h"

#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/FileOps.h"
#include "platform/InTurn.h"
#include "platform/JsonCodec.h"
#include "platform/UserPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace {
RenameOnDisk::FailureAlert& alertHook() {
    static RenameOnDisk::FailureAlert hook;
    return hook;
}

// The new name of every identifier the map names. Keys are taken in sorted order so that two spellings
// of one identifier ("ABC…" and "abc…") always settle the same way: the first one wins.
QHash<QUuid, QString> wantedNames(const RenameMap& map) {
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end());
    QHash<QUuid, QString> wanted;
    wanted.reserve(keys.size());
    for (const QString& key : keys) {
        if (const auto id = JsonCodec::parseUuid(key); id && !wanted.contains(*id))
            wanted.insert(*id, map.value(key));
    }
    return wanted;
}

QString failureLine(const QString& fileName, const QString& reason) {
    return fileName + QStringLiteral(": ") + reason;
}
} // namespace

void RenameOnDisk::setPresentRenameFailureAlert(FailureAlert alert) {
    alertHook() = std::move(alert);
}

const RenameOnDisk::FailureAlert& RenameOnDisk::presentRenameFailureAlert() {
    return alertHook();
}

void RenameOnDisk::showFailureAlert(const QStringList& lines) {
    UserPrompts::shared().showWarning(QStringLiteral("Some files could not be renamed"),
                                      lines.join(QLatin1Char('\n')));
}

QString RenameOnDisk::invalidNameMessage() {
    return QStringLiteral("The new name is not a valid file name.");
}

QStringList RenameOnDisk::renameFiles(const RenameMap& map, QList<ShelfFile>& files) {
    QHash<QUuid, QString> wanted = wantedNames(map);
    QStringList failures;
    // The shelf's order, not the map's, so that the same batch on the same shelf always ends the same
    // way (a file taking a name that another file of the batch gives up depends on who moves first).
    for (ShelfFile& file : files) {
        if (wanted.isEmpty())
            break;
        const auto entry = wanted.constFind(file.id);
        if (entry == wanted.constEnd())
            continue;
        const QString newName = *entry;
        wanted.erase(entry); // only the first file with this identifier

        const QUrl sourceURL = file.resolvedURL();
        const QString source = QDir::cleanPath(sourceURL.toLocalFile());
        const QString currentName = sourceURL.fileName();
        // A name that is empty, "." or "..", or holds a separator would move the file into another
        // folder or onto the folder itself: refused before anything touches the disk.
        if (!RenameEngine::isValidFileName(newName)) {
            failures << failureLine(currentName, invalidNameMessage());
            continue;
        }
        const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
        if (!sourceURL.isLocalFile() || slash < 0) {
            failures << failureLine(currentName, FileOps::describe(ENOENT));
            continue;
        }
        const QString target = source.left(slash + 1) + newName;
        if (target == source)
            continue;
        if (const FileOps::Result moved = FileOps::moveNoReplace(source, target); !moved.ok()) {
            failures << failureLine(currentName, moved.message);
            continue;
        }
        file.url = QUrl::fromLocalFile(target);
        // A copy the program made keeps the bookmark it had; a staged original is followed anew.
        if (!file.sourceURL)
            file.bookmarkData = Bookmark::create(target);
    }
    return failures;
}

void RenameOnDisk::applyRenames(const RenameMap& map, ShelfManager& manager, const QUuid& shelfID,
                                bool showAlert, Done done) {
    const std::optional<Shelf> shelf = manager.shelf(shelfID);
    const QList<ShelfFile> before = shelf ? shelf->files : QList<ShelfFile>();
    runInTurn([manager = QPointer<ShelfManager>(&manager), shelfID, map, before, showAlert,
               done = std::move(done)] {
        QList<ShelfFile> files = before;
        const QStringList failures = renameFiles(map, files);
        QHash<QUuid, ShelfFile> renamed;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (files[i] != before[i])
                renamed.insert(files[i].id, files[i]);
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [manager, shelfID, renamed, failures, showAlert, done] {
                if (manager) {
                    // The shelf may have changed meanwhile: only the records of renamed files are replaced.
                    if (std::optional<Shelf> shelf = manager->shelf(shelfID); shelf && !renamed.isEmpty()) {
                        QSet<QUuid> pending(renamed.keyBegin(), renamed.keyEnd());
                        for (ShelfFile& file : shelf->files) {
                            if (pending.remove(file.id))
                                file = renamed.value(file.id);
                        }
                        manager->updateShelf(*shelf);
                    }
                    manager->saveShelves();
                }
                if (done)
                    done(failures);
                if (showAlert && !failures.isEmpty()) {
                    if (const FailureAlert& alert = presentRenameFailureAlert())
                        alert(failures);
                    else
                        showFailureAlert(failures);
                }
            },
            Qt::QueuedConnection);
    });
}
