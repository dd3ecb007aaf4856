#pragma once

#include "model/ShelfFile.h"
#include "tools/rename/RenameEngine.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <functional>

class ShelfManager;

// Carries out a rename map on disk for the files of one shelf and keeps the shelf's records pointing at
// the renamed files. Called from the main thread; the moves run on a worker.
class RenameOnDisk final {
public:
    RenameOnDisk() = delete;

    // Shows the failure lines of a batch; the shelf file area may install its own alert. Without one,
    // showFailureAlert shows them.
    using FailureAlert = std::function<void(const QStringList& lines)>;
    static void setPresentRenameFailureAlert(FailureAlert alert);
    static const FailureAlert& presentRenameFailureAlert();
    // The warning "Some files could not be renamed" with one line per failed file.
    static void showFailureAlert(const QStringList& lines);

    using Done = std::function<void(const QStringList& failures)>;
    // Renames the files of the shelf `shelfID` of `manager` as `map` says on a worker, in turn with the
    // program's other file work. Back on the main thread the shelf's records follow the renamed files, the
    // shelves are saved and `done` receives one failure line per file that kept its name ("old name:
    // reason"); then, when `showAlert` holds and something failed, the alert is shown. When the program
    // quits meanwhile (ShelfManager::quitting), the batch stops after the file in hand and the shelf takes
    // the records of the files moved so far.
    static void applyRenames(const RenameMap& map, ShelfManager& manager, const QUuid& shelfID,
                             bool showAlert, Done done = {});

    // The disk half: moves each file of `files` that `map` names, in the order of `files`, never
    // replacing anything, and updates the records of the files that moved. Returns the failure lines.
    static QStringList renameFiles(const RenameMap& map, QList<ShelfFile>& files);
    // The same, stopping before the next file once `stopped` holds, and telling `moved` each record as soon
    // as its file has moved.
    static QStringList renameFiles(const RenameMap& map, QList<ShelfFile>& files,
                                   const std::function<bool()>& stopped,
                                   const std::function<void(const ShelfFile&)>& moved);

    // The reason given for a new name that cannot name a file in its own folder.
    static QString invalidNameMessage();
};
