#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

class QMimeData;

// Ctrl+V on a shelf: the clipboard's files, else its image, else its text. An image or a text is written
// as a new file in the private temporary folder first. Main thread; posts no notification.
class ShelfPasteIntake final {
public:
    ShelfPasteIntake() = delete;

    // From the application's clipboard.
    static void pasteIntoShelf(const QUuid& shelfID);
    // Files go to the shelf manager at once; an image or text is written to a file on a worker, which
    // reaches the shelf once written.
    static void pasteIntoShelf(const QUuid& shelfID, const QMimeData* data);

    // "Pasted Image <seconds since 1970>" and "Pasted Text <seconds>", without their extension.
    static QString pastedImageBaseName(qint64 secsSinceEpoch);
    static QString pastedTextBaseName(qint64 secsSinceEpoch);
};
