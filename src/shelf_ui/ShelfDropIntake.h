#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

class QMimeData;

// How a drop onto a shelf window becomes references on its shelf: which of the offered data is taken,
// where image data is written as a file (the Desktop), and the hand-over to the shelf manager. Main
// thread, except the writing of image data, which runs on a worker.
class ShelfDropIntake final {
public:
    ShelfDropIntake() = delete;

    // An image that arrives as data rather than as a file.
    struct DroppedImage {
        QString typeIdentifier; // the chosen type, e.g. "public.png"; "public.image" is written as PNG
        QByteArray data;        // the bytes of that type; empty when only `image` is there
        QImage image;           // the image Qt decoded, when no bytes were offered
        std::optional<QString> suggestedName;
    };
    struct Items {
        QList<QUrl> fileURLs; // local files and folders, in the offered order, not yet looked at on disk
        QStringList refused;  // "what: why" for each file of this machine a shelf cannot hold
        std::optional<DroppedImage> image;
    };

    // A file URL a shelf may hold (IncomingPath::checkFileURL): of this machine, absolute, no control
    // characters.
    static bool isLocalFileURL(const QUrl& url);
    // The file URLs of this machine the data offers, in the form a shelf stores; `refused` gets a line
    // for each of them a shelf cannot hold.
    static QList<QUrl> localFileURLs(const QMimeData& data, QStringList* refused = nullptr);
    // The URLs whose files a shelf may hold (IncomingPath::check: regular files, folders and links to
    // them, nothing of the kernel's), in the form it stores; a line in `refused` for each other one.
    // Looks at the disk: any thread.
    static QList<QUrl> checkedOnDisk(const QList<QUrl>& urls, QStringList* refused);
    // Tells the user, on a later turn of the event loop, which files were not taken.
    static void tellRefused(const QStringList& refused);
    static QString refusedTitle() { return QStringLiteral("Some files could not be added"); }
    // Whether the data offers the type (a MIME type of it; "public.image" stands for any image).
    static bool conformsTo(const QMimeData& data, const QString& typeIdentifier);
    // The first of the preferred image types the data offers; "public.image" when none.
    static QString preferredImageTypeIdentifier(const QMimeData& data);
    static QString imageFileExtension(const QString& typeIdentifier,
                                      const std::optional<QString>& fallbackExtension = std::nullopt);

    // What a drop offers that a shelf takes: file URLs, else image data; none when it offers neither
    // (plain text, URLs that are not local files). Reads the data, so it runs while the drop lasts.
    static std::optional<Items> triage(const QMimeData& data);
    // Whether a drag offering this data is accepted, without reading its data.
    static bool accepts(const QMimeData& data);

    // A drag source's suggested name reduced to a safe last path component: no "/", NUL, control or
    // bidirectional control characters, no leading dots, surrounding white space trimmed.
    static QString safeFileName(const QString& name);
    // The Desktop file name for a dropped image: the suggested name without its extension (else
    // "Dropped Image"), a space, the milliseconds since 1970, "-", 8 hexadecimal characters, the
    // type's extension; at most 255 bytes.
    static QString droppedImageFileName(const std::optional<QString>& name, const QString& typeIdentifier,
                                        const std::optional<QString>& fallbackExtension, qint64 msSinceEpoch,
                                        const QUuid& random);
    // Where a dropped image is written: the Desktop, under droppedImageFileName with a new random part.
    static QUrl droppedImageURL(const std::optional<QString>& name, const QString& typeIdentifier,
                                const std::optional<QString>& fallbackExtension, qint64 msSinceEpoch);
    // Writes the image on the Desktop under that name (a new file; a taken name gets a number); the
    // path, or empty when it could not be written. Any thread.
    static QString writeDroppedImage(const DroppedImage& image, qint64 msSinceEpoch);
    // The image encoded as PNG; empty when it cannot be.
    static QByteArray pngData(const QImage& image);

    // Takes the drop for the shelf: true when something was taken up, false when the drop is refused.
    // `ownDrag`: the drop comes from Brimvale's own drag. The shelf gets the files on a later turn of
    // the event loop, after image data was written.
    static bool handleShelfDrop(const QUuid& shelfID, const QMimeData& data, bool ownDrag);

    // Hands the URLs the shelf does not hold yet to the shelf manager and announces the drop. A URL the
    // shelf holds is not added; when its file is one of `ownDragFileIDs` (the files of Brimvale's own
    // drag in progress) it is recorded as re-dropped. Returns the URLs handed over.
    static QList<QUrl> completeShelfDrop(const QUuid& shelfID, const QList<QUrl>& urls,
                                         const QSet<QUuid>& ownDragFileIDs);
};
