#include "shelf/FileDetailLoader.h"

#include "shelf/FreedesktopThumbnails.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QPointer>

namespace {
QString keyOf(const QString& path, int edge) {
    return QString::number(edge) + QLatin1Char('|') + path;
}

// A main-thread turn spends at most this on handing out results.
constexpr qint64 deliveryBudgetMs = 4;
} // namespace

FileDetailLoader::FileDetailLoader(QObject* parent)
    : QObject(parent) {
    // Leave a core to the main thread and to the rest of the program.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

FileDetailLoader::~FileDetailLoader() {
    {
        QMutexLocker lock(&m_mutex);
        m_waiting.clear();
    }
    m_pool.waitForDone();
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
    enqueue(path, std::max(1, edge));
}

void FileDetailLoader::dropWaiting() {
    QMutexLocker lock(&m_mutex);
    for (const Job& job : m_waiting)
        m_pending.remove(keyOf(job.path, job.edge));
    m_waiting.clear();
}

void FileDetailLoader::enqueue(const QString& path, int edge) {
    QMutexLocker lock(&m_mutex);
    if (path.isEmpty() || m_pending.contains(keyOf(path, edge)))
        return;
    m_pending.insert(keyOf(path, edge));
    m_waiting.push_back(Job{path, edge, {}, {}});
    if (m_workers < m_pool.maxThreadCount()) {
        ++m_workers;
        m_pool.start([this] { work(); });
    }
}

void FileDetailLoader::work() {
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_waiting.empty()) {
                --m_workers;
                return;
            }
            job = std::move(m_waiting.back());
            m_waiting.pop_back();
        }
        if (job.edge == 0)
            job.probe = probeNow(job.path);
        else
            job.image = thumbnailNow(job.path, job.edge);
        QMutexLocker lock(&m_mutex);
        m_done.push_back(std::move(job));
        if (!m_deliveryPosted) {
            m_deliveryPosted = true;
            QMetaObject::invokeMethod(this, &FileDetailLoader::deliver, Qt::QueuedConnection);
        }
    }
}

void FileDetailLoader::deliver() {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_done.empty()) {
                m_deliveryPosted = false;
                return;
            }
            if (clock.elapsed() >= deliveryBudgetMs) {
                QMetaObject::invokeMethod(this, &FileDetailLoader::deliver, Qt::QueuedConnection);
                return;
            }
            job = std::move(m_done.front());
            m_done.pop_front();
            m_pending.remove(keyOf(job.path, job.edge));
        }
        if (job.edge == 0)
            emit probed(job.path, job.probe);
        else
            emit thumbnailReady(job.path, job.edge, job.image);
    }
}

FileProbe FileDetailLoader::probeNow(const QString& path) {
    static const QMimeDatabase mimes;
    const QFileInfo info(path);
    FileProbe probe;
    probe.exists = info.exists();
    probe.isDir = info.isDir();
    if (probe.exists && !probe.isDir)
        probe.size = info.size();
    probe.mimeName = probe.exists ? mimes.mimeTypeForFile(info).name()
                                  : mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return probe;
}

QImage FileDetailLoader::thumbnailNow(const QString& path, int edge) {
    const QImage image = FreedesktopThumbnails::thumbnail(path, FreedesktopThumbnails::flavorFor(edge));
    if (image.isNull())
        return {};
    // Filled and cropped to the square, never stretched.
    QImage square = image.scaled(edge, edge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return square.copy((square.width() - edge) / 2, (square.height() - edge) / 2, edge, edge);
}
