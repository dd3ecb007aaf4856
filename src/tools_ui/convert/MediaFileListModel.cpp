/*
 * Presents a list of media files, taken over at construction, to Qt's views. Each row answers with
 * its file name for display and accessibility, and through roles of its own with its kind,
 * duration and detail chips. The static helpers turn a kind into the symbol, colour and word that
 * stand for it.
 */
#include "tools_ui/convert/MediaFileListModel.h"
#include "platform/SystemColors.h"

MediaFileListModel::MediaFileListModel(QList<ResolvedMediaFile> files, QObject* parent)
    : QAbstractListModel(parent)
    , m_files(std::move(files)) {
}

// The list is flat: a valid parent is one of the rows, and rows have no children.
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
    // Passed as a plain int, so a reader has to cast it back to MediaType.
    case KindRole:
        return int(file.type);
    case DurationRole:
        // Missing info and missing duration both give an empty string, so the reader gets a string
        // either way.
        return file.info && file.info->duration ? *file.info->duration : QString();
    case ChipsRole:
        // No info gives an invalid value; info without any known field gives an empty list.
        return file.info ? QVariant(chips(file.type, *file.info)) : QVariant();
    default:
        return {};
    }
}

// The order of the fields is the order of the chips, and absent values are left out: audio with
// only a codec and channels gives two chips. The pointers refer into `info` and are used only
// during this call.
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
    // Reached only by a value outside the three kinds. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return {};
}

QColor MediaFileListModel::color(MediaType kind, bool dark) {
    switch (kind) {
    case MediaType::audio:
        return SystemColors::accent(dark);
    case MediaType::video:
        return SystemColors::purple(dark);
    case MediaType::image:
        return SystemColors::orange(dark);
    }
    // An invalid QColor, which a caller can tell by isValid().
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
