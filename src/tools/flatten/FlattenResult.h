#pragma once

#include <QList>
#include <QStringList>
#include <QUuid>

// The outcome of one flatten run.
struct FlattenResult final {
    qint64 filesCopied = 0;     // placed by copying: directly, into "_Duplicates" or over an older file
    qint64 filesMoved = 0;      // the same for a move
    qint64 duplicatesMoved = 0; // placed into "_Duplicates"; also counted in one of the two above
    QStringList errors;         // one line per file that could not be placed, in order
    // The shelf files (in shelf order) whose every file was moved in a move run; only these may leave
    // the shelf. A folder that held no file to move is not among them.
    QList<QUuid> movedFileIDs;
};
