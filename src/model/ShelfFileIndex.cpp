#include "model/ShelfFileIndex.h"

ShelfFileIndex ShelfFileIndex::refreshed(const QList<ShelfFile>& files) {
    ShelfFileIndex index;
    index.m_basis = files;
    index.m_known.reserve(files.size());
    Bookmark::Resolver resolver;
    for (const ShelfFile& file : files)
        index.take(file, file.resolvedURL(resolver));
    return index;
}

ShelfFileIndex ShelfFileIndex::fromCache(const QList<ShelfFile>& files, const ShelfFileIndex& cache) {
    ShelfFileIndex index;
    index.m_basis = files;
    index.m_known.reserve(files.size());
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
    return files.constData() == m_basis.constData() && files.size() == m_basis.size();
}

void ShelfFileIndex::append(const QList<std::pair<ShelfFile, QUrl>>& added, const QList<ShelfFile>& files) {
    for (const auto& [file, usable] : added)
        take(file, usable);
    m_basis = files;
}

void ShelfFileIndex::take(const ShelfFile& file, const QUrl& usable) {
    m_known.insert(file.url);
    // Most files are where they were put: only the others need remembering, which keeps remaking the
    // index from the cache cheap.
    if (usable != file.url) {
        m_known.insert(usable);
        m_usable.insert(file.id, Usable{file.bookmarkData.value_or(QByteArray()), usable});
    }
}
