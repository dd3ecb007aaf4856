#pragma once

#include "model/ShelfFile.h"
#include "platform/Bookmark.h"
#include "shelf/FileDetailLoader.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>

#include <optional>

class ShelfSelection;

// A shelf's files for the list and the grid, in shelf order, with what the views learn about each
// file from disk: whether it is there, its size and type, its thumbnail. Those are looked up for the
// rows that are drawn, never for the whole shelf at once.
class ShelfFileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { FileRole = Qt::UserRole + 1, SelectedRole };

    explicit ShelfFileListModel(const ShelfSelection* selection, QObject* parent = nullptr);

    // Appends and removals keep the rows that stay; anything else starts afresh.
    void setFiles(const QList<ShelfFile>& files);
    // Room for `count` files while the list is empty, for files that will come in batches: the list
    // and its index are then not moved or rehashed whole as they fill.
    void reserve(qsizetype count);
    const QList<ShelfFile>& files() const { return m_files; }
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The list view asks for an index of every row each time it lays out a long list.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The last path component of the stored URL.
    static QString displayName(const ShelfFile& file);
    // The resolved file's path, resolved again each time the file is looked at.
    QString pathAt(int row);
    // None until the first look at the file has come back; asks for it when none was asked yet.
    std::optional<FileProbe> probeAt(int row);
    bool isMissing(int row) {
        const auto p = probeAt(row);
        return p && !p->exists;
    }
    QString sizeTextAt(int row);
    // The type's icon until a look at the file tells better, then by its content.
    QString mimeNameAt(int row);
    // A thumbnail of `edge` device pixels once one was made; asks for one when the type has thumbnails
    // (`withDocuments`: PDF and SVG too). Null meanwhile and for other types.
    QPixmap thumbnailAt(int row, int edge, bool withDocuments);
    // The pointer came to the row: a size that could not be read, a missing file and a failed thumbnail
    // are tried again.
    void retryAt(int row);
    // Every file is looked at again when next drawn; one found changed gets a new thumbnail.
    void forgetProbes();

    bool isDragging(const QUuid& id) const { return m_dragging.contains(id); }
    void setDragging(const QUuid& id, bool dragging);

private:
    struct RowState {
        QString path;
        std::optional<FileProbe> probe;
        bool probeAsked = false;
        bool resolved = false;
    };
    RowState& stateAt(int row);
    void resolve(int row, RowState& state);
    void rebuildRows();
    // The file no longer answers to the probes and thumbnails of its path.
    void forgetPath(const QUuid& id);
    void emitRowChanged(const QString& path);
    void handleProbe(const QString& path, const FileProbe& probe);
    void handleThumbnail(const QString& path, int edge, const QImage& image);

    const ShelfSelection* m_selection;
    QList<ShelfFile> m_files;
    // Right for the rows before m_rowsValid; those after a removal are numbered again when asked for.
    mutable QHash<QUuid, int> m_rows;
    mutable qsizetype m_rowsValid = 0;
    QHash<QUuid, RowState> m_states;
    QHash<QString, QList<QUuid>> m_idsByPath;
    QSet<QUuid> m_dragging;
    QSet<QString> m_thumbnailsAsked;
    QSet<QString> m_thumbnailsFailed;
    std::optional<Bookmark::Resolver> m_resolver;
};
