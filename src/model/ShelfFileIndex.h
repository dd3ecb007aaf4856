#pragma once

#include "model/ShelfFile.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <utility>
#include <vector>

// The "already on the shelf" check for one shelf without touching the disk: every file's stored URL
// and the usable URL of each file that was found elsewhere. An add resolves, on its worker, only the
// shelf's files that may be the files it adds (Candidates); the main thread takes in the result.
class ShelfFileIndex final {
public:
    struct Resolution {
        QUuid id;
        QByteArray bookmark; // what was resolved
        QUrl usable;
    };

    ShelfFileIndex() = default;

    // For `files` from the usable URLs `cache` last knew; a file it does not know counts by its stored URL.
    // Memory only.
    static ShelfFileIndex fromCache(const QList<ShelfFile>& files, const ShelfFileIndex& cache);

    // Whether this index was made from exactly this list (the same shared storage).
    bool describes(const QList<ShelfFile>& files) const;
    // Lets go of the list it was made from, which the shelf's list then need not be copied away from to
    // change; it describes no list from then on, and still serves as the cache of a new index.
    void release();
    bool contains(const QUrl& url) const { return m_stored.contains(url) || m_elsewhere.contains(url); }
    // Appends `added` to `files`, the list this index was made from, and takes them in, each with its
    // usable URL. The list is not copied for it when nothing else holds it.
    void append(const QList<std::pair<ShelfFile, QUrl>>& added, QList<ShelfFile>& files);
    // Newer resolutions of some files of the list; those of files no longer on it are ignored.
    void adopt(const QList<Resolution>& resolutions);

    // The positions in `files` of those whose bookmark names the inode of `bookmark`: only they can
    // resolve to the file `bookmark` was made of. Memory only.
    class Candidates final {
    public:
        explicit Candidates(const QList<ShelfFile>& files)
            : m_files(files) {}
        QList<qsizetype> of(const QByteArray& bookmark);
        const ShelfFile& file(qsizetype at) const { return m_files[at]; }

    private:
        QList<ShelfFile> m_files;
        std::vector<std::pair<quint64, qsizetype>> m_byInode; // made at the first question
        bool m_made = false;
    };

private:
    struct Usable {
        QByteArray bookmark; // what was resolved; a changed bookmark needs resolving again
        QUrl url;
    };
    void take(const ShelfFile& file, const QUrl& usable);
    void forget(const QUuid& id);

    QList<ShelfFile> m_basis;
    bool m_released = false;
    QSet<QUrl> m_stored;
    QHash<QUuid, Usable> m_usable;       // only the files found elsewhere than their stored URL
    QMultiHash<QUrl, QUuid> m_elsewhere; // the same by usable URL
};
