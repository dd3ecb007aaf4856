/*
 * Serves a shelf's files as rows and collects, row by row, what is learnt about them from disk. A
 * view asks for a row's probe or thumbnail; the model resolves the file's path, asks the shared
 * loader once and returns what it has so far. The loader's answers come back by path, are matched
 * to files through the path index, and lead to dataChanged, upon which the view draws the row and
 * asks again. Three indexes have to agree with the file list: rows by id, states by id, and ids by
 * path.
 */
#include "shelf_ui/ShelfFileListModel.h"

#include "shelf/ByteCountText.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/FileIconCache.h"

#include <QCache>

#include <algorithm>
#include <climits>

namespace {
QString thumbnailKey(const QString& path, int edge) {
    // The path comes last, as in "112|/a/b.png", so that the thumbnails of a file in every size
    // can be found by the ending "|/a/b.png".
    return QString::number(edge) + QLatin1Char('|') + path;
}

// Thumbnails for every view of the program, by file and size; about 40 MB of 112-pixel squares.
QCache<QString, QPixmap>& thumbnailCache() {
    // The limit is in bytes, as handleThumbnail gives each picture its byte size as cost. At four
    // bytes a pixel a 112-pixel square costs 50,176, so about 835 of them fit.
    static QCache<QString, QPixmap> cache(40 * 1024 * 1024);
    return cache;
}

bool hasThumbnail(const QString& mimeName, bool withDocuments) {
    static const QSet<QString> images{QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                      QStringLiteral("image/tiff"), QStringLiteral("image/heic"),
                                      QStringLiteral("image/gif"), QStringLiteral("image/webp"),
                                      // What the MIME database names HEIC files: image/heic is its alias.
                                      QStringLiteral("image/heif")};
    static const QSet<QString> documents{QStringLiteral("image/svg+xml"), QStringLiteral("application/pdf")};
    return images.contains(mimeName) || (withDocuments && documents.contains(mimeName));
}
} // namespace

ShelfFileListModel::ShelfFileListModel(const ShelfSelection* selection, QObject* parent)
    : QAbstractListModel(parent)
    , m_selection(selection) {
    // The loader is shared, so answers to other models' questions arrive here too; both handlers
    // drop those this model has no use for.
    FileDetailLoader& loader = FileDetailLoader::shared();
    connect(&loader, &FileDetailLoader::probed, this, &ShelfFileListModel::handleProbe);
    connect(&loader, &FileDetailLoader::thumbnailReady, this, &ShelfFileListModel::handleThumbnail);
}

namespace {
// Both lists come from the shelf list, where a file that stayed keeps its very URL: comparing the shared
// data first spares taking each URL apart.
bool sameFile(const ShelfFile& a, const ShelfFile& b) {
    return a.id == b.id &&
           (const_cast<QUrl&>(a.url).data_ptr() == const_cast<QUrl&>(b.url).data_ptr() || a.url == b.url);
}
} // namespace

// Tries the cheapest change first: rows added at the end, then rows taken out, then a full reset.
// An unchanged list emits nothing, and the first filling of an empty list counts as an append.
void ShelfFileListModel::setFiles(const QList<ShelfFile>& files) {
    // A reference to m_files, not a copy: after the append below its size is the new one, while
    // `old` keeps the count from before.
    const QList<ShelfFile>& current = std::as_const(m_files);
    const qsizetype old = current.size();
    if (files.size() >= old && std::equal(current.cbegin(), current.cend(), files.cbegin(), sameFile)) {
        if (files.size() > old) {
            beginInsertRows({}, int(old), int(files.size() - 1));
            // Only the new records are copied: the list is not shared with the shelf list, which would
            // copy all of it on its next append. It grows by moving its records' bytes (reserving room
            // once it holds records would copy each of them instead).
            m_files.append(files.sliced(old));
            m_rows.reserve(m_files.size());
            for (int i = int(old); i < current.size(); ++i)
                m_rows.insert(current[i].id, i);
            // The new rows were entered with their right numbers, but the mark may only move on
            // when no row before them is stale.
            if (m_rowsValid == old)
                m_rowsValid = current.size();
            endInsertRows();
        }
        return;
    }
    // Removals keep the order of the rest: `files` is then what is left of this list, in its order.
    QList<std::pair<int, int>> removed; // runs of rows, first and last
    // With A B C D E before and A D now, B and C form the run 1–2 and E the run 4–4, and `next`
    // ends at 2, the size of the new list. If it ends short of that, some file is new, changed or
    // out of order, and the list is reset.
    qsizetype next = 0;
    for (int row = 0; row < old; ++row) {
        if (next < files.size() && sameFile(current[row], files[next])) {
            ++next;
        } else if (!removed.isEmpty() && removed.last().second == row - 1) {
            removed.last().second = row;
        } else {
            removed.append({row, row});
        }
    }
    if (next == files.size()) {
        // From the end, so that the rows of the runs before keep their numbers.
        for (auto run = removed.crbegin(); run != removed.crend(); ++run) {
            const auto [first, last] = *run;
            beginRemoveRows({}, first, last);
            for (int i = first; i <= last; ++i) {
                const QUuid& id = current[i].id;
                // Has to come before the state is removed, because the path is read from it.
                forgetPath(id);
                m_states.remove(id);
                m_rows.remove(id);
            }
            m_files.remove(first, last - first + 1);
            // Rows from `first` on have moved up, so their stored numbers are now too high. Files
            // stay in m_rows with the stale number until rowOf needs one.
            m_rowsValid = std::min<qsizetype>(m_rowsValid, first);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    // Taken before m_files is replaced, since `current` would show the new list afterwards.
    QHash<QUuid, QUrl> oldURLs;
    for (const ShelfFile& file : current)
        oldURLs.insert(file.id, file.url);
    m_files = files;
    // What was learnt about a file stays with it only while it stays where it was (a rename moves it).
    QHash<QUuid, RowState> states;
    for (const ShelfFile& file : files) {
        const auto it = m_states.constFind(file.id);
        if (it != m_states.constEnd() && oldURLs.value(file.id) == file.url)
            states.insert(file.id, *it);
    }
    m_states = std::move(states);
    // Comes after the states are in place, because the path index is built from them.
    rebuildRows();
    endResetModel();
}

void ShelfFileListModel::reserve(qsizetype count) {
    if (!m_files.isEmpty() || count <= 0)
        return;
    m_files.reserve(count);
    m_rows.reserve(count);
}

// Builds the row numbers and the path index from nothing. Files without a resolved path are left
// out of the path index.
void ShelfFileListModel::rebuildRows() {
    m_rows.clear();
    m_rows.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i)
        m_rows.insert(std::as_const(m_files)[i].id, i);
    m_rowsValid = m_files.size();
    m_idsByPath.clear();
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        if (!it->path.isEmpty())
            m_idsByPath[it->path].append(it.key());
    }
}

// Gives -1 for an id that is not in the list. It is const to callers but may renumber, hence the
// mutable members.
int ShelfFileListModel::rowOf(const QUuid& id) const {
    const auto it = m_rows.constFind(id);
    if (it == m_rows.constEnd())
        return -1;
    // A stale number is never below the mark: removals only shift rows up, so the stored number is
    // at least the true one, and that is at or past m_rowsValid.
    if (*it < m_rowsValid)
        return *it;
    // Rows after a removal are numbered again only when one of them is asked for.
    for (qsizetype i = m_rowsValid; i < m_files.size(); ++i)
        m_rows[m_files.at(i).id] = int(i);
    m_rowsValid = m_files.size();
    return m_rows.value(id, -1);
}

void ShelfFileListModel::forgetPath(const QUuid& id) {
    const auto state = m_states.constFind(id);
    if (state == m_states.constEnd() || state->path.isEmpty())
        return;
    const auto ids = m_idsByPath.find(state->path);
    if (ids == m_idsByPath.end())
        return;
    ids->removeAll(id);
    // Paths without files are dropped, so that the index does not grow with every file that has
    // come and gone.
    if (ids->isEmpty())
        m_idsByPath.erase(ids);
}

int ShelfFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_files.size());
}

QModelIndex ShelfFileListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= m_files.size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

QVariant ShelfFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const ShelfFile& file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return displayName(file);
    case FileRole:
        return QVariant::fromValue(file.id);
    case SelectedRole:
        // Without a selection object each row counts as not selected.
        return m_selection && m_selection->isFileSelected(file.id);
    default:
        return {};
    }
}

// Trailing slashes are cut first, so that a folder has a name too: "/docs/pics/" gives "pics". The
// root stays "/".
QString ShelfFileListModel::displayName(const ShelfFile& file) {
    QString path = file.url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

ShelfFileListModel::RowState& ShelfFileListModel::stateAt(int row) {
    // Creates an empty state on first use. The reference stays good through resolve, which adds
    // nothing to m_states.
    RowState& state = m_states[m_files.at(row).id];
    if (!state.resolved)
        resolve(row, state);
    return state;
}

// A file moved or renamed outside the program is found again through its bookmark.
void ShelfFileListModel::resolve(int row, RowState& state) {
    const ShelfFile& file = m_files.at(row);
    // One resolver serves all rows until retryAt or forgetProbes drops it.
    if (!m_resolver)
        m_resolver.emplace();
    const QString path = file.resolvedURL(*m_resolver).toLocalFile();
    state.resolved = true;
    // With the path unchanged the last probe is kept: rows go on showing it while a new one is
    // under way, and handleProbe can compare the two. A new path discards it, as it described
    // another place.
    if (path == state.path)
        return;
    if (!state.path.isEmpty()) {
        auto ids = m_idsByPath.find(state.path);
        if (ids != m_idsByPath.end()) {
            ids->removeAll(file.id);
            if (ids->isEmpty())
                m_idsByPath.erase(ids);
        }
    }
    state.path = path;
    state.probe.reset();
    if (!path.isEmpty())
        m_idsByPath[path].append(file.id);
}

QString ShelfFileListModel::pathAt(int row) {
    return stateAt(row).path;
}

std::optional<FileProbe> ShelfFileListModel::probeAt(int row) {
    RowState& state = m_states[m_files.at(row).id];
    if (!state.probeAsked) {
        state.probeAsked = true;
        // The path has to be in the index before the question goes out, or handleProbe would find
        // no file for the answer.
        resolve(row, state);
        FileDetailLoader::shared().probe(state.path);
    }
    return state.probe;
}

QString ShelfFileListModel::sizeTextAt(int row) {
    const std::optional<FileProbe> probe = probeAt(row);
    return probe && probe->size ? ByteCountText::fileStyle(*probe->size) : QString();
}

QString ShelfFileListModel::mimeNameAt(int row) {
    const std::optional<FileProbe> probe = probeAt(row);
    // Before the answer, and for a missing file, the type is guessed from the extension.
    if (probe && probe->exists)
        return probe->isDir ? QStringLiteral("inode/directory") : probe->mimeName;
    return FileIconCache::mimeNameByExtension(pathAt(row));
}

QPixmap ShelfFileListModel::thumbnailAt(int row, int edge, bool withDocuments) {
    const std::optional<FileProbe> probe = probeAt(row);
    // The type by content decides, so no thumbnail is asked for before the probe is back.
    if (!probe || !probe->exists || probe->isDir || !hasThumbnail(probe->mimeName, withDocuments))
        return {};
    const QString path = pathAt(row);
    const QString key = thumbnailKey(path, edge);
    if (const QPixmap* cached = thumbnailCache().object(key))
        return *cached;
    // Keeps repaints from asking again for a picture that is under way or has failed. One that the
    // cache has since pushed out is in neither set and is asked for anew.
    if (!m_thumbnailsFailed.contains(key) && !m_thumbnailsAsked.contains(key)) {
        m_thumbnailsAsked.insert(key);
        FileDetailLoader::shared().thumbnail(path, edge);
    }
    return {};
}

void ShelfFileListModel::retryAt(int row) {
    RowState& state = stateAt(row);
    const bool unreadSize = state.probe && state.probe->exists && !state.probe->isDir && !state.probe->size;
    if (unreadSize || (state.probe && !state.probe->exists)) {
        state.probeAsked = false;
        m_resolver.reset();
        probeAt(row);
    }
    // Read after the probe was asked, which may have resolved the file to a new path.
    const QString suffix = QLatin1Char('|') + state.path;
    for (auto it = m_thumbnailsFailed.begin(); it != m_thumbnailsFailed.end();)
        it = it->endsWith(suffix) ? m_thumbnailsFailed.erase(it) : std::next(it);
}

// Paths and probes stay, so rows keep their look until the new answers arrive. No signal goes out;
// the questions are asked by the next drawing.
void ShelfFileListModel::forgetProbes() {
    for (RowState& state : m_states)
        state.probeAsked = false;
    // Folders are read afresh for files that moved meanwhile.
    m_resolver.reset();
}

void ShelfFileListModel::setDragging(const QUuid& id, bool dragging) {
    if (dragging)
        m_dragging.insert(id);
    else
        m_dragging.remove(id);
    if (const int row = rowOf(id); row >= 0)
        emit dataChanged(index(row), index(row));
}

void ShelfFileListModel::emitRowChanged(const QString& path) {
    // Loops over a copy of the ids, so a receiver of dataChanged may cause changes to the index
    // meanwhile.
    for (const QUuid& id : m_idsByPath.value(path)) {
        if (const int row = rowOf(id); row >= 0)
            emit dataChanged(index(row), index(row));
    }
}

void ShelfFileListModel::handleProbe(const QString& path, const FileProbe& probe) {
    const auto ids = m_idsByPath.constFind(path);
    if (ids == m_idsByPath.constEnd())
        return;
    bool changed = false;
    for (const QUuid& id : *ids) {
        if (auto state = m_states.find(id); state != m_states.end()) {
            const std::optional<FileProbe>& was = state->probe;
            // `was` refers to the stored probe itself, so the comparison has to come before the
            // assignment. A first answer is no change and leaves cached thumbnails alone.
            changed = changed || (was && (was->exists != probe.exists || was->isDir != probe.isDir ||
                                          was->size != probe.size || was->mimeName != probe.mimeName));
            state->probe = probe;
        }
    }
    // A file that changed on disk gets a new thumbnail.
    if (changed) {
        const QString suffix = QLatin1Char('|') + path;
        const QList<QString> keys = thumbnailCache().keys();
        for (const QString& key : keys) {
            if (key.endsWith(suffix))
                thumbnailCache().remove(key);
        }
        for (auto it = m_thumbnailsFailed.begin(); it != m_thumbnailsFailed.end();)
            it = it->endsWith(suffix) ? m_thumbnailsFailed.erase(it) : std::next(it);
    }
    emitRowChanged(path);
}

void ShelfFileListModel::handleThumbnail(const QString& path, int edge, const QImage& image) {
    const QString key = thumbnailKey(path, edge);
    // Only a thumbnail this model asked for is taken, and only once.
    if (!m_thumbnailsAsked.remove(key))
        return;
    if (image.isNull()) {
        // Stays failed until retryAt or a changed probe clears it.
        m_thumbnailsFailed.insert(key);
        return;
    }
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    // The cache owns the pixmap from here on and may delete it at once if it exceeds the limit, so
    // it is not used again. The cost is cast to int, hence the clamp.
    thumbnailCache().insert(key, pixmap, int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
    emitRowChanged(path);
}
