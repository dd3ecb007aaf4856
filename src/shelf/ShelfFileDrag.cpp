#include "shelf/ShelfFileDrag.h"

QSet<QUuid>& redroppedShelfFileIDs()
{
    static QSet<QUuid> ids;
    return ids;
}

void ShelfFileDrag::start(QWidget*, const QList<ShelfFile>&, DragMode, ShelfFileDragCallbacks callbacks)
{
    // Not wired to a real drag yet.
    if (callbacks.onDragEnded)
        callbacks.onDragEnded();
}
