#pragma once

#include "model/ShelfFile.h"
#include "settings/SettingEnums.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>

class QWidget;

// What the row or tile that started a drag out of a shelf hears back. All run on the main thread.
struct ShelfFileDragCallbacks final {
    std::function<void()> onDragStarted;
    std::function<void(const QList<ShelfFile>&)> onMoveCompleted;
    std::function<void()> onDragEnded;
};

// Shelf-file ids whose file was dropped back onto the shelf that holds it during our own drag.
QSet<QUuid>& redroppedShelfFileIDs();

class ShelfFileDrag final {
public:
    // Runs a drag of `files` (in order) out of `source`; returns when the drag has ended.
    static void start(QWidget* source, const QList<ShelfFile>& files, DragMode mode,
                      ShelfFileDragCallbacks callbacks);
};
