#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A stored shelf list taken apart without decoding it: each shelf's record, and for a shelf with a long
// "files" array where each of its records lies, so that the shelves can be read at once and their files
// later. Only the nesting and the strings are checked here; what the parts say is checked when they are
// decoded.
class StoredShelfList final {
public:
    // A "files" array at least this long is left out of its shelf's record.
    static constexpr qsizetype deferredFilesBytes = 256 * 1024;

    struct Files {
        QByteArray bytes; // the whole list
        // Where each record of the array begins and ends in `bytes`.
        QList<qsizetype> begins;
        QList<qsizetype> ends;
        qsizetype count() const { return begins.size(); }
        // The records from `first` on as they are stored, with their commas; empty for none.
        QByteArrayView from(qsizetype first) const;
    };
    struct Parts {
        // A JSON array of every shelf's record, with "files":[] where the files were left out.
        QByteArray shelves;
        // Per shelf, in order: the files left out, none when its files are in `shelves`.
        QList<std::optional<Files>> files;
    };

    // None when the bytes are no array of objects or do not nest properly.
    static std::optional<Parts> split(const QByteArray& bytes);
};
