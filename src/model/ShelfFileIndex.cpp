#include "model/ShelfFileIndex.h"

#include "platform/Bookmark.h"

#include <algorithm>

ShelfFileIndex ShelfFileIndex::fromCache(const QList<ShelfFile>& files, const ShelfFileIndex& cache) {
    ShelfFileIndex index;
    index.m_basis = files;
    index.m_stored.reserve(files.size());
    for (const ShelfFile& file : files) {
        const auto it = cache.m_usable.constFind(file.id);
        const bool known =
            it != cache.m_usable.cend() && file.bookmarkData.value_or(QByteArray()) == it->bookmark;
        index.take(file, known ? it->url : file.url);
    }
    return index;
}

bool ShelfFileIndex::describes(const QList<ShelfFile>& files) const {
    // Any change of the shelf's list since detached it from the copy kept here.
    return !m_released && files.constData() == m_basis.constData() && files.size() == m_basis.size();
}

void ShelfFileIndex::release() {
    m_basis = {};
    m_released = true;
}

void ShelfFileIndex::append(const QList<std::pair<ShelfFile, QUrl>>& added, QList<ShelfFile>& files) {
    // Held here while appending, the list would be copied whole for each file added.
    m_basis = {};
    for (const auto& [file, usable] : added) {
        files.append(file);
        take(file, usable);
    }
    m_basis = files;
}

void ShelfFileIndex::adopt(const QList<Resolution>& resolutions) {
    for (const Resolution& resolution : resolutions) {
        const auto file = std::find_if(m_basis.cbegin(), m_basis.cend(),
                                       [&](const ShelfFile& f) { return f.id == resolution.id; });
        if (file == m_basis.cend() || file->bookmarkData.value_or(QByteArray()) != resolution.bookmark)
            continue;
        forget(file->id);
        take(*file, resolution.usable);
    }
}

void ShelfFileIndex::take(const ShelfFile& file, const QUrl& usable) {
    m_stored.insert(file.url);
    // Most files are where they were put: only the others need remembering, which keeps remaking the
    // index from the cache cheap.
    if (usable != file.url) {
        m_usable.insert(file.id, Usable{file.bookmarkData.value_or(QByteArray()), usable});
        m_elsewhere.insert(usable, file.id);
    }
}

void ShelfFileIndex::forget(const QUuid& id) {
    const auto it = m_usable.find(id);
    if (it == m_usable.end())
        return;
    m_elsewhere.remove(it->url, id);
    m_usable.erase(it);
}

QList<qsizetype> ShelfFileIndex::Candidates::of(const QByteArray& bookmark) {
    const auto inode = Bookmark::storedInode(bookmark);
    if (!inode)
        return {};
    if (!m_made) {
        m_made = true;
        // Sorted pairs rather than a hash: one allocation for a shelf of any size, made on each add.
        m_byInode.reserve(std::size_t(m_files.size()));
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            // Read where it is: the list is the shelf's own, shared, and would be copied whole here.
            if (const auto& data = m_files.at(i).bookmarkData) {
                if (const auto fileInode = Bookmark::storedInode(*data))
                    m_byInode.emplace_back(*fileInode, i);
            }
        }
        std::sort(m_byInode.begin(), m_byInode.end());
    }
    QList<qsizetype> found;
    for (auto it =
             std::lower_bound(m_byInode.cbegin(), m_byInode.cend(), std::pair<quint64, qsizetype>(*inode, 0));
         it != m_byInode.cend() && it->first == *inode; ++it)
        found.append(it->second);
    return found;
}
