#pragma once

#include "model/Shelf.h"
#include "platform/FileOps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QUuid>

// The stored shelf list written in one pass: the same bytes as a QJsonDocument of every shelf's toJson(),
// compact, without building a JSON object per file. A file that cannot be written is left out (and said
// so), as is a shelf whose own fields cannot be written, so that one bad entry never costs the others.
class ShelfListJson final {
public:
    ShelfListJson() = delete;

    // `unread`: per shelf, file records not decoded yet, written as they are after the shelf's files.
    static QByteArray encode(const QList<Shelf>& shelves, const QHash<QUuid, QByteArrayView>& unread = {});
    // The same bytes handed to `put` in pieces as they are made, so that a long list is never held whole.
    static void write(const QList<Shelf>& shelves, const QHash<QUuid, QByteArrayView>& unread,
                      const FileOps::Put& put);
};
