#pragma once

// The CPU time Brimvale's writer thread ("brimvale-write") has spent, read from /proc.
#include <QDir>
#include <QFile>
#include <QString>

namespace WriterThread {

// In ms, for the process whose threads `taskFolder` lists ("/proc/self/task", "/proc/<pid>/task");
// -1 when the thread is not found.
inline double cpuMs(const QString& taskFolder) {
    const QDir tasks(taskFolder);
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "brimvale-write")
            continue;
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!schedstat.open(QIODevice::ReadOnly))
            return -1;
        return double(schedstat.readAll().split(' ').first().toLongLong()) / 1e6;
    }
    return -1;
}

} // namespace WriterThread
