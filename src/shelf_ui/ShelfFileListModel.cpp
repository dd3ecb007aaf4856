#include "shelf_ui/ShelfFileListModel.h"

#include "shelf/ByteCountText.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/FileIconCache.h"

#include <QCache>

#include <algorithm>
#include <climits>

namespace {
QString thumbnailKey(const QString& path, int edge) {
    return QString::number(edge) + QLatin1Char('|') + path;
}

// Thumbnails for every view of the program, by file and size; about 40 MB of 112-pixel squares.
QCache<QString, QPixmap>& thumbnailCache() {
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
    FileDetailLoader& loader = FileDetailLoader::shared();
    connect(&loader, &FileDetailLoader::probed, this, &ShelfFileListModel::handleProbe);
    connect(&loader, &FileDetailLoader::thumbnailReady, this, &ShelfFileListModel::handleThumbnail);
}

void ShelfFileListModel::setFiles(const QList<ShelfFile>& files) {
    const qsizetype old = m_files.size();
    const bool samePrefix =
        files.size() >= old &&
        std::equal(m_files.cbegin(), m_files.cend(), files.cbegin(),
                   [](const ShelfFile& a, const ShelfFile& b) { return a.id == b.id && a.url == b.url; });
    if (samePrefix) {
        if (files.size() > old) {
            beginInsertRows({}, int(old), int(files.size() - 1));
            m_files = files;
            // Rows that stay keep their numbers: only the new ones are indexed.
            m_rows.reserve(m_files.size());
            for (int i = int(old); i < m_files.size(); ++i)
                m_rows.insert(m_files[i].id, i);
            endInsertRows();
        }
        return;
    }
    // Removals keep the order of the rest: take the rows out in runs from the end.
    QSet<QUuid> kept;
    kept.reserve(files.size());
    for (const ShelfFile& file : files)
        kept.insert(file.id);
    QList<ShelfFile> remaining;
    for (const ShelfFile& file : std::as_const(m_files)) {
        if (kept.contains(file.id))
            remaining.append(file);
    }
    if (remaining == files) {
        for (int last = int(m_files.size()) - 1; last >= 0;) {
            if (kept.contains(m_files[last].id)) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !kept.contains(m_files[first - 1].id))
                --first;
            beginRemoveRows({}, first, last);
            for (int i = first; i <= last; ++i)
                m_states.remove(m_files[i].id);
            m_files.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
        rebuildRows();
        return;
    }
    beginResetModel();
    QHash<QUuid, QUrl> oldURLs;
    for (const ShelfFile& file : std::as_const(m_files))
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
    rebuildRows();
    endResetModel();
}

void ShelfFileListModel::rebuildRows() {
    m_rows.clear();
    m_rows.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i)
        m_rows.insert(m_files[i].id, i);
    m_idsByPath.clear();
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it) {
        if (!it->path.isEmpty())
            m_idsByPath[it->path].append(it.key());
    }
}

int ShelfFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant ShelfFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const ShelfFile& file = m_files[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return displayName(file);
    case FileRole:
        return QVariant::fromValue(file.id);
    case SelectedRole:
        return m_selection && m_selection->isFileSelected(file.id);
    default:
        return {};
    }
}

QString ShelfFileListModel::displayName(const ShelfFile& file) {
    QString path = file.url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

ShelfFileListModel::RowState& ShelfFileListModel::stateAt(int row) {
    RowState& state = m_states[m_files[row].id];
    if (!state.resolved)
        resolve(row, state);
    return state;
}

// A file moved or renamed outside the program is found again through its bookmark.
void ShelfFileListModel::resolve(int row, RowState& state) {
    const ShelfFile& file = m_files[row];
    if (!m_resolver)
        m_resolver.emplace();
    const QString path = file.resolvedURL(*m_resolver).toLocalFile();
    state.resolved = true;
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
    RowState& state = m_states[m_files[row].id];
    if (!state.probeAsked) {
        state.probeAsked = true;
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
    if (probe && probe->exists)
        return probe->isDir ? QStringLiteral("inode/directory") : probe->mimeName;
    return FileIconCache::mimeNameByExtension(pathAt(row));
}

QPixmap ShelfFileListModel::thumbnailAt(int row, int edge, bool withDocuments) {
    const std::optional<FileProbe> probe = probeAt(row);
    if (!probe || !probe->exists || probe->isDir || !hasThumbnail(probe->mimeName, withDocuments))
        return {};
    const QString path = pathAt(row);
    const QString key = thumbnailKey(path, edge);
    if (const QPixmap* cached = thumbnailCache().object(key))
        return *cached;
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
    const QString suffix = QLatin1Char('|') + state.path;
    for (auto it = m_thumbnailsFailed.begin(); it != m_thumbnailsFailed.end();)
        it = it->endsWith(suffix) ? m_thumbnailsFailed.erase(it) : std::next(it);
}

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
    if (!m_thumbnailsAsked.remove(key))
        return;
    if (image.isNull()) {
        m_thumbnailsFailed.insert(key);
        return;
    }
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    thumbnailCache().insert(key, pixmap, int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
    emitRowChanged(path);
}
