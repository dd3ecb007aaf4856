#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

// File icons from the icon theme by MIME type, drawn once per type and size.
class FileIconCache final {
public:
    FileIconCache() = delete;

    // `mimeName` as the MIME database names it ("inode/directory" for folders).
    static QPixmap pixmap(const QString& mimeName, int edge, qreal devicePixelRatio);
    // The type of a path by its name alone: no disk access.
    static QString mimeNameByExtension(const QString& path);
    // Loads what the first file icons need and every thread shares (the MIME database, the image
    // readers) so that the first window with files does not wait for it as it paints. Any thread.
    static void prepareShared();
    // Chooses the icon theme and reads its index, which the first file icon otherwise waits for as it
    // paints. Main thread.
    static void prepareTheme();
};
