#include "tools_ui/convert/MediaFileListModel.h"

MediaFileListModel::MediaFileListModel(QList<ResolvedMediaFile> files, QObject* parent)
    : QAbstractListModel(parent)
    , m_files(std::move(files)) {
}

int MediaFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant MediaFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const ResolvedMediaFile& file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return file.url.fileName();
    case KindRole:
        return int(file.type);
    case DurationRole:
        return file.info && file.info->duration ? *file.info->duration : QString();
    case ChipsRole:
        return file.info ? QVariant(chips(file.type, *file.info)) : QVariant();
    default:
        return {};
    }
}

QStringList MediaFileListModel::chips(MediaType kind, const MediaInfo& info) {
    QList<const std::optional<QString>*> fields;
    switch (kind) {
    case MediaType::audio:
        fields = {&info.audioCodec, &info.sampleRate, &info.bitDepth, &info.channels};
        break;
    case MediaType::video:
        fields = {&info.videoCodec, &info.resolution, &info.fps};
        break;
    case MediaType::image:
        fields = {&info.imageFormat, &info.resolution, &info.bitDepth,
                  &info.colorModel,  &info.alpha,      &info.metadata};
        break;
    }
    QStringList values;
    for (const std::optional<QString>* field : fields) {
        if (*field)
            values.append(**field);
    }
    return values;
}

QString MediaFileListModel::symbol(MediaType kind) {
    switch (kind) {
    case MediaType::audio:
        return QStringLiteral("waveform");
    case MediaType::video:
        return QStringLiteral("film");
    case MediaType::image:
        return QStringLiteral("photo");
    }
    return {};
}

QColor MediaFileListModel::color(MediaType kind, bool dark) {
    switch (kind) {
    case MediaType::audio:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case MediaType::video:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case MediaType::image:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    }
    return {};
}

QString MediaFileListModel::badgeWord(MediaType kind) {
    switch (kind) {
    case MediaType::audio:
        return QStringLiteral("audio");
    case MediaType::video:
        return QStringLiteral("video");
    case MediaType::image:
        return QStringLiteral("image");
    }
    return {};
}
