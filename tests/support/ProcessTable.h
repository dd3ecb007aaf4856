/*
 * Takes snapshots of the process table from /proc, so a test can check which processes a program
 * has left running. One function reads and parses the whole table; the group and child lookups
 * call it and filter its result, so each call sees a fresh state. A process may start or end while
 * the table is being read.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

// What /proc says about the processes running now (zombies left out: they have ended).
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    QString name;
};

inline QList<ProcessEntry> runningProcesses() {
    QList<ProcessEntry> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state parent group ...": the name may hold spaces and parentheses.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skips the closing parenthesis and the space after it. From "12 (a b) c) S 1 12 ..." the
        // name is "a b) c", and the fields start with S, parent 1, group 12.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields.at(0) == "Z")
            continue;
        result.append({pid_t(pid), pid_t(fields.at(1).toInt()), pid_t(fields.at(2).toInt()),
                       QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return result;
}

inline QList<ProcessEntry> processesInGroup(pid_t group) {
    QList<ProcessEntry> result;
    for (const ProcessEntry& entry : runningProcesses()) {
        // A group of zero or less matches nothing, even though entries may carry group 0.
        if (group > 0 && entry.group == group)
            result.append(entry);
    }
    return result;
}

inline QList<ProcessEntry> childProcesses(pid_t parent) {
    QList<ProcessEntry> result;
    for (const ProcessEntry& entry : runningProcesses()) {
        // Direct children only; grandchildren are not followed.
        if (entry.parent == parent)
            result.append(entry);
    }
    return result;
}

// The arguments a process was started with, as every local user can read them.
inline QList<QByteArray> processArguments(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Each argument ends in a null byte, so dropping just the last one avoids a spurious empty
    // argument yet keeps a real one at the end. An empty file gives a list of one empty argument,
    // an unreadable one an empty list.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes.split('\0');
}
