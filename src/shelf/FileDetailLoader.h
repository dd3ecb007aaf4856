#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <optional>

// What one look at a file on disk tells.
struct FileProbe final {
    bool exists = false;
    bool isDir = false;
    // None for folders and unreadable sizes.
    std::optional<qint64> size;
    QString mimeName;
};

// Looks at files and decodes thumbnails on worker threads for the file views. Requests are answered
// newest first (what is on screen now), each file and size at most once at a time; results reach the
// main thread in small batches so that no turn of the event loop is long. Main thread API.
class FileDetailLoader final : public QObject {
    Q_OBJECT
public:
    explicit FileDetailLoader(QObject* parent = nullptr);
    ~FileDetailLoader() override;

    static FileDetailLoader& shared();

    void probe(const QString& path);
    // A square thumbnail of `edge` pixels, cropped to fill it.
    void thumbnail(const QString& path, int edge);
    // Requests not yet started are forgotten; they are asked again when still wanted.
    void dropWaiting();

    static FileProbe probeNow(const QString& path);
    static QImage thumbnailNow(const QString& path, int edge);

Q_SIGNALS:
    void probed(const QString& path, const FileProbe& probe);
    void thumbnailReady(const QString& path, int edge, const QImage& image);

private:
    struct Job {
        QString path;
        int edge; // 0: a probe
        FileProbe probe;
        QImage image;
    };
    void enqueue(const QString& path, int edge);
    void work();
    void deliver();

    QThreadPool m_pool;
    QMutex m_mutex;
    std::deque<Job> m_waiting;
    QSet<QString> m_pending;
    std::deque<Job> m_done;
    bool m_deliveryPosted = false;
    int m_workers = 0;
};
