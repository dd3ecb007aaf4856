#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// What the preview panel shows of one file, made off the main thread: the picture of an image or of a
// PDF's first page, the first part of a text file, or a summary of the file.
struct PreviewContent final {
    enum class Kind { image, text, summary };
    // The first part of a text file that is shown.
    static constexpr qint64 textLimit = 64 * 1024;

    Kind kind = Kind::summary;
    QImage image;
    QString text;
    // The summary, also kept for images and text.
    QString name;
    QString mimeName;
    QString kindText;
    QString sizeText;
    QString dateText;
    bool exists = false;

    // Pictures fit `fit` without being enlarged.
    static PreviewContent load(const QString& path, QSize fit);
};
