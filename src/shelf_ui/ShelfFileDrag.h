#pragma once

#include "model/ShelfFile.h"
#include "settings/SettingEnums.h"

#include <QList>
#include <QPixmap>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QDrag;
class QMimeData;
class QWidget;

// What the row or tile that started a drag out of a shelf hears back. All run on the main thread, also
// after the source widget is gone: hosts bind them to something that outlives the drag, or guard them.
struct ShelfFileDragCallbacks final {
    std::function<void()> onDragStarted;
    std::function<void(const QList<ShelfFile>&)> onMoveCompleted;
    std::function<void()> onDragEnded;
};

// Shelf-file ids whose file was dropped back onto the shelf that holds it during our own drag.
QSet<QUuid>& redroppedShelfFileIDs();

// Files dragged out of a shelf to other programs as file URLs, by copy or by move. A move the
// destination did not carry out itself is completed by moving the originals to the Trash, a second
// after the drop, and only those originals that are still where they were at the start of the drag.
class ShelfFileDrag final {
public:
    // The originals of a completed move go to the Trash no earlier than this after the drop.
    static constexpr int trashDelayMs = 1000;
    static constexpr int iconSize = 32;
    static constexpr int iconStagger = 2;

    // Runs a drag of `files` (in order) out of `source`; returns when the drag has ended.
    static void start(QWidget* source, const QList<ShelfFile>& files, DragMode mode,
                      ShelfFileDragCallbacks callbacks);

    // A file as it was when its drag started.
    struct CapturedFile {
        ShelfFile file;
        QUrl sourceURL; // the bookmark's resolution, else the stored URL
        // Device and inode of what was at `sourceURL`; none when nothing was there.
        std::optional<std::pair<quint64, quint64>> identity;
    };
    struct Session {
        QList<CapturedFile> files;
        DragMode mode = DragMode::copy;
        ShelfFileDragCallbacks callbacks;
    };

    static QList<CapturedFile> capture(const QList<ShelfFile>& files);
    // "text/uri-list" and "x-special/gnome-copied-files" of the files' source URLs.
    static QMimeData* makeMimeData(const QList<CapturedFile>& files, DragMode mode);
    // The icons of the first four files, 32 × 32 each, staggered by 2.
    static QPixmap dragImage(const QList<CapturedFile>& files, qreal devicePixelRatio);
    // Copy, or copy and move in move mode. Brimvale's own windows refuse the drag themselves.
    static Qt::DropActions operationMask(DragMode mode);
    // Alt held when the drag ends flips the mode.
    static bool countsAsMove(DragMode mode, Qt::KeyboardModifiers atEnd);

    // The end of a drag whose destination reported `performed`.
    static void handleDragOutEnded(const Session& session, Qt::DropAction performed,
                                   Qt::KeyboardModifiers atEnd);
    static void handleDragOutMove(const Session& session, Qt::DropAction performed);

    // The ids of the files of the drag in progress; empty when none runs.
    static const QSet<QUuid>& activeDragFileIDs();

    // Runs the prepared drag and returns what the destination reported; by default QDrag::exec. Tests
    // and benchmarks put their own in place; an empty function restores the default.
    using Executor =
        std::function<Qt::DropAction(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction)>;
    static void setExecutor(Executor executor);
    // The keyboard modifiers at the end of a drag; by default as the window system has them now.
    using ModifierQuery = std::function<Qt::KeyboardModifiers()>;
    static void setModifierQuery(ModifierQuery query);
};
