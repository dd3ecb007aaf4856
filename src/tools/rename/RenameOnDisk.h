#pragma once

#include "model/ShelfFile.h"
#include "tools/rename/RenameEngine.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <functional>

class ShelfManager;

// Carries out a rename map on disk for the files of one shelf and keeps the shelf's records pointing at
// the renamed files. Main thread; the moves run synchronously.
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

    // Renames the files of the shelf `shelfID` of `manager` as `map` says, saves the shelves and returns
    // one failure line per file that kept its name ("old name: reason"). The change notice and, when
    // `showAlert` holds and something failed, the alert follow on the next turn of the event loop.
    static QStringList applyRenames(const RenameMap& map, ShelfManager& manager, const QUuid& shelfID,
                                    bool showAlert, std::function<void()> notifyShelfManagerChanged = {});

    // The disk half: moves each file of `files` that `map` names, in the order of `files`, never
    // replacing anything, and updates the records of the files that moved. Returns the failure lines.
    static QStringList renameFiles(const RenameMap& map, QList<ShelfFile>& files);

    // The reason given for a new name that cannot name a file in its own folder.
    static QString invalidNameMessage();
};
