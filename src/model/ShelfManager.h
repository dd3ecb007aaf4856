#pragma once

#include "model/Shelf.h"
#include "model/ShelfFile.h"
#include "model/ShelfFileIndex.h"
#include "model/StoredShelfList.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <future>
#include <memory>

// The one owner of all shelves: the shelf list, the shelves recorded as open and those the user hid,
// kept in the application-support folder. Every change of the list, and of the open or hidden shelves,
// is saved 300 ms after the last one.
// Main thread only; only the bookmarks of added files are made on a worker thread, and the files of a
// shelf with many are read from the stored list on one, after the shelves themselves, and arrive in batches.
class ShelfManager final : public QObject {
    Q_OBJECT
public:
    // A stored list at least this large is decoded on all cores; a smaller one on the calling thread.
    static constexpr qsizetype parallelDecodeBytes = 512 * 1024;

    // Loads the stored state; the per-shelf hot keys are tidied on the next turn (shelfHotkeysPruned).
    explicit ShelfManager(QObject* parent = nullptr);
    // Hands over a save that is still waiting and waits until it has landed.
    ~ShelfManager() override;

    // The live manager, or none before it exists and after it is gone.
    static ShelfManager* shared();
    // How many shelves the stored list of those open at the last quit names: read before the manager
    // exists (and before the application object), by a start that prepares for the windows it will
    // restore.
    static qsizetype storedOpenShelfCount();

    const QList<Shelf>& shelves() const { return m_shelves; }
    void setShelves(const QList<Shelf>& shelves);
    // The first shelf with this id.
    std::optional<Shelf> shelf(const QUuid& id) const;
    void appendShelf(const Shelf& shelf);
    // Replaces the first shelf with the same id; false when there is none.
    bool updateShelf(const Shelf& shelf);
    // Takes the files out of the shelf's list where it is; false when the shelf is not there.
    bool removeFiles(const QUuid& shelfID, const QSet<QUuid>& ids);
    // The shelf's files, with those still being read from the stored list.
    qsizetype fileCount(const QUuid& id) const;
    // Whether stored files of the shelf are still being read; they are appended as they come.
    bool isReadingFiles(const QUuid& id) const { return m_fileReads.contains(id); }

    const QSet<QUuid>& openShelfIDs() const { return m_openShelfIDs; }
    void setOpenShelfIDs(const QSet<QUuid>& ids);
    const QSet<QUuid>& userHiddenShelfIDs() const { return m_userHiddenShelfIDs; }
    void setUserHiddenShelfIDs(const QSet<QUuid>& ids);
    qint64 windowVisibilityVersion() const { return m_windowVisibilityVersion; }
    QDateTime lastAddShelfDate() const { return m_lastAddShelfDate; }
    void setLastAddShelfDate(const QDateTime& date) { m_lastAddShelfDate = date; }

    // --- Visibility and removal ---
    void markShelfOpen(const QUuid& id);
    void markShelfClosed(const QUuid& id);
    void unhideShelf(const QUuid& id);
    void hideShelf(const QUuid& id);
    // Closes the shelf's windows and drops its hot keys at once; 50 ms later the shelf leaves the list
    // and its storage folder is removed.
    void deleteShelf(const Shelf& shelf);
    // The same for every shelf there is now; a shelf made in the meantime stays.
    void removeAllShelves();
    void closeWindowsOfShelf(const QUuid& id);

    // --- Files ---
    // Adds references to the files (never copies), skipping those the shelf knows, within the
    // per-shelf limit, each in the form IncomingPath::checkFileURL stores (a URL it refuses is skipped). The
    // records arrive later, 64 at a time. Returns how many were taken for adding.
    qsizetype addFiles(const QList<QUrl>& urls, const QUuid& shelfID);
    void moveFiles(const QList<ShelfFile>& files, const QUuid& sourceShelfID, const QUuid& targetShelfID);
    // Deletes the file from disk when it is a copy the program made in its own folders; never changes
    // a shelf.
    void deleteOwnedFileCopy(const ShelfFile& file);

    // --- Storage ---
    // <application support>, created when missing.
    QString storageDirectory() const;
    // Hands a copy of the list to the stored-file writer, which encodes and writes it on its own thread.
    void saveShelves();
    // Appends the files of every add still under way, hands the list and the open and hidden shelves over
    // now when a save is waiting for its delay, and waits until everything handed to the stored-file writer
    // so far has landed (quit, tests).
    void flushPendingSave();
    // The program is ending: file work that changes the records stops and hands them over (quitting),
    // then everything waiting is saved as flushPendingSave does. Without `notifyViews` (the program ends
    // in exit(), where nothing can paint any more) shelvesChanged is not emitted from then on.
    void prepareToQuit(bool notifyViews = true);
    // Hand the file over now; a change of the open or hidden shelves schedules them itself.
    void saveOpenShelfIDs();
    void saveHiddenShelfIDs();
    void loadOpenShelfIDs();
    void loadHiddenShelfIDs();
    // Where an unreadable "shelves.json" was copied at start; empty when there was none.
    QString keptAsidePath() const { return m_keptAside; }

Q_SIGNALS:
    void shelvesChanged();
    void openShelfIDsChanged();
    void userHiddenShelfIDsChanged();
    void windowVisibilityVersionChanged();
    // The hot-key upkeep that loading queued has dropped the keys of shelves that are gone: every hot key
    // is to be registered again.
    void shelfHotkeysPruned();
    // The program is ending: work on the shelves' files stops and puts what it did into the list now.
    void quitting();

private:
    struct AddOperation;
    struct FileRead;

    void loadShelves();
    static std::optional<QList<Shelf>> decodeShelves(const QByteArray& bytes);
    void keepUnreadableShelves(const QString& path);
    void syncShelfHotkeys();
    void shelvesDidChange();
    void bumpVisibilityVersion();
    void recordOpenStateChange(const QUuid& id);
    // Many windows appear or go at once (a restore, "Show all", the end): their changes are written once.
    void scheduleVisibilitySave(bool open, bool hidden);
    void saveVisibility();
    int indexOfShelf(const QUuid& id) const;
    void finishDeleteShelf(const Shelf& shelf);
    void finishRemoveAllShelves(const QList<QUuid>& ids);
    // A new record with the usable URL its bookmark resolved to when it was made.
    using NewFile = std::pair<ShelfFile, QUrl>;
    void appendNewFiles(const QList<NewFile>& batch, const QUuid& shelfID, qint64 limit);
    // Appends the oldest waiting batch of `operation`, and leaves the next one for a later turn of the
    // event loop so that input and painting go on between batches.
    void appendNextBatch(const QUuid& shelfID, qint64 limit, const std::shared_ptr<AddOperation>& operation);
    // Waits for the workers of every add still under way and appends all their batches now.
    void appendWaitingAdds();
    static void makeBookmarkedFiles(QPointer<ShelfManager> manager, QUuid shelfID, qint64 limit,
                                    QList<QUrl> urls, QList<ShelfFile> shelfFiles,
                                    std::shared_ptr<AddOperation> operation);
    // The shelf's index for its files as they are now; remade from the last one without touching the disk
    // when the list changed by other means than adding.
    ShelfFileIndex& fileIndex(const QUuid& shelfID, const QList<ShelfFile>& files);
    // Where some of the shelf's files are now, found on a worker.
    void adoptResolutions(const QUuid& shelfID, const QList<ShelfFileIndex::Resolution>& resolutions);
    static void removeStorageFolder(const QUuid& id);
    // Reading the stored files of a shelf with many after the shelves were read.
    void startFileRead(int index, StoredShelfList::Files stored);
    static void readFiles(QPointer<ShelfManager> manager, std::shared_ptr<FileRead> read);
    // Appends the oldest batch that was read, and leaves the next one for a later turn.
    void appendReadFiles(const std::shared_ptr<FileRead>& read);
    // Reads here and now what is still unread of the shelf's files and appends it.
    void finishFileRead(const QUuid& shelfID);
    void endFileRead(const std::shared_ptr<FileRead>& read);
    void keepListOfUnreadableFile(const std::shared_ptr<FileRead>& read);

    QList<Shelf> m_shelves;
    // Where each shelf is in m_shelves, made again after shelves came or went.
    mutable QHash<QUuid, int> m_shelfIndexes;
    mutable bool m_shelfIndexesStale = true;
    QSet<QUuid> m_openShelfIDs;
    QSet<QUuid> m_userHiddenShelfIDs;
    qint64 m_windowVisibilityVersion = 0;
    QDateTime m_lastAddShelfDate;
    QString m_keptAside;
    bool m_shelvesUnreadable = false;
    // False when an unreadable "shelves.json" could not be kept aside: it is never overwritten then.
    bool m_mayWriteShelves = true;
    bool m_notifyViews = true;
    Debouncer m_saveDebouncer;
    bool m_openIDsUnsaved = false;
    bool m_hiddenIDsUnsaved = false;
    Debouncer m_visibilitySaveDebouncer;
    QHash<QUuid, ShelfFileIndex> m_fileIndexes; // by shelf
    QHash<QUuid, QSet<QUrl>> m_addingURLs;      // by shelf: taken by addFiles, not yet through appendNewFiles
    std::shared_future<void> m_lastAddDone;
    // Adds whose records have not all reached the list, in the order of the calls.
    QList<std::shared_ptr<AddOperation>> m_addOperations;
    // Shelves whose stored files are still being read, by shelf.
    QHash<QUuid, std::shared_ptr<FileRead>> m_fileReads;
};
