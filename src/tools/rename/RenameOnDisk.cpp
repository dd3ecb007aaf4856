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
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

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

// One batch between the main thread and its worker. At quit the main thread stops it and puts the
// records of the files moved so far into the shelf, so that the stored list names the files on disk.
struct RenameRun {
    std::mutex mutex;
    std::condition_variable ended;
    bool stop = false;
    bool started = false;
    bool finished = false;
    bool applied = false;
    QHash<QUuid, ShelfFile> renamed;
};

// Only the records of renamed files are replaced: the shelf may have changed meanwhile.
void putRenamedRecords(ShelfManager& manager, const QUuid& shelfID, const QHash<QUuid, ShelfFile>& renamed) {
    std::optional<Shelf> shelf = manager.shelf(shelfID);
    if (!shelf || renamed.isEmpty())
        return;
    QSet<QUuid> pending(renamed.keyBegin(), renamed.keyEnd());
    for (ShelfFile& file : shelf->files) {
        if (pending.remove(file.id))
            file = renamed.value(file.id);
    }
    manager.updateShelf(*shelf);
}

// Takes the records of the run for the shelf, once; nothing when they were taken already.
std::optional<QHash<QUuid, ShelfFile>> takeRenamed(RenameRun& run) {
    const std::lock_guard lock(run.mutex);
    if (run.applied)
        return std::nullopt;
    run.applied = true;
    return std::exchange(run.renamed, {});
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
    return renameFiles(map, files, {}, {});
}

QStringList RenameOnDisk::renameFiles(const RenameMap& map, QList<ShelfFile>& files,
                                      const std::function<bool()>& stopped,
                                      const std::function<void(const ShelfFile&)>& moved) {
    QHash<QUuid, QString> wanted = wantedNames(map);
    QStringList failures;
    // Each file is looked for just before it moves: the folders' entries read for a moved one still
    // name every file of the batch that has not moved yet.
    Bookmark::Resolver resolver;
    // The shelf's order, not the map's, so that the same batch on the same shelf always ends the same
    // way (a file taking a name that another file of the batch gives up depends on who moves first).
    for (ShelfFile& file : files) {
        if (wanted.isEmpty() || (stopped && stopped()))
            break;
        const auto entry = wanted.constFind(file.id);
        if (entry == wanted.constEnd())
            continue;
        const QString newName = *entry;
        wanted.erase(entry); // only the first file with this identifier

        const QUrl sourceURL = file.resolvedURL(resolver);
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
        if (moved)
            moved(file);
    }
    return failures;
}

void RenameOnDisk::applyRenames(const RenameMap& map, ShelfManager& manager, const QUuid& shelfID,
                                bool showAlert, Done done) {
    const std::optional<Shelf> shelf = manager.shelf(shelfID);
    const QList<ShelfFile> before = shelf ? shelf->files : QList<ShelfFile>();
    auto run = std::make_shared<RenameRun>();
    QPointer<QObject> atQuit = new QObject(&manager);
    QObject::connect(&manager, &ShelfManager::quitting, atQuit,
                     [run, manager = QPointer<ShelfManager>(&manager), shelfID] {
                         {
                             std::unique_lock lock(run->mutex);
                             run->stop = true;
                             // One file at most is still on its way; a run not begun will do nothing.
                             run->ended.wait(lock, [&run] { return !run->started || run->finished; });
                         }
                         if (const auto renamed = takeRenamed(*run); renamed && manager)
                             putRenamedRecords(*manager, shelfID, *renamed);
                     });
    runInTurn([manager = QPointer<ShelfManager>(&manager), shelfID, map, before, showAlert, run, atQuit,
               done = std::move(done)] {
        {
            const std::lock_guard lock(run->mutex);
            run->started = !run->stop;
            run->finished = run->stop;
        }
        QStringList failures;
        if (run->started) {
            QList<ShelfFile> files = before;
            failures = renameFiles(
                map, files,
                [&run] {
                    const std::lock_guard lock(run->mutex);
                    return run->stop;
                },
                [&run](const ShelfFile& file) {
                    const std::lock_guard lock(run->mutex);
                    run->renamed.insert(file.id, file);
                });
            {
                const std::lock_guard lock(run->mutex);
                run->finished = true;
            }
            run->ended.notify_all();
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [manager, shelfID, run, atQuit, failures, showAlert, done] {
                delete atQuit.data();
                if (manager) {
                    if (const auto renamed = takeRenamed(*run))
                        putRenamedRecords(*manager, shelfID, *renamed);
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
