#include "model/ShelfManager.h"

#include "model/ShelfListJson.h"
#include "model/ShelfWindowLocator.h"
#include "platform/AppPaths.h"
#include "platform/Bookmark.h"
#include "platform/FileOps.h"
#include "platform/IncomingPath.h"
#include "platform/JsonCodec.h"
#include "platform/StoredFile.h"
#include "platform/StoredFileWriter.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QPointer<ShelfManager> g_shared;

constexpr int kSaveDelayMs = 300;
// Changes that keep coming are saved at least this often.
constexpr int kMaxSaveDelayMs = 1500;
constexpr int kRemovalDelayMs = 50;
constexpr int kBatchSize = 64;
// Stored files are read in batches of this many records; the first is small so that rows show at once.
constexpr qsizetype kFirstReadBatch = 256;
constexpr qsizetype kReadBatch = 4096;

// Long stored file lists are read on threads of their own that give way to the main thread and the
// display server: a list filling in behind its window never holds up a paint or a key press.
QThreadPool& fileReaders() {
    static QThreadPool pool;
    return pool;
}

// The pool's threads serve nothing else, so each lowers its own priority once for good.
void yieldToTheWindows() {
    static thread_local const bool lowered = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
    Q_UNUSED(lowered);
}

const QString kShelvesFile = QStringLiteral("shelves.json");
const QString kOpenShelvesFile = QStringLiteral("openShelves.json");
const QString kHiddenShelvesFile = QStringLiteral("hidden-shelf-ids.json");

std::optional<QSet<QUuid>> readIdentifierFile(const QString& path) {
    const StoredFile::Contents contents = StoredFile::read(path);
    if (contents.state != StoredFile::State::Read)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QSet<QUuid> ids;
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return std::nullopt;
        if (const auto id = JsonCodec::parseUuid(value.toString()))
            ids.insert(*id);
    }
    return ids;
}

void writeIdentifierFile(const QString& path, const QSet<QUuid>& ids) {
    QJsonArray array;
    for (const QUuid& id : ids)
        array.append(JsonCodec::uuidString(id));
    StoredFileWriter::shared().write(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool isRealFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes the entry itself: a link or file is unlinked, a folder removed with what it holds (links
// inside are removed, never followed).
void removeEntry(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

// The path with every folder above the entry resolved; the entry itself (perhaps a link) is kept.
QString realLocation(const QString& path) {
    const QFileInfo info(QDir::cleanPath(path));
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    if (parent.isEmpty() || info.fileName().isEmpty())
        return {};
    return parent == QLatin1String("/") ? parent + info.fileName() : parent + u'/' + info.fileName();
}

bool isInside(const QString& path, const QString& folder) {
    return !folder.isEmpty() && path.startsWith(folder + u'/');
}

} // namespace

// The records of one addFiles call on their way from the worker to the main thread.
struct ShelfManager::AddOperation {
    QUuid shelfID;
    qint64 limit = 0;
    QMutex mutex;
    QList<QList<NewFile>> ready;
    bool appendScheduled = false;
    bool allHandedOver = false;
    // Set once every batch of this call is on its way to the main thread.
    std::promise<void> done;
};

// The stored files of one shelf on their way from the worker that reads them to the list.
struct ShelfManager::FileRead {
    struct Batch {
        // Records up to here are read.
        qsizetype end = 0;
        QList<ShelfFile> files;
        // A record could not be read and was left out.
        bool unreadable = false;
    };

    FileRead(const QUuid& id, StoredShelfList::Files records)
        : shelfID(id)
        , stored(std::move(records)) {}

    // The records `first` up to `end` of the stored array.
    Batch read(qsizetype first, qsizetype end) const;

    const QUuid shelfID;
    const StoredShelfList::Files stored;
    std::atomic<bool> stop = false;
    QMutex mutex;
    QList<Batch> ready;
    bool appendScheduled = false;
    // Main thread only: the records whose files are in the list; the rest is saved as it was stored.
    qsizetype handed = 0;
    // Adds to the shelf wait until its stored files are in, so that they come after them.
    QList<std::shared_ptr<AddOperation>> waitingAdds;
};

ShelfManager::FileRead::Batch ShelfManager::FileRead::read(qsizetype first, qsizetype end) const {
    Batch batch;
    batch.end = end;
    if (first >= end)
        return batch;
    const auto parse = [this](qsizetype from, qsizetype to) {
        const QByteArrayView records =
            QByteArrayView(stored.bytes)
                .sliced(stored.begins[from], stored.ends[to - 1] - stored.begins[from]);
        QByteArray array;
        array.reserve(records.size() + 2);
        array.append('[').append(records).append(']');
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(array, &error);
        return error.error == QJsonParseError::NoError && document.isArray() ? document.array()
                                                                             : QJsonArray();
    };
    const QJsonArray records = parse(first, end);
    batch.files.reserve(end - first);
    if (records.size() == end - first) {
        for (const QJsonValue& record : records)
            batch.unreadable = !Shelf::readFile(record, shelfID, batch.files) || batch.unreadable;
        return batch;
    }
    // Something in the batch is no JSON: the records are read one by one to keep the others.
    for (qsizetype i = first; i < end; ++i) {
        const QJsonArray one = parse(i, i + 1);
        batch.unreadable =
            one.size() != 1 || !Shelf::readFile(one.first(), shelfID, batch.files) || batch.unreadable;
    }
    return batch;
}

ShelfManager::ShelfManager(QObject* parent)
    : QObject(parent)
    , m_lastAddShelfDate(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)
    , m_saveDebouncer(
          kSaveDelayMs, this, [this] { saveShelves(); }, kMaxSaveDelayMs)
    , m_visibilitySaveDebouncer(
          kSaveDelayMs, this, [this] { saveVisibility(); }, kMaxSaveDelayMs) {
    g_shared = this;
    // Made now, not first in a queued call: loading the settings may wait for the secret service in a
    // nested event loop, which would run those calls inside its own first use.
    AppSettings::shared();
    loadShelves();
    loadOpenShelfIDs();
    loadHiddenShelfIDs();
    Scheduler::shared().after(0, this, [this] { syncShelfHotkeys(); });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { prepareToQuit(); });
}

ShelfManager::~ShelfManager() {
    // Views that follow the list may be gone already.
    const QSignalBlocker quiet(this);
    flushPendingSave();
    for (const std::shared_ptr<FileRead>& read : std::as_const(m_fileReads))
        read->stop = true;
}

ShelfManager* ShelfManager::shared() {
    return g_shared.data();
}

// --- The list ---

void ShelfManager::shelvesDidChange() {
    if (m_notifyViews)
        Q_EMIT shelvesChanged();
    m_saveDebouncer.trigger();
}

void ShelfManager::setShelves(const QList<Shelf>& shelves) {
    m_shelves = shelves;
    m_shelfIndexesStale = true;
    shelvesDidChange();
}

int ShelfManager::indexOfShelf(const QUuid& id) const {
    if (m_shelfIndexesStale) {
        m_shelfIndexes.clear();
        m_shelfIndexes.reserve(m_shelves.size());
        // A second shelf with the same id is never the one found.
        for (int i = int(m_shelves.size()) - 1; i >= 0; --i)
            m_shelfIndexes.insert(m_shelves[i].id, i);
        m_shelfIndexesStale = false;
    }
    return m_shelfIndexes.value(id, -1);
}

std::optional<Shelf> ShelfManager::shelf(const QUuid& id) const {
    const int i = indexOfShelf(id);
    if (i < 0)
        return std::nullopt;
    return m_shelves[i];
}

void ShelfManager::appendShelf(const Shelf& shelf) {
    m_shelves.append(shelf);
    m_shelfIndexesStale = true;
    shelvesDidChange();
}

bool ShelfManager::updateShelf(const Shelf& shelf) {
    const int i = indexOfShelf(shelf.id);
    if (i < 0)
        return false;
    m_shelves[i] = shelf;
    shelvesDidChange();
    return true;
}

bool ShelfManager::removeFiles(const QUuid& shelfID, const QSet<QUuid>& ids) {
    const int index = indexOfShelf(shelfID);
    if (index < 0)
        return false;
    const auto named = [&ids](const ShelfFile& file) {
        return ids.size() == 1 ? file.id == *ids.cbegin() : ids.contains(file.id);
    };
    const QList<ShelfFile>& files = std::as_const(m_shelves)[index].files;
    if (std::none_of(files.cbegin(), files.cend(), named))
        return true;
    // Not through a copy of the shelf, nor with the add index holding on to the list: either would copy
    // the whole list to drop one file.
    if (const auto known = m_fileIndexes.find(shelfID); known != m_fileIndexes.end())
        known->release();
    m_shelves[index].files.removeIf(named);
    shelvesDidChange();
    return true;
}

qsizetype ShelfManager::fileCount(const QUuid& id) const {
    const int index = indexOfShelf(id);
    if (index < 0)
        return 0;
    const qsizetype files = m_shelves[index].files.size();
    const std::shared_ptr<FileRead> read = m_fileReads.value(id);
    return read ? files + read->stored.count() - read->handed : files;
}

void ShelfManager::setOpenShelfIDs(const QSet<QUuid>& ids) {
    m_openShelfIDs = ids;
    Q_EMIT openShelfIDsChanged();
}

void ShelfManager::setUserHiddenShelfIDs(const QSet<QUuid>& ids) {
    m_userHiddenShelfIDs = ids;
    Q_EMIT userHiddenShelfIDsChanged();
}

// --- Loading and saving ---

QString ShelfManager::storageDirectory() const {
    return AppPaths::applicationSupport();
}

void ShelfManager::loadShelves() {
    StoredFile::removeStaleWriteLeftovers(storageDirectory());
    const QString path = storageDirectory() + u'/' + kShelvesFile;
    const StoredFile::Contents contents = StoredFile::read(path);
    if (contents.state == StoredFile::State::Missing)
        return;
    std::optional<QList<Shelf>> loaded;
    if (contents.state == StoredFile::State::Read && contents.bytes.size() >= parallelDecodeBytes) {
        // The shelves first, so that their windows can show; long file lists follow on a worker.
        if (std::optional<StoredShelfList::Parts> parts = StoredShelfList::split(contents.bytes)) {
            if ((loaded = decodeShelves(parts->shelves))) {
                m_shelves = std::move(*loaded);
                m_shelfIndexesStale = true;
                for (qsizetype i = 0; i < m_shelves.size(); ++i) {
                    if (parts->files[i])
                        startFileRead(int(i), std::move(*parts->files[i]));
                }
                return;
            }
            keepUnreadableShelves(path);
            return;
        }
    }
    if (contents.state == StoredFile::State::Read)
        loaded = decodeShelves(contents.bytes);
    if (loaded) {
        m_shelves = std::move(*loaded);
        m_shelfIndexesStale = true;
        return;
    }
    keepUnreadableShelves(path);
}

void ShelfManager::startFileRead(int index, StoredShelfList::Files stored) {
    const QUuid shelfID = m_shelves[index].id;
    auto read = std::make_shared<FileRead>(shelfID, std::move(stored));
    if (m_fileReads.contains(shelfID)) {
        // A second shelf with the same id: its files are read here, as they would be with the shelf.
        const FileRead::Batch batch = read->read(0, read->stored.count());
        if (batch.unreadable)
            keepListOfUnreadableFile(read);
        m_shelves[index].files.append(batch.files);
        return;
    }
    m_fileReads.insert(shelfID, read);
    fileReaders().start([manager = QPointer<ShelfManager>(this), read] { readFiles(manager, read); });
}

void ShelfManager::readFiles(QPointer<ShelfManager> manager, std::shared_ptr<FileRead> read) {
    yieldToTheWindows();
    QCoreApplication* app = QCoreApplication::instance();
    qsizetype size = kFirstReadBatch;
    for (qsizetype at = 0; at < read->stored.count() && !read->stop;) {
        const qsizetype end = std::min(read->stored.count(), at + size);
        FileRead::Batch batch = read->read(at, end);
        bool schedule = false;
        {
            const QMutexLocker lock(&read->mutex);
            read->ready.append(std::move(batch));
            schedule = !read->appendScheduled;
            read->appendScheduled = true;
        }
        if (schedule && app) {
            QMetaObject::invokeMethod(
                app,
                [manager, read] {
                    if (manager)
                        manager->appendReadFiles(read);
                },
                Qt::QueuedConnection);
        }
        at = end;
        size = kReadBatch;
    }
}

void ShelfManager::appendReadFiles(const std::shared_ptr<FileRead>& read) {
    if (m_fileReads.value(read->shelfID) != read)
        return;
    FileRead::Batch batch;
    bool more = false;
    {
        const QMutexLocker lock(&read->mutex);
        if (read->ready.isEmpty()) {
            read->appendScheduled = false;
            return;
        }
        batch = read->ready.takeFirst();
        more = !read->ready.isEmpty();
        read->appendScheduled = more;
    }
    const int index = indexOfShelf(read->shelfID);
    if (index < 0) {
        endFileRead(read);
        return;
    }
    if (batch.unreadable)
        keepListOfUnreadableFile(read);
    QList<ShelfFile>& files = m_shelves[index].files;
    // Room for all the stored files at once: a long list is not moved again as it grows.
    files.reserve(files.size() + read->stored.count() - read->handed);
    files.append(std::move(batch.files));
    read->handed = batch.end;
    // Files that were there all along: shown, but no change to save.
    if (m_notifyViews)
        Q_EMIT shelvesChanged();
    if (read->handed == read->stored.count())
        endFileRead(read);
    else if (more)
        QTimer::singleShot(0, this, [this, read] { appendReadFiles(read); });
}

void ShelfManager::finishFileRead(const QUuid& shelfID) {
    const std::shared_ptr<FileRead> read = m_fileReads.value(shelfID);
    if (!read)
        return;
    read->stop = true;
    QList<FileRead::Batch> batches;
    {
        const QMutexLocker lock(&read->mutex);
        batches = std::exchange(read->ready, {});
    }
    batches.append(read->read(batches.isEmpty() ? read->handed : batches.last().end, read->stored.count()));
    const int index = indexOfShelf(shelfID);
    if (index >= 0) {
        for (const FileRead::Batch& batch : std::as_const(batches)) {
            if (batch.unreadable)
                keepListOfUnreadableFile(read);
            m_shelves[index].files.append(batch.files);
        }
        if (m_notifyViews)
            Q_EMIT shelvesChanged();
    }
    read->handed = read->stored.count();
    endFileRead(read);
}

void ShelfManager::endFileRead(const std::shared_ptr<FileRead>& read) {
    read->stop = true;
    m_fileReads.remove(read->shelfID);
    for (const std::shared_ptr<AddOperation>& operation : std::exchange(read->waitingAdds, {}))
        appendNextBatch(operation->shelfID, operation->limit, operation);
}

// What the user had must outlive the next save: the stored list is kept, as an unreadable list is.
void ShelfManager::keepListOfUnreadableFile(const std::shared_ptr<FileRead>& read) {
    const QString path = storageDirectory() + u'/' + kShelvesFile;
    const QString kept = StoredFile::keepBytes(path, QStringLiteral("unreadable"), read->stored.bytes);
    if (kept.isEmpty()) {
        m_mayWriteShelves = false;
        qWarning("Brimvale: a stored file of shelf %s cannot be read and the shelf list %s cannot be copied "
                 "aside; shelves will not be saved in this session",
                 qPrintable(read->shelfID.toString(QUuid::WithoutBraces)), qPrintable(path));
        return;
    }
    if (kept != m_keptAside)
        qWarning("Brimvale: a stored file of shelf %s cannot be read and is left out; the shelf list %s is "
                 "kept as %s",
                 qPrintable(read->shelfID.toString(QUuid::WithoutBraces)), qPrintable(path),
                 qPrintable(kept));
    m_keptAside = kept;
}

std::optional<QList<Shelf>> ShelfManager::decodeShelves(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    // Shelves decode independently of each other, so the pool's free threads help with a large list. A
    // small one is decoded here alone: starting the pool's threads (and their malloc arenas) costs more.
    const QJsonArray array = document.array();
    const QList<QJsonValue> values(array.begin(), array.end());
    const auto decode = [](const QJsonValue& value) { return Shelf::fromJson(value); };
    QSemaphore helpersDone;
    QList<std::optional<Shelf>> decoded(values.size());
    std::optional<Shelf>* const out = decoded.data();
    std::atomic<qsizetype> next = 0;
    const auto decodeRest = [&] {
        for (qsizetype i = next++; i < values.size(); i = next++)
            out[i] = decode(values[i]);
    };
    int helpers = 0;
    if (bytes.size() >= parallelDecodeBytes) {
        // Only threads the pool has free: one busy with other work would keep this one waiting.
        QThreadPool* pool = QThreadPool::globalInstance();
        const qsizetype wanted = std::min<qsizetype>(pool->maxThreadCount(), values.size()) - 1;
        while (helpers < wanted && pool->tryStart([&] {
            decodeRest();
            helpersDone.release();
        }))
            ++helpers;
    }
    decodeRest();
    helpersDone.acquire(helpers);
    QList<Shelf> shelves;
    shelves.reserve(decoded.size());
    for (const std::optional<Shelf>& shelf : decoded) {
        if (!shelf)
            return std::nullopt;
        shelves.append(*shelf);
    }
    return shelves;
}

// The list starts empty, but what the user had must outlive the next save.
void ShelfManager::keepUnreadableShelves(const QString& path) {
    m_shelvesUnreadable = true;
    m_keptAside = StoredFile::keepCopy(path, QStringLiteral("unreadable"));
    if (m_keptAside.isEmpty()) {
        m_mayWriteShelves = false;
        qWarning("Brimvale: the shelf list %s cannot be read and cannot be copied aside; shelves will not be "
                 "saved in this session",
                 qPrintable(path));
    } else {
        qWarning("Brimvale: the shelf list %s cannot be read; it is kept as %s", qPrintable(path),
                 qPrintable(m_keptAside));
    }
}

void ShelfManager::syncShelfHotkeys() {
    // After an unreadable list no shelf is known, and pruning would wipe every shelf's shortcut.
    if (!m_shelvesUnreadable) {
        QSet<QUuid> ids;
        for (const Shelf& shelf : std::as_const(m_shelves))
            ids.insert(shelf.id);
        AppSettings::shared().pruneShelfHotkeys(ids);
    }
    Q_EMIT shelfHotkeysPruned();
}

void ShelfManager::flushPendingSave() {
    appendWaitingAdds();
    m_saveDebouncer.flush();
    // Not only while the delay runs: a test may have swapped the scheduler under it.
    saveVisibility();
    StoredFileWriter::shared().flush();
}

void ShelfManager::prepareToQuit(bool notifyViews) {
    m_notifyViews = m_notifyViews && notifyViews;
    Q_EMIT quitting();
    flushPendingSave();
    // Files still unread are saved as they were stored.
    for (const std::shared_ptr<FileRead>& read : std::as_const(m_fileReads))
        read->stop = true;
}

void ShelfManager::saveShelves() {
    m_saveDebouncer.cancel();
    if (!m_mayWriteShelves)
        return;
    // A copy shares the shelves' data; the list is encoded on the writer's thread. Stored files that are
    // not read yet are written as they were stored.
    struct Unread {
        QUuid shelfID;
        StoredShelfList::Files stored;
        qsizetype from = 0;
    };
    QList<Unread> unread;
    for (const std::shared_ptr<FileRead>& read : std::as_const(m_fileReads))
        unread.append({read->shelfID, read->stored, read->handed});
    StoredFileWriter::shared().writeInPieces(
        storageDirectory() + u'/' + kShelvesFile,
        [shelves = m_shelves, unread = std::move(unread)](const FileOps::Put& put) {
            QHash<QUuid, QByteArrayView> records;
            for (const Unread& u : unread)
                records.insert(u.shelfID, u.stored.from(u.from));
            ShelfListJson::write(shelves, records, put);
        });
}

void ShelfManager::saveOpenShelfIDs() {
    m_openIDsUnsaved = false;
    writeIdentifierFile(storageDirectory() + u'/' + kOpenShelvesFile, m_openShelfIDs);
}

void ShelfManager::saveHiddenShelfIDs() {
    m_hiddenIDsUnsaved = false;
    writeIdentifierFile(storageDirectory() + u'/' + kHiddenShelvesFile, m_userHiddenShelfIDs);
}

void ShelfManager::scheduleVisibilitySave(bool open, bool hidden) {
    m_openIDsUnsaved = m_openIDsUnsaved || open;
    m_hiddenIDsUnsaved = m_hiddenIDsUnsaved || hidden;
    m_visibilitySaveDebouncer.trigger();
}

void ShelfManager::saveVisibility() {
    m_visibilitySaveDebouncer.cancel();
    if (m_openIDsUnsaved)
        saveOpenShelfIDs();
    if (m_hiddenIDsUnsaved)
        saveHiddenShelfIDs();
}

qsizetype ShelfManager::storedOpenShelfCount() {
    const auto ids = readIdentifierFile(AppPaths::applicationSupportPath() + u'/' + kOpenShelvesFile);
    return ids ? ids->size() : 0;
}

void ShelfManager::loadOpenShelfIDs() {
    if (auto ids = readIdentifierFile(storageDirectory() + u'/' + kOpenShelvesFile))
        setOpenShelfIDs(*ids);
}

void ShelfManager::loadHiddenShelfIDs() {
    if (auto ids = readIdentifierFile(storageDirectory() + u'/' + kHiddenShelvesFile))
        setUserHiddenShelfIDs(*ids);
}

// --- Visibility ---

void ShelfManager::bumpVisibilityVersion() {
    ++m_windowVisibilityVersion;
    Q_EMIT windowVisibilityVersionChanged();
}

void ShelfManager::markShelfOpen(const QUuid& id) {
    m_openShelfIDs.insert(id);
    recordOpenStateChange(id);
}

void ShelfManager::markShelfClosed(const QUuid& id) {
    m_openShelfIDs.remove(id);
    recordOpenStateChange(id);
}

// Opening or closing a window also ends the user's hiding of that shelf.
void ShelfManager::recordOpenStateChange(const QUuid& id) {
    Q_EMIT openShelfIDsChanged();
    m_userHiddenShelfIDs.remove(id);
    Q_EMIT userHiddenShelfIDsChanged();
    bumpVisibilityVersion();
    scheduleVisibilitySave(true, true);
}

void ShelfManager::unhideShelf(const QUuid& id) {
    m_userHiddenShelfIDs.remove(id);
    Q_EMIT userHiddenShelfIDsChanged();
    bumpVisibilityVersion();
    scheduleVisibilitySave(false, true);
}

void ShelfManager::hideShelf(const QUuid& id) {
    m_userHiddenShelfIDs.insert(id);
    Q_EMIT userHiddenShelfIDsChanged();
    bumpVisibilityVersion();
    scheduleVisibilitySave(false, true);
}

// --- Removal ---

void ShelfManager::closeWindowsOfShelf(const QUuid& id) {
    if (ShelfWindowLocator* locator = ShelfWindowLocator::shared())
        locator->closeWindowsOfShelf(id);
}

void ShelfManager::removeStorageFolder(const QUuid& id) {
    // Through a linked "Shelves" folder the storage would lie elsewhere: leave it alone then.
    if (!isRealFolder(Shelf::shelvesFolderPath()))
        return;
    // A shelf of many files takes a while to remove; the pool is waited for when the program ends.
    QThreadPool::globalInstance()->start([path = Shelf::storageFolderPath(id)] { removeEntry(path); });
}

void ShelfManager::deleteShelf(const Shelf& shelf) {
    closeWindowsOfShelf(shelf.id);
    AppSettings::shared().removeShelfHotkeys(shelf.id);
    Scheduler::shared().after(kRemovalDelayMs, this, [this, shelf] { finishDeleteShelf(shelf); });
}

void ShelfManager::finishDeleteShelf(const Shelf& shelf) {
    m_openShelfIDs.remove(shelf.id);
    Q_EMIT openShelfIDsChanged();
    const qsizetype removed =
        m_shelves.removeIf([&shelf](const Shelf& candidate) { return candidate.id == shelf.id; });
    m_shelfIndexesStale = true;
    if (removed > 0)
        shelvesDidChange();
    removeStorageFolder(shelf.id);
    scheduleVisibilitySave(true, false);
}

void ShelfManager::removeAllShelves() {
    // The shelves to remove are those of this moment; one made before the second step stays.
    QList<QUuid> ids;
    for (const Shelf& shelf : std::as_const(m_shelves))
        ids.append(shelf.id);
    for (const QUuid& id : std::as_const(ids))
        closeWindowsOfShelf(id);
    for (const QUuid& id : std::as_const(ids))
        AppSettings::shared().removeShelfHotkeys(id);
    Scheduler::shared().after(kRemovalDelayMs, this, [this, ids] { finishRemoveAllShelves(ids); });
}

void ShelfManager::finishRemoveAllShelves(const QList<QUuid>& ids) {
    const QSet<QUuid> removing(ids.begin(), ids.end());
    for (const QUuid& id : ids)
        removeStorageFolder(id);
    m_shelves.removeIf([&removing](const Shelf& shelf) { return removing.contains(shelf.id); });
    m_shelfIndexesStale = true;
    shelvesDidChange();
    QSet<QUuid> open;
    for (const Shelf& shelf : std::as_const(m_shelves)) {
        if (m_openShelfIDs.contains(shelf.id))
            open.insert(shelf.id);
    }
    setOpenShelfIDs(open);
    scheduleVisibilitySave(true, false);
}

// --- Files ---

ShelfFileIndex& ShelfManager::fileIndex(const QUuid& shelfID, const QList<ShelfFile>& files) {
    if (m_fileIndexes.size() > m_shelves.size()) {
        // Shelves were removed: their indexes keep the old lists alive.
        m_fileIndexes.removeIf(
            [this](QHash<QUuid, ShelfFileIndex>::iterator it) { return indexOfShelf(it.key()) < 0; });
        m_addingURLs.removeIf(
            [this](QHash<QUuid, QSet<QUrl>>::iterator it) { return indexOfShelf(it.key()) < 0; });
    }
    ShelfFileIndex& index = m_fileIndexes[shelfID];
    if (!index.describes(files))
        index = ShelfFileIndex::fromCache(files, index);
    return index;
}

void ShelfManager::adoptResolutions(const QUuid& shelfID,
                                    const QList<ShelfFileIndex::Resolution>& resolutions) {
    const int index = indexOfShelf(shelfID);
    if (index >= 0)
        fileIndex(shelfID, std::as_const(m_shelves)[index].files).adopt(resolutions);
}

qsizetype ShelfManager::addFiles(const QList<QUrl>& urls, const QUuid& shelfID) {
    const int index = indexOfShelf(shelfID);
    if (index < 0)
        return 0;
    const QList<ShelfFile>& files = std::as_const(m_shelves)[index].files;
    const ShelfFileIndex& known = fileIndex(shelfID, files);
    // A file an earlier call is still bookmarking will not be added twice: it does not count again.
    QSet<QUrl>& adding = m_addingURLs[shelfID];
    const qint64 limit = AppSettings::shared().maxFilesPerShelf();
    const qint64 count = files.size();
    QList<QUrl> accepted;
    for (const QUrl& given : urls) {
        const IncomingPath::Checked checked = IncomingPath::checkFileURL(given);
        if (checked.refusal != IncomingPath::Refusal::None) {
            qWarning("Brimvale: %s is not added to the shelf: %s", qPrintable(given.toDisplayString()),
                     qPrintable(IncomingPath::reason(checked.refusal)));
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(checked.path);
        if (known.contains(url) || adding.contains(url))
            continue;
        if (limit > 0 && count + accepted.size() >= limit)
            break;
        accepted.append(url);
        adding.insert(url);
    }
    if (accepted.isEmpty())
        return 0;
    m_addOperations.removeIf([](const std::shared_ptr<AddOperation>& earlier) {
        const QMutexLocker lock(&earlier->mutex);
        return earlier->allHandedOver && earlier->ready.isEmpty();
    });
    auto operation = std::make_shared<AddOperation>();
    operation->shelfID = shelfID;
    operation->limit = limit;
    m_addOperations.append(operation);
    // One add after another: files handed over in separate calls (a paste adds each URL on its own)
    // land in the order of the calls. Each worker waits for the one before it; that one was started
    // first, so it never waits for a worker that has no thread.
    std::shared_future<void> previous = m_lastAddDone;
    m_lastAddDone = operation->done.get_future().share();
    QThreadPool::globalInstance()->start([manager = QPointer<ShelfManager>(this), shelfID, limit, accepted,
                                          files, operation, previous]() mutable {
        if (previous.valid())
            previous.wait();
        makeBookmarkedFiles(std::move(manager), shelfID, limit, std::move(accepted), std::move(files),
                            operation);
        operation->done.set_value();
    });
    return accepted.size();
}

void ShelfManager::makeBookmarkedFiles(QPointer<ShelfManager> manager, QUuid shelfID, qint64 limit,
                                       QList<QUrl> urls, QList<ShelfFile> shelfFiles,
                                       std::shared_ptr<AddOperation> operation) {
    QCoreApplication* app = QCoreApplication::instance();
    // Only a file of the shelf whose bookmark names the inode of an added file can resolve to it: those
    // are found again here, before their batch is checked on the main thread. The rest of the shelf is
    // left alone, so that an add costs the same on a shelf of any size.
    std::optional<ShelfFileIndex::Candidates> candidates(std::in_place, shelfFiles);
    shelfFiles.clear();
    Bookmark::Resolver resolver;
    QSet<qsizetype> resolved;
    const auto resolveCandidates = [&](const QList<NewFile>& batch) {
        QList<ShelfFileIndex::Resolution> resolutions;
        for (const NewFile& added : batch) {
            if (!added.first.bookmarkData)
                continue;
            for (const qsizetype at : candidates->of(*added.first.bookmarkData)) {
                if (resolved.contains(at))
                    continue;
                resolved.insert(at);
                const ShelfFile& file = candidates->file(at);
                resolutions.append({file.id, *file.bookmarkData, file.resolvedURL(resolver)});
            }
        }
        if (resolutions.isEmpty() || !app)
            return;
        QMetaObject::invokeMethod(
            app,
            [manager, shelfID, resolutions] {
                if (manager)
                    manager->adoptResolutions(shelfID, resolutions);
            },
            Qt::QueuedConnection);
    };

    QList<NewFile> pending;
    pending.reserve(kBatchSize);
    const auto flush = [&](bool last) {
        if (!pending.isEmpty())
            resolveCandidates(pending);
        // Still holding the shelf's list when the main thread appends would make it copy the list whole.
        if (last)
            candidates.reset();
        if (pending.isEmpty())
            return;
        bool schedule = false;
        {
            const QMutexLocker lock(&operation->mutex);
            operation->ready.append(pending);
            schedule = !operation->appendScheduled;
            operation->appendScheduled = true;
        }
        if (schedule && app) {
            // Runs on the main thread, where the manager is looked at; batches for a gone manager are
            // dropped.
            QMetaObject::invokeMethod(
                app,
                [manager, shelfID, limit, operation] {
                    if (manager)
                        manager->appendNextBatch(shelfID, limit, operation);
                },
                Qt::QueuedConnection);
        }
        pending.clear();
        pending.reserve(kBatchSize);
    };
    for (const QUrl& url : std::as_const(urls)) {
        ShelfFile file{QUuid::createUuid(), url, std::nullopt, std::nullopt};
        if (url.isLocalFile())
            file.bookmarkData = Bookmark::create(url.toLocalFile());
        QUrl usable = file.resolvedURL();
        pending.append({std::move(file), std::move(usable)});
        if (pending.size() == kBatchSize)
            flush(false);
    }
    flush(true);
    const QMutexLocker lock(&operation->mutex);
    operation->allHandedOver = true;
}

void ShelfManager::appendNextBatch(const QUuid& shelfID, qint64 limit,
                                   const std::shared_ptr<AddOperation>& operation) {
    if (const std::shared_ptr<FileRead> read = m_fileReads.value(shelfID)) {
        read->waitingAdds.append(operation);
        return;
    }
    QList<NewFile> batch;
    bool more = false;
    {
        const QMutexLocker lock(&operation->mutex);
        if (!operation->ready.isEmpty())
            batch = operation->ready.takeFirst();
        more = !operation->ready.isEmpty();
        operation->appendScheduled = more;
    }
    appendNewFiles(batch, shelfID, limit);
    if (const auto adding = m_addingURLs.find(shelfID); adding != m_addingURLs.end()) {
        for (const NewFile& file : std::as_const(batch))
            adding->remove(file.first.url);
    }
    if (more)
        QTimer::singleShot(0, this,
                           [this, shelfID, limit, operation] { appendNextBatch(shelfID, limit, operation); });
}

void ShelfManager::appendWaitingAdds() {
    if (m_addOperations.isEmpty())
        return;
    // Each worker waits for the one before it: once the last is done, all are.
    if (m_lastAddDone.valid())
        m_lastAddDone.wait();
    const QList<std::shared_ptr<AddOperation>> operations = std::exchange(m_addOperations, {});
    // Added files come after the stored ones: those are read now.
    for (const std::shared_ptr<AddOperation>& operation : operations) {
        if (const std::shared_ptr<FileRead> read = m_fileReads.value(operation->shelfID)) {
            read->waitingAdds.clear();
            finishFileRead(operation->shelfID);
        }
    }
    for (const std::shared_ptr<AddOperation>& operation : operations) {
        QList<QList<NewFile>> batches;
        {
            const QMutexLocker lock(&operation->mutex);
            batches = std::exchange(operation->ready, {});
        }
        for (const QList<NewFile>& batch : std::as_const(batches)) {
            appendNewFiles(batch, operation->shelfID, operation->limit);
            if (const auto adding = m_addingURLs.find(operation->shelfID); adding != m_addingURLs.end()) {
                for (const NewFile& file : batch)
                    adding->remove(file.first.url);
            }
        }
    }
}

void ShelfManager::appendNewFiles(const QList<NewFile>& batch, const QUuid& shelfID, qint64 limit) {
    if (batch.isEmpty())
        return;
    const int index = indexOfShelf(shelfID);
    if (index < 0)
        return;
    QList<ShelfFile>& files = m_shelves[index].files;
    qint64 room = std::numeric_limits<qint64>::max();
    if (limit >= 1) {
        room = limit - files.size();
        if (room < 1)
            return;
    }
    ShelfFileIndex& known = fileIndex(shelfID, files);
    QList<NewFile> taken;
    QSet<QUrl> takenURLs;
    for (const NewFile& added : batch) {
        const ShelfFile& file = added.first;
        if (taken.size() >= room)
            break;
        if (known.contains(file.url) || takenURLs.contains(file.url))
            continue;
        taken.append(added);
        takenURLs.insert(file.url);
        takenURLs.insert(added.second);
    }
    if (taken.isEmpty())
        return;
    // No reserve: it would copy the whole list each time, for room for just these files.
    known.append(taken, files);
    shelvesDidChange();
}

void ShelfManager::moveFiles(const QList<ShelfFile>& files, const QUuid& sourceShelfID,
                             const QUuid& targetShelfID) {
    finishFileRead(sourceShelfID);
    finishFileRead(targetShelfID);
    const int source = indexOfShelf(sourceShelfID);
    const int target = indexOfShelf(targetShelfID);
    if (source < 0 || target < 0)
        return;
    QSet<QUuid> ids;
    for (const ShelfFile& file : files)
        ids.insert(file.id);
    QList<ShelfFile> moved;
    for (const ShelfFile& file : std::as_const(m_shelves[source].files)) {
        if (ids.contains(file.id))
            moved.append(file);
    }
    m_shelves[source].files.removeIf([&ids](const ShelfFile& file) { return ids.contains(file.id); });
    const ShelfFileIndex& known = fileIndex(targetShelfID, m_shelves[target].files);
    for (const ShelfFile& file : std::as_const(moved)) {
        if (!known.contains(file.url))
            m_shelves[target].files.append(file);
    }
    shelvesDidChange();
    saveShelves();
}

void ShelfManager::deleteOwnedFileCopy(const ShelfFile& file) {
    if (!file.url.isLocalFile())
        return;
    const QString path = QDir::cleanPath(file.url.toLocalFile());
    const QString pasted = AppPaths::pastedFiles();
    bool owned = file.sourceURL.has_value() || (!pasted.isEmpty() && isInside(path, pasted));
    for (const Shelf& shelf : std::as_const(m_shelves)) {
        if (owned)
            break;
        owned = isInside(path, QDir::cleanPath(Shelf::storageFolderPath(shelf.id)));
    }
    if (!owned)
        return;
    // Only what lies, links resolved, inside a shelf's storage folder or the private temporary folder.
    const QString real = realLocation(path);
    if (real.isEmpty())
        return;
    bool ours = isInside(real, QFileInfo(AppPaths::privateTemp()).canonicalFilePath()) ||
                (!pasted.isEmpty() && isInside(real, QFileInfo(pasted).canonicalFilePath()));
    for (const Shelf& shelf : std::as_const(m_shelves)) {
        if (ours)
            break;
        ours = isInside(real, QFileInfo(Shelf::storageFolderPath(shelf.id)).canonicalFilePath());
    }
    if (ours)
        removeEntry(real);
}
