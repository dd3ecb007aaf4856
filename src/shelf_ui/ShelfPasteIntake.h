#pragma once

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QUuid>

class QMimeData;

// Ctrl+V on a shelf: the clipboard's files, else its image, else its text. An image or a text is written
// as a new file in Brimvale's folder of pasted files first (AppPaths::pastedFiles), which outlives the
// session. Main thread; posts no notification.
class ShelfPasteIntake final {
public:
    ShelfPasteIntake() = delete;

    // From the application's clipboard.
    static void pasteIntoShelf(const QUuid& shelfID);
    // Files go to the shelf manager at once; an image or text is written to a file on a worker, which
    // reaches the shelf once written.
    static void pasteIntoShelf(const QUuid& shelfID, const QMimeData* data);

    // "Pasted Image 2026-12-15 14.03.27" and "Pasted Text …" in local time, without their extension.
    static QString pastedImageBaseName(const QDateTime& time);
    static QString pastedTextBaseName(const QDateTime& time);

    static QString imageNotPastedTitle() { return QStringLiteral("The image could not be pasted"); }
    static QString imageTooLargeText(const QSize& size);
    static QString imageUnreadableText();
};
