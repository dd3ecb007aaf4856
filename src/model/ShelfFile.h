#pragma once

#include "platform/Bookmark.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QObject;

// One staged file on a shelf: a reference to a file that stays where it is.
struct ShelfFile final {
    QUuid id;
    QUrl url;
    std::optional<QUrl> sourceURL;
    std::optional<QByteArray> bookmarkData;

    // The bookmark's resolution (staleness ignored), else `url`. Never fails; resolves anew each call.
    QUrl resolvedURL() const;
    // The same through `resolver`, which reads each folder at most once for many files.
    QUrl resolvedURL(Bookmark::Resolver& resolver) const;
    // The usable URL of each file, in order, through one resolver: a folder that many of them moved out
    // of is read once, not once per file.
    static QList<QUrl> resolvedURLs(const QList<ShelfFile>& files);
    // The same on a thread of its own, for a batch of any size: `done` gets the URLs on the main thread.
    // When `receiver` goes first, or the program quits first, the lookup stops and nothing comes; quitting
    // never waits for it. Main thread.
    static void resolveURLsInBackground(const QList<ShelfFile>& files, QObject* receiver,
                                        std::function<void(const QList<QUrl>& urls)> done);

    // No value when a key is missing or unreadable.
    static std::optional<ShelfFile> fromJson(const QJsonValue& value);
    // No value when `url` or `sourceURL` cannot be written as an absolute URL.
    std::optional<QJsonObject> toJson() const;

    // Identity and recorded location only; the source and bookmark take no part.
    friend bool operator==(const ShelfFile& a, const ShelfFile& b) { return a.id == b.id && a.url == b.url; }
};
// Every member is moved safely by its bytes: a long shelf's list grows and closes up by moving memory
// instead of copying and destroying each record.
Q_DECLARE_TYPEINFO(ShelfFile, Q_RELOCATABLE_TYPE);
