#pragma once

#include "model/ShelfFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>
#include <QUuid>

// The "already on the shelf" check for one shelf without touching the disk: every file's stored URL
// and the usable URL its bookmark resolved to at the last refresh. Refreshing reads the disk and runs on
// a worker; the main thread only reads the result and adds what it appends.
class ShelfFileIndex final {
public:
    ShelfFileIndex() = default;

    // Resolves every bookmark of `files`, reading each folder at most once. Any thread.
    static ShelfFileIndex refreshed(const QList<ShelfFile>& files);
    // For `files` from the usable URLs `cache` last knew; a file it does not know counts by its stored URL
    // until the next refresh. Memory only.
    static ShelfFileIndex fromCache(const QList<ShelfFile>& files, const ShelfFileIndex& cache);

    // Whether this index was made from exactly this list (the same shared storage).
    bool describes(const QList<ShelfFile>& files) const;
    bool contains(const QUrl& url) const { return m_known.contains(url); }
    // Takes in `added`, each with its usable URL, just appended to the shelf whose list is now `files`.
    void append(const QList<std::pair<ShelfFile, QUrl>>& added, const QList<ShelfFile>& files);

private:
    struct Usable {
        QByteArray bookmark; // what was resolved; a changed bookmark needs resolving again
        QUrl url;
    };
    void take(const ShelfFile& file, const QUrl& usable);

    QList<ShelfFile> m_basis;
    QHash<QUuid, Usable> m_usable; // only the files found elsewhere than their stored URL
    QSet<QUrl> m_known;
};
