/*
 * Carries shelf files out by drag and drop and settles afterwards which of them leave the shelf.
 * start captures where each file is and which file it is, waits for the drag to finish, and passes
 * the result through handleDragOutEnded to handleDragOutMove in later turns of the event loop. A
 * move that the destination carried out as a copy is completed by sending the originals to the
 * Trash on a worker. The outcome is reported through onDragEnded when nothing left, or
 * onMoveCompleted with the files that did. The sets of dragged and re-dropped ids are shared by
 * the whole program and start afresh with each drag.
 */
#include "shelf_ui/ShelfFileDrag.h"

#include "platform/Scheduler.h"
#include "platform_ui/Workspace.h"

#include <QCoreApplication>
#include <QDrag>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <sys/stat.h>

namespace {
// Empty unless setExecutor was called; start then runs the drag through Qt itself.
ShelfFileDrag::Executor& executor() {
    static ShelfFileDrag::Executor e;
    return e;
}

// Empty by default as well, in which case start asks the window system for the keys.
ShelfFileDrag::ModifierQuery& modifierQuery() {
    static ShelfFileDrag::ModifierQuery q;
    return q;
}

QSet<QUuid>& activeIDs() {
    static QSet<QUuid> ids;
    return ids;
}

// Device and inode together tell one file from another that later takes the same path. A URL that
// is not local, or a path that cannot be read, has no identity.
std::optional<std::pair<quint64, quint64>> identityAt(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    struct stat st {};
    // lstat and not stat: a symbolic link is identified as itself, not as the file it points to.
    if (::lstat(QFile::encodeName(url.toLocalFile()).constData(), &st) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(quint64(st.st_dev), quint64(st.st_ino));
}

// Runs `fn` on the main thread on a later turn of the event loop.
void onMainQueue(std::function<void()> fn) {
    // Queued even when called from the main thread, so the function never runs inside the caller.
    // Without an application object it is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void callDragEnded(const ShelfFileDragCallbacks& callbacks) {
    if (callbacks.onDragEnded)
        callbacks.onDragEnded();
}

// On a worker: every original that is still the file captured at the start goes to the Trash. Those
// that went leave the shelf; the rest stay on disk and on the shelf.
void trashOriginals(QList<ShelfFileDrag::CapturedFile> files, ShelfFileDragCallbacks callbacks) {
    QList<ShelfFile> trashed;
    for (const ShelfFileDrag::CapturedFile& f : std::as_const(files)) {
        // The first test is needed because two empty optionals compare equal: a file with no
        // identity at the start and none now would otherwise pass. A file replaced during the
        // delay has another inode and is left alone.
        if (!f.identity || identityAt(f.sourceURL) != f.identity)
            continue;
        if (QFile::moveToTrash(f.sourceURL.toLocalFile()))
            trashed.append(f.file);
    }
    // Back to the main thread for the callbacks. If 2 of 3 files went, those 2 are reported as
    // moved; if none went, the drag just ends.
    onMainQueue([trashed, callbacks] {
        if (trashed.isEmpty())
            callDragEnded(callbacks);
        else if (callbacks.onMoveCompleted)
            callbacks.onMoveCompleted(trashed);
    });
}
} // namespace

QSet<QUuid>& redroppedShelfFileIDs() {
    static QSet<QUuid> ids;
    return ids;
}

// Holds ids only while start is waiting for the drag to finish.
const QSet<QUuid>& ShelfFileDrag::activeDragFileIDs() {
    return activeIDs();
}

void ShelfFileDrag::setExecutor(Executor e) {
    executor() = std::move(e);
}

void ShelfFileDrag::setModifierQuery(ModifierQuery query) {
    modifierQuery() = std::move(query);
}

QList<ShelfFileDrag::CapturedFile> ShelfFileDrag::capture(const QList<ShelfFile>& files) {
    QList<CapturedFile> captured;
    captured.reserve(files.size());
    Bookmark::Resolver resolver;
    for (const ShelfFile& file : files) {
        CapturedFile c{file, file.resolvedURL(resolver), std::nullopt};
        // Taken at the resolved location, the same one that is offered to the destination and
        // checked again before trashing.
        c.identity = identityAt(c.sourceURL);
        captured.append(std::move(c));
    }
    return captured;
}

QMimeData* ShelfFileDrag::makeMimeData(const QList<CapturedFile>& files, DragMode mode) {
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const CapturedFile& f : files)
        urls.append(f.sourceURL);
    return Workspace::fileMimeData(urls, mode == DragMode::move);
}

QPixmap ShelfFileDrag::dragImage(const QList<CapturedFile>& files, qreal devicePixelRatio) {
    // At most four icons are drawn, however many files are dragged.
    const int shown = int(std::min<qsizetype>(files.size(), 4));
    if (shown == 0)
        return {};
    const int side = iconSize + iconStagger * (shown - 1);
    // Allocated in device pixels and painted in logical ones: at a ratio of 2 the pixmap has twice
    // the side, and the icons stay sharp.
    QPixmap image(QSize(side, side) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    static const QFileIconProvider icons;
    // Each later icon a little up and to the right, on top of the one before.
    for (int i = 0; i < shown; ++i) {
        const QFileInfo info(files[i].sourceURL.toLocalFile());
        const QIcon icon = icons.icon(info);
        // With three icons the first sits at the lower left, two staggers down, and the third at
        // the upper right, two staggers across.
        const QPoint at(iconStagger * i, iconStagger * (shown - 1 - i));
        icon.paint(&painter, QRect(at, QSize(iconSize, iconSize)));
    }
    return image;
}

Qt::DropActions ShelfFileDrag::operationMask(DragMode mode) {
    // A move also offers copying, so destinations that can only copy still accept the drop;
    // handleDragOutMove then deals with the originals.
    return mode == DragMode::move ? (Qt::CopyAction | Qt::MoveAction) : Qt::DropActions(Qt::CopyAction);
}

bool ShelfFileDrag::countsAsMove(DragMode mode, Qt::KeyboardModifiers atEnd) {
    // Alt held at the end reverses the mode: a move with Alt counts as a copy, and a copy with Alt
    // as a move.
    return (mode == DragMode::move) != atEnd.testFlag(Qt::AltModifier);
}

void ShelfFileDrag::start(QWidget* source, const QList<ShelfFile>& files, DragMode mode,
                          ShelfFileDragCallbacks callbacks) {
    if (files.isEmpty() || !source)
        return;
    // Captured before the drag begins, because the check before trashing compares against the
    // files as they were at this moment.
    Session session{capture(files), mode, std::move(callbacks)};
    // Re-drops count only for the drag they happen in.
    redroppedShelfFileIDs().clear();
    QSet<QUuid>& active = activeIDs();
    active.clear();
    for (const CapturedFile& f : std::as_const(session.files))
        active.insert(f.file.id);
    if (session.callbacks.onDragStarted)
        session.callbacks.onDragStarted();

    // Guarded, since the drag object may be deleted while it runs.
    const QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(makeMimeData(session.files, mode));
    const QPixmap image = dragImage(session.files, source->devicePixelRatioF());
    drag->setPixmap(image);
    // The pointer holds the middle of the first icon, at the lower left. The logical height is
    // used, as the pixmap's own is in device pixels.
    drag->setHotSpot(QPoint(iconSize / 2, image.deviceIndependentSize().toSize().height() - iconSize / 2));
    const Qt::DropActions supported = operationMask(mode);
    const Qt::DropAction defaultAction = mode == DragMode::move ? Qt::MoveAction : Qt::CopyAction;
    Qt::DropAction performed = Qt::IgnoreAction;
    if (executor()) {
        performed = executor()(*drag, supported, defaultAction);
        if (drag)
            drag->deleteLater();
    } else {
        // Qt deletes the drag itself, on X11 only once the destination has fetched the data.
        performed = drag->exec(supported, defaultAction);
    }
    // Cleared as soon as the drag is over, before its result is handled.
    active.clear();
    // Read right after the drag returns, since the keys held at the end decide between copy and
    // move.
    const Qt::KeyboardModifiers atEnd =
        modifierQuery() ? modifierQuery()() : QGuiApplication::queryKeyboardModifiers();
    handleDragOutEnded(session, performed, atEnd);
}

void ShelfFileDrag::handleDragOutEnded(const Session& session, Qt::DropAction performed,
                                       Qt::KeyboardModifiers atEnd) {
    // A drop that nobody took, or one that counts as a copy, leaves the shelf and the originals as
    // they are.
    if (performed == Qt::IgnoreAction || !countsAsMove(session.mode, atEnd)) {
        onMainQueue([callbacks = session.callbacks] { callDragEnded(callbacks); });
        return;
    }
    onMainQueue([session, performed] { handleDragOutMove(session, performed); });
}

void ShelfFileDrag::handleDragOutMove(const Session& session, Qt::DropAction performed) {
    QSet<QUuid>& redropped = redroppedShelfFileIDs();
    QList<CapturedFile> kept;
    for (const CapturedFile& f : session.files) {
        // Files dropped back onto a shelf are held out of the move: of 3 dragged with 1
        // re-dropped, 2 go on.
        if (!redropped.contains(f.file.id))
            kept.append(f);
    }
    // Only this drag's ids are taken out, and only after all its files have been tested against
    // the set.
    for (const CapturedFile& f : session.files)
        redropped.remove(f.file.id);
    // Everything was re-dropped, so nothing is trashed or reported as moved.
    if (kept.isEmpty()) {
        callDragEnded(session.callbacks);
        return;
    }
    if (performed == Qt::MoveAction) {
        // The destination moved the files itself: nothing of ours to delete.
        QList<ShelfFile> moved;
        for (const CapturedFile& f : std::as_const(kept))
            moved.append(f.file);
        if (session.callbacks.onMoveCompleted)
            session.callbacks.onMoveCompleted(moved);
        return;
    }
    // The destination only copied: the originals go to the Trash once it had time to take its copies.
    QCoreApplication* app = QCoreApplication::instance();
    // The files and callbacks are captured by value, as the session is gone when the delay ends.
    // The trashing runs on the thread pool because file operations could hold up the main thread.
    Scheduler::shared().after(trashDelayMs, app, [kept, callbacks = session.callbacks] {
        QThreadPool::globalInstance()->start([kept, callbacks] { trashOriginals(kept, callbacks); });
    });
}
