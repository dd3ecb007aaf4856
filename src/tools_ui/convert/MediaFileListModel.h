#pragma once

#include "tools/convert/MediaDiscovery.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QStringList>

// The media files a conversion found, one row each in scan order: name, duration and the description
// values of the file's kind. Rows are painted by MediaFileRowDelegate, so a long list builds no widgets.
class MediaFileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // MediaType as int
        DurationRole,                // QString, empty when unknown
        ChipsRole,                   // QStringList, absent when the file has no description
    };

    explicit MediaFileListModel(QList<ResolvedMediaFile> files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The description values shown for a file of `kind`, in their fixed order, absent ones skipped.
    static QStringList chips(MediaType kind, const MediaInfo& info);
    static QString symbol(MediaType kind);
    static QColor color(MediaType kind, bool dark);
    // "audio", "video", "image".
    static QString badgeWord(MediaType kind);

private:
    QList<ResolvedMediaFile> m_files;
};
