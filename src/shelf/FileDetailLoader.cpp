/*
 * Answers file questions off the main thread. A request enters the waiting queue under the mutex,
 * a worker takes it out, reads the disk without the lock and appends the result to the done queue;
 * one queued call then emits the results as signals. The key of a request stays in the pending set
 * from queueing until just before its signal, which is what rejects duplicates and tells whether
 * the loader is idle.
 */
#include "shelf/FileDetailLoader.h"

#include "platform/DetachedWork.h"
#include "platform/RegularFile.h"
#include "shelf/FreedesktopThumbnails.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

namespace {
// The number comes first and holds no bar, so keys cannot collide: a probe of /a is "0|/a", its
// 128 pixel thumbnail "128|/a".
QString keyOf(const QString& path, int edge) {
    return QString::number(edge) + QLatin1Char('|') + path;
}

// A main-thread turn spends at most this on handing out results.
constexpr qint64 deliveryBudgetMs = 4;
} // namespace

FileDetailLoader::FileDetailLoader(QObject* parent)
    : QObject(parent)
    , m_work(std::make_shared<Work>()) {
    // Leave a core to the main thread and to the rest of the program.
    m_work->maxWorkers = std::max(1, QThread::idealThreadCount() - 1);
    m_work->owner = this;
}

FileDetailLoader::~FileDetailLoader() {
    QMutexLocker lock(&m_work->mutex);
    m_work->waiting.clear();
    // Workers test this under the same mutex, so none can post to a loader that is being
    // destroyed.
    m_work->owner = nullptr;
}

FileDetailLoader& FileDetailLoader::shared() {
    static QPointer<FileDetailLoader> loader;
    if (!loader) {
        loader = new FileDetailLoader;
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, loader.data(), &QObject::deleteLater);
    }
    return *loader;
}

void FileDetailLoader::probe(const QString& path) {
    enqueue(path, 0);
}

void FileDetailLoader::thumbnail(const QString& path, int edge) {
    // Edge 0 marks a probe, so a thumbnail request for 0 or less becomes 1.
    enqueue(path, std::max(1, edge));
}

void FileDetailLoader::dropWaiting() {
    QMutexLocker lock(&m_work->mutex);
    // The keys must go with the jobs, or a later request for the same file would be refused as a
    // duplicate. Jobs already taken by a worker keep theirs.
    for (const Job& job : m_work->waiting)
        m_work->pending.remove(keyOf(job.path, job.edge));
    m_work->waiting.clear();
}

bool FileDetailLoader::isIdle() const {
    QMutexLocker lock(&m_work->mutex);
    return m_work->pending.isEmpty();
}

void FileDetailLoader::enqueue(const QString& path, int edge) {
    QMutexLocker lock(&m_work->mutex);
    if (path.isEmpty() || m_work->pending.contains(keyOf(path, edge)))
        return;
    m_work->pending.insert(keyOf(path, edge));
    m_work->waiting.push_back(Job{path, edge, {}, {}});
    if (m_work->workers < m_work->maxWorkers) {
        ++m_work->workers;
        // The lambda holds its own reference to the shared state, which may outlive the loader.
        if (!DetachedWork::start([shared = m_work] { work(shared); }))
            --m_work->workers;
    }
}

void FileDetailLoader::work(const std::shared_ptr<Work>& shared) {
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&shared->mutex);
            if (shared->waiting.empty() || !shared->owner) {
                // Counted down under the lock that saw the queue empty, so enqueue never relies on
                // a worker that is about to leave.
                --shared->workers;
                return;
            }
            job = std::move(shared->waiting.back());
            shared->waiting.pop_back();
        }
        if (job.edge == 0)
            job.probe = probeNow(job.path);
        else
            job.image = thumbnailNow(job.path, job.edge);
        QMutexLocker lock(&shared->mutex);
        if (!shared->owner)
            continue;
        shared->done.push_back(std::move(job));
        // One posted call drains everything in the done queue, so no second one is needed until it
        // clears the flag.
        if (!shared->deliveryPosted) {
            shared->deliveryPosted = true;
            QMetaObject::invokeMethod(shared->owner, &FileDetailLoader::deliver, Qt::QueuedConnection);
        }
    }
}

void FileDetailLoader::deliver() {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_work->mutex);
            if (m_work->done.empty()) {
                m_work->deliveryPosted = false;
                return;
            }
            if (clock.elapsed() >= deliveryBudgetMs) {
                // The flag stays set, since this new call carries on with the rest.
                QMetaObject::invokeMethod(this, &FileDetailLoader::deliver, Qt::QueuedConnection);
                return;
            }
            job = std::move(m_work->done.front());
            m_work->done.pop_front();
            // Removed before the signal, and the lock is released too, so a slot may request the
            // same file again.
            m_work->pending.remove(keyOf(job.path, job.edge));
        }
        if (job.edge == 0)
            emit probed(job.path, job.probe);
        else
            emit thumbnailReady(job.path, job.edge, job.image);
    }
}

FileProbe FileDetailLoader::probeNow(const QString& path) {
    const QFileInfo info(path);
    FileProbe probe;
    probe.exists = info.exists();
    probe.isDir = info.isDir();
    if (probe.exists && !probe.isDir)
        probe.size = info.size();
    probe.mimeName = RegularFile::mimeTypeOf(path).name();
    return probe;
}

QImage FileDetailLoader::thumbnailNow(const QString& path, int edge) {
    const QImage image = FreedesktopThumbnails::thumbnail(path, FreedesktopThumbnails::flavorFor(edge));
    if (image.isNull())
        return {};
    // Filled and cropped to the square, never stretched.
    QImage square = image.scaled(edge, edge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // With edge 100, a 128x64 image was scaled to 200x100, and the crop starts at x 50, y 0.
    return square.copy((square.width() - edge) / 2, (square.height() - edge) / 2, edge, edge);
}
