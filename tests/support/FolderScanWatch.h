#pragma once

#include "model/ShelfFile.h"
#include "platform/Bookmark.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

// Files bookmarked where they were made and then renamed on disk, as files renamed while the program
// was closed: "<prefix>NN" became "moved-<prefix>NN", in `folder`, or each in a folder of its own.
inline QList<ShelfFile> makeMovedFiles(const QString& folder, int count,
                                       const QString& prefix = QStringLiteral("f"), bool folderEach = false) {
    QList<ShelfFile> files;
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QStringLiteral("%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        const QString dir = folderEach ? folder + QStringLiteral("/d%1").arg(i) : folder;
        QDir().mkpath(dir);
        const QString before = dir + u'/' + name;
        QFile f(before);
        if (!f.open(QIODevice::WriteOnly) || f.write("data") != 4)
            qFatal("cannot write %s", qPrintable(before));
        f.close();
        files.append(
            {QUuid::createUuid(), QUrl::fromLocalFile(before), std::nullopt, Bookmark::create(before)});
        if (!QFile::rename(before, dir + QStringLiteral("/moved-") + name))
            qFatal("cannot rename %s", qPrintable(before));
    }
    return files;
}

// Watches the folder scans that look for moved files: how many ran, how many on the main thread, and
// whether the main thread went on turning while one was under way. A scan off the main thread waits
// (a few seconds at most) for a tick of a main-thread timer; after hold(), the next one also waits
// until release(), as a very slow folder would.
class FolderScanWatch final {
public:
    FolderScanWatch() {
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            if (m_awaitingTick.testAndSetOrdered(1, 0)) {
                m_ticksDuringScans.ref();
                m_ticked.release();
            }
        });
        m_tick.start();
        Bookmark::setFolderScanObserver([this](const QString&) {
            m_scans.ref();
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                m_onMainThread.ref();
                return;
            }
            m_awaitingTick.storeRelease(1);
            m_ticked.tryAcquire(1, kLimitMs);
            if (m_hold.testAndSetOrdered(1, 0)) {
                m_held.ref();
                m_gate.tryAcquire(1, kLimitMs);
            }
        });
    }
    ~FolderScanWatch() {
        Bookmark::setFolderScanObserver({});
        m_gate.release();
    }
    FolderScanWatch(const FolderScanWatch&) = delete;
    FolderScanWatch& operator=(const FolderScanWatch&) = delete;

    void hold() { m_hold.storeRelease(1); }
    // Whether a scan is being held now.
    bool holding() const { return m_held.loadAcquire() > 0; }
    void release() { m_gate.release(); }

    int scans() const { return m_scans.loadAcquire(); }
    int scansOnMainThread() const { return m_onMainThread.loadAcquire(); }
    int ticksDuringScans() const { return m_ticksDuringScans.loadAcquire(); }

private:
    static constexpr int kLimitMs = 10000;
    QTimer m_tick;
    QAtomicInt m_scans;
    QAtomicInt m_onMainThread;
    QAtomicInt m_awaitingTick;
    QAtomicInt m_ticksDuringScans;
    QAtomicInt m_hold;
    QAtomicInt m_held;
    QSemaphore m_ticked;
    QSemaphore m_gate;
};
