#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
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
// main thread in small batches so that no turn of the event loop is long. Nothing waits for a worker,
// not even the destructor: a file that never ends decoding never holds up quitting. Main thread API.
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
    // Every request has been answered.
    bool isIdle() const;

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
    // Shared with the workers, which quitting leaves behind: they may end after the loader.
    struct Work {
        QMutex mutex;
        std::deque<Job> waiting;
        QSet<QString> pending;
        std::deque<Job> done;
        bool deliveryPosted = false;
        int workers = 0;
        int maxWorkers = 1;
        FileDetailLoader* owner = nullptr;
    };
    void enqueue(const QString& path, int edge);
    static void work(const std::shared_ptr<Work>& shared);
    void deliver();

    std::shared_ptr<Work> m_work;
};
