#pragma once

#include "model/ShelfFile.h"
#include "settings/FlattenOptions.h"
#include "tools/flatten/FlattenResult.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Copies or moves every file of some shelf entries into one folder, side by side: folders are taken
// apart into the files below them (hidden ones skipped). Nothing already in the destination is ever
// overwritten, except an older file that a newer one replaces under `overwriteNewest`.
class FlattenEngine final {
public:
    FlattenEngine() = delete;

    using Completion = std::function<void(const FlattenResult&)>;

    // Call on the main thread. The work runs on the global thread pool; `completion` is called exactly
    // once, later, on the main thread, also when whoever started the run has gone meanwhile.
    static void run(const QList<ShelfFile>& files, const QUrl& destination,
                    FlattenDuplicateMode duplicateMode, FlattenOperation operation, Completion completion);

    // The run itself, synchronously on the calling thread. `beforePlacing` (for tests) is called with
    // each path about to be created, after the check that nothing is there.
    static FlattenResult flatten(const QList<ShelfFile>& files, const QUrl& destination,
                                 FlattenDuplicateMode duplicateMode, FlattenOperation operation,
                                 const std::function<void(const QString&)>& beforePlacing = {},
                                 const std::function<bool()>& stopped = {});

    // Ends every run that has started: each stops before its next file and still calls its completion
    // with what it did. Quitting the program calls it, so that a long run never holds the quit up.
    static void stopRunning();

    // Where a set-aside file goes in `folder`: the name itself, else "base (n).ext" with the first free n.
    static QString duplicateName(const QString& fileName, const QString& folder);
};
