/*
 * Gathers the files of all shelf entries into one list and places them one by one in a single
 * folder, settling name clashes by the chosen mode. The asynchronous entry point notes the stop
 * count, hands the synchronous run to the thread pool and queues the result back to the
 * application's thread. Each gathered file remembers the shelf entry it came from, so that after a
 * move an entry is reported only if all its files went. The stop count is the only state that runs
 * share.
 */
#include "tools/flatten/FlattenEngine.h"

#include "platform/FileOps.h"
#include "platform/PathExtension.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {
const QString kDuplicatesFolder = QStringLiteral("_Duplicates");

// Counts the calls of stopRunning(): a run stops once it differs from the count at its start.
std::atomic<quint64> stopCount{0};

QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

// Follows links, so a link to a folder counts as a folder here.
bool isDirectory(const QString& path) {
    struct stat st {};
    return ::stat(enc(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A dangling link counts as absent here, unlike in existsAtAll().
bool existsFollowingLinks(const QString& path) {
    struct stat st {};
    return ::stat(enc(path).constData(), &st) == 0;
}

// A dangling link counts as something: nothing may be created over it.
bool existsAtAll(const QString& path) {
    struct stat st {};
    return ::lstat(enc(path).constData(), &st) == 0;
}

// Nanoseconds since the epoch; the distant past when the date cannot be had.
__int128 modificationTime(const QString& path) {
    struct stat st {};
    if (::lstat(enc(path).constData(), &st) != 0)
        return std::numeric_limits<qint64>::min();
    return __int128(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A lone "/" stays as it is. Without the cut, lastComponent() would give an empty name for
// "/a/b/".
QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

struct Source {
    QString path;
    qsizetype owner; // index of the shelf file it came from
};

// Every entry below `folder` that is not a directory, hidden entries and everything below hidden
// folders left out. Linked folders are neither kept nor entered. Unreadable folders give nothing.
void gatherFolder(const QString& folder, qsizetype owner, std::vector<Source>& out,
                  const std::function<bool()>& stopped) {
    // Checked once per folder. A list cut short here does no harm as long as `stopped` stays true,
    // because the placement loop then breaks before its first file.
    if (stopped && stopped())
        return;
    DIR* dir = ::opendir(enc(folder).constData());
    if (!dir)
        return;
    // The folder is read to its end and closed before any descent, so deep trees do not hold one
    // open handle per level.
    std::vector<std::pair<QByteArray, unsigned char>> entries;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            entries.emplace_back(QByteArray(entry->d_name), entry->d_type);
    }
    ::closedir(dir);
    // readdir() gives no fixed order. Sorting makes it repeatable which of two files with the same
    // name comes first and takes the plain name.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, type] : entries) {
        const QString child = folder + QLatin1Char('/') + QFile::decodeName(name);
        bool realFolder = type == DT_DIR;
        // Some file systems do not report the type with the entry, so it is asked for; lstat keeps
        // a linked folder from passing as a real one.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            realFolder = ::lstat(enc(child).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (realFolder)
            gatherFolder(child, owner, out, stopped);
        else if ((type != DT_LNK && type != DT_UNKNOWN) || !isDirectory(child))
            out.push_back({child, owner});
    }
}

// Places one file after another in the destination and counts each into the result. It keeps only
// a reference to the `beforePlacing` callback, which must therefore outlive it.
class Placer final {
public:
    Placer(QString destination, FlattenDuplicateMode mode, FlattenOperation operation,
           const std::function<void(const QString&)>& beforePlacing)
        : m_destination(std::move(destination))
        , m_duplicates(m_destination + QLatin1Char('/') + kDuplicatesFolder)
        , m_mode(mode)
        , m_move(operation == FlattenOperation::move)
        , m_beforePlacing(beforePlacing) {}

    // True when the file was moved away from its place.
    bool place(const QString& source, FlattenResult& result) {
        const QString name = lastComponent(source);
        const QString target = m_destination + QLatin1Char('/') + name;

        // This check only picks the usual path. What decides is the creation itself, which refuses
        // an existing target, so a file that appears in between is not overwritten.
        if (!existsFollowingLinks(target)) {
            const FileOps::Result r = create(source, target);
            if (r.ok()) {
                count(result);
                return m_move;
            }
            // Something appeared at the target since the check: it is a clash like any other.
            if (r.code != EEXIST) {
                result.errors << QStringLiteral("Could not process %1: %2").arg(name, r.message);
                return false;
            }
        }

        if (m_mode == FlattenDuplicateMode::keepForReview)
            return setAside(source, name, result);

        // Only a strictly newer source replaces the target. With equal dates both stay and no
        // error is noted, which also covers a source that already lies at its target. A source
        // left behind this way counts as not moved, so its entry stays on the shelf.
        if (modificationTime(source) <= modificationTime(target))
            return false;
        const FileOps::Result r =
            m_move ? FileOps::replaceWithMove(source, target) : FileOps::replaceWithCopy(source, target);
        if (!r.ok()) {
            result.errors << QStringLiteral("Could not overwrite %1: %2").arg(name, r.message);
            return false;
        }
        count(result);
        return m_move;
    }

private:
    // The callback runs after the caller's search for a free path and right before the creation,
    // so whatever it puts at the target meets the EEXIST handling.
    FileOps::Result create(const QString& source, const QString& target) const {
        if (m_beforePlacing)
            m_beforePlacing(target);
        return m_move ? FileOps::moveNoReplace(source, target) : FileOps::copyNoReplace(source, target);
    }

    bool setAside(const QString& source, const QString& name, FlattenResult& result) {
        FileOps::createFolder(m_duplicates); // a failure shows in the placement below
        FileOps::Result r;
        // A name taken between the search and the placement sends us on to the next free one.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // The free name is searched anew on each attempt, since the one found before has just
            // been taken. Any outcome other than EEXIST, success included, ends the loop.
            r = create(source, FlattenEngine::duplicateName(name, m_duplicates));
            if (r.code != EEXIST)
                break;
        }
        if (!r.ok()) {
            result.errors << QStringLiteral("Could not move duplicate %1: %2").arg(name, r.message);
            return false;
        }
        count(result);
        ++result.duplicatesMoved;
        return m_move;
    }

    // The conditional picks the counter itself, not its value, so the increment lands in the
    // result.
    void count(FlattenResult& result) const { ++(m_move ? result.filesMoved : result.filesCopied); }

    // Members are initialised in the order of declaration, and m_duplicates is built from
    // m_destination, so the destination has to stay first.
    const QString m_destination;
    const QString m_duplicates;
    const FlattenDuplicateMode m_mode;
    const bool m_move;
    const std::function<void(const QString&)>& m_beforePlacing;
};
} // namespace

// Runs started later take the raised count as their start value and are not affected.
void FlattenEngine::stopRunning() {
    ++stopCount;
}

void FlattenEngine::run(const QList<ShelfFile>& files, const QUrl& destination,
                        FlattenDuplicateMode duplicateMode, FlattenOperation operation,
                        Completion completion) {
    // A static initialiser runs once per process, so the quit signal is connected a single time
    // however many runs follow. The application object must exist by the first call.
    static const bool quitWatched = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), &FlattenEngine::stopRunning);
        return true;
    }();
    (void)quitWatched;
    // Read before the task is queued, so a stop that comes while it still waits for a pool thread
    // counts too.
    const quint64 startCount = stopCount;
    QThreadPool::globalInstance()->start([files, destination, duplicateMode, operation, startCount,
                                          completion = std::move(completion)]() mutable {
        FlattenResult result = flatten(files, destination, duplicateMode, operation, {},
                                       [startCount] { return stopCount != startCount; });
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // With the application as context object the call is delivered by the event loop of its
        // thread, not on the pool thread.
        QMetaObject::invokeMethod(
            app, [completion = std::move(completion), result = std::move(result)] { completion(result); },
            Qt::QueuedConnection);
    });
}

// If the destination folder cannot be created, the run ends with that single error and touches no
// source.
FlattenResult FlattenEngine::flatten(const QList<ShelfFile>& files, const QUrl& destination,
                                     FlattenDuplicateMode duplicateMode, FlattenOperation operation,
                                     const std::function<void(const QString&)>& beforePlacing,
                                     const std::function<bool()>& stopped) {
    FlattenResult result;
    const QString folder = withoutTrailingSlashes(destination.toLocalFile());
    if (const FileOps::Result r = FileOps::createFolder(folder); !r.ok()) {
        result.errors << QStringLiteral("Could not create destination folder: %1").arg(r.message);
        return result;
    }

    // Everything is gathered before the first placement, so nothing this run writes is gathered.
    std::vector<Source> sources;
    Bookmark::Resolver resolver;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = withoutTrailingSlashes(files[i].resolvedURL(resolver).toLocalFile());
        if (isDirectory(path))
            gatherFolder(path, i, sources, stopped);
        else
            sources.push_back({path, i});
    }

    // Both tallies are indexed by position in `files`, the `owner` of each source.
    std::vector<qsizetype> gathered(std::size_t(files.size()), 0);
    std::vector<qsizetype> moved(std::size_t(files.size()), 0);
    Placer placer(folder, duplicateMode, operation, beforePlacing);
    // A file of a folder that was not placed (a stop came first) keeps the folder's entry on the shelf.
    for (const Source& source : sources)
        ++gathered[std::size_t(source.owner)];
    for (const Source& source : sources) {
        if (stopped && stopped())
            break;
        if (placer.place(source.path, result))
            ++moved[std::size_t(source.owner)];
    }

    if (operation == FlattenOperation::move) {
        // A folder with three files of which two were moved (3 against 2) stays on the shelf. The
        // test for more than zero keeps out an empty folder, where 0 would equal 0.
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (gathered[std::size_t(i)] > 0 && moved[std::size_t(i)] == gathered[std::size_t(i)])
                result.movedFileIDs << files[i].id;
        }
    }
    return result;
}

// With "photo.jpg" and "photo (1).jpg" taken, the result is "photo (2).jpg". The name is only
// found, not reserved, so the caller must still create it without replacing.
QString FlattenEngine::duplicateName(const QString& fileName, const QString& folder) {
    QString candidate = folder + QLatin1Char('/') + fileName;
    const QString extension = pathExtension(fileName);
    const QString base = deletingPathExtension(fileName);
    for (qint64 n = 1; existsAtAll(candidate); ++n) {
        QString name = base + QStringLiteral(" (%1)").arg(n);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        candidate = folder + QLatin1Char('/') + name;
    }
    return candidate;
}
