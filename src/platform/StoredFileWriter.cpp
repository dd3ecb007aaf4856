/*
 * Queues file contents by path and saves them one at a time on a worker thread. Callers put
 * content into m_pending and its path into m_order under one mutex; run() takes both out, encodes
 * and writes with the mutex released, then records the result. The counters m_handedOver and
 * m_ended let flush() wait for a point in the queue.
 */
#include "platform/StoredFileWriter.h"

#include <pthread.h>

StoredFileWriter& StoredFileWriter::shared() {
    static StoredFileWriter writer;
    return writer;
}

StoredFileWriter::StoredFileWriter(QObject* parent)
    : QObject(parent)
    , m_thread([this] { run(); }) {
}

StoredFileWriter::~StoredFileWriter() {
    {
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StoredFileWriter::write(const QString& path, QByteArray bytes) {
    write(path, [bytes = std::move(bytes)] { return bytes; });
}

void StoredFileWriter::write(const QString& path, Encode encode) {
    {
        const std::lock_guard lock(m_mutex);
        m_failed.erase(path);
        enqueue(path, {std::move(encode), {}});
    }
    m_wake.notify_one();
}

void StoredFileWriter::writeInPieces(const QString& path, FileOps::Produce produce) {
    {
        const std::lock_guard lock(m_mutex);
        m_failed.erase(path);
        enqueue(path, {{}, std::move(produce)});
    }
    m_wake.notify_one();
}

// Under the lock.
void StoredFileWriter::enqueue(const QString& path, Content content) {
    // A path still queued keeps its single entry in m_order and is not counted again: two writes
    // of one path before the first begins raise m_handedOver by 1.
    const auto [it, added] = m_pending.insert_or_assign(path, std::move(content));
    if (added) {
        m_order.push_back(path);
        ++m_handedOver;
    }
}

void StoredFileWriter::flush() {
    std::unique_lock lock(m_mutex);
    // write() clears a path's failed entry and run() adds one only when nothing newer is pending,
    // so a retry cannot overwrite newer content.
    for (auto& [path, content] : m_failed)
        enqueue(path, std::move(content));
    m_failed.clear();
    // Fixed before waiting: writes handed over later raise m_handedOver but do not prolong this
    // flush.
    const std::uint64_t target = m_handedOver;
    m_wake.notify_one();
    m_landed.wait(lock, [this, target] { return m_ended >= target; });
}

FileOps::Result StoredFileWriter::lastResult(const QString& path) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_results.find(path);
    return it == m_results.end() ? FileOps::Result::success() : it->second;
}

void StoredFileWriter::run() {
    // Named so that what its saves cost can be read from outside (/proc/PID/task/TID).
    pthread_setname_np(pthread_self(), "brimvale-write");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_order.empty(); });
        if (m_order.empty())
            return; // stopping, and everything has landed
        const QString path = m_order.front();
        m_order.pop_front();
        Content content = std::move(m_pending.extract(path).mapped());
        lock.unlock();
        FileOps::Result result;
        QByteArray bytes;
        if (content.produce) {
            result = FileOps::writeAtomicallyInPieces(path, content.produce);
        } else {
            bytes = content.encode();
            content = {};
            result = FileOps::writeAtomically(path, bytes);
        }
        std::optional<Content> kept;
        if (!result.ok()) {
            qWarning("Brimvale: could not save %s: %s", qPrintable(path), qPrintable(result.message));
            // Encoded content is kept as its finished bytes, so a retry does not call encode
            // again.
            kept = content.produce ? std::move(content) : Content{[bytes] { return bytes; }, {}};
        }
        // What the content was made of is let go here, not under the lock.
        content = {};
        bytes = {};
        lock.lock();
        m_results.insert_or_assign(path, result);
        // Newer content handed over meanwhile replaces what failed.
        if (kept && !m_pending.count(path))
            m_failed.insert_or_assign(path, std::move(*kept));
        if (!result.ok()) {
            // Said once the failure is on record, and before a flush waiting for it returns.
            lock.unlock();
            // A slot running directly on this thread must not call flush(): m_ended has not
            // advanced yet, so it would wait for itself.
            Q_EMIT writeFailed(path, result.message);
            lock.lock();
        }
        // Failures count too; otherwise flush() would never return after one.
        ++m_ended;
        m_landed.notify_all();
    }
}
