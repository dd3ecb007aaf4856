#pragma once

#include <QString>

// This process's folder for work in progress (archives being built, their staging, the tools' own
// temporary files): "work-XXXXXX" in the private temporary folder, locked (flock) for as long as the
// process lives, so that another Brimvale can tell it is in use. What the work leaves there goes with the
// folder when the program ends; the folder of a process that is gone goes at the next start. Any thread.
class WorkFolder final {
public:
    WorkFolder() = delete;

    // Created and locked on first use (again after removeOwn); empty when it cannot be made.
    static QString path();
    // An open descriptor of `folder` holding its lock (flock, released with the process), or -1 when
    // another process holds it or it cannot be opened.
    static int lock(const QString& folder);
    // A new private folder inside path() for one job; `nameTemplate` ends in "XXXXXX". Empty on failure.
    static QString createJobFolder(const QString& nameTemplate);
    // Removes this process's folder with everything in it. At the program's end, once its tools are
    // stopped.
    static void removeOwn();
    // Removes the folders of processes that are gone and, when no other Brimvale is running, what
    // earlier versions left directly in the private temporary folder. The number of entries removed.
    static int sweepStale();
};
