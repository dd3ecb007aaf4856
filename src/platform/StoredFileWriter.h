#pragma once

#include "platform/FileOps.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// The one writer of the program's stored files, on a thread of its own: the main thread hands over a
// snapshot (the bytes, or a function that makes them from a copy of the values) and goes on. Files are
// replaced atomically (FileOps::writeAtomically), in the order they were handed over; a file handed over
// again before its write began is written once, with the newest content, in its first place. A write
// that fails is said (a warning and writeFailed) and its content kept: the next flush tries it again,
// unless newer content for the file came meanwhile.
class StoredFileWriter final : public QObject {
    Q_OBJECT
public:
    using Encode = std::function<QByteArray()>;

    static StoredFileWriter& shared();

    explicit StoredFileWriter(QObject* parent = nullptr);
    // Lets every handed-over write land first.
    ~StoredFileWriter() override;

    void write(const QString& path, QByteArray bytes);
    // `encode` runs on the writer's thread: it must own everything it reads.
    void write(const QString& path, Encode encode);
    // The same for a large file, made piece by piece straight into it (FileOps::writeAtomicallyInPieces)
    // instead of whole first. A failed write keeps `produce`, which runs again when the write is tried
    // again.
    void writeInPieces(const QString& path, FileOps::Produce produce);

    // Waits until everything handed over so far has landed or failed, failed writes tried once more.
    // For the program's end, synchronize-style calls and tests; never on the way of the user's work.
    void flush();
    // The outcome of the last write of `path` that ended; success when none did.
    FileOps::Result lastResult(const QString& path) const;

Q_SIGNALS:
    // Emitted on the writer's thread.
    void writeFailed(const QString& path, const QString& message);

private:
    // One of the two.
    struct Content {
        Encode encode;
        FileOps::Produce produce;
    };
    void enqueue(const QString& path, Content content);
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_landed;
    std::deque<QString> m_order;
    std::map<QString, Content> m_pending;
    // The content of writes that failed, by path, for the next flush.
    std::map<QString, Content> m_failed;
    std::map<QString, FileOps::Result> m_results;
    std::uint64_t m_handedOver = 0;
    std::uint64_t m_ended = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
