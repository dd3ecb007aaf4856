/*
 * Finds where staged files are now and converts their records to and from JSON. Every lookup ends
 * in the overload that takes a resolver, and the list versions share one resolver across the
 * batch. The background version runs that loop in a worker and posts the answer to the application
 * object, with a shared flag to stop it.
 */
#include "model/ShelfFile.h"

#include "model/JsonFields.h"
#include "platform/DetachedWork.h"
#include "platform/JsonCodec.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <memory>

QUrl ShelfFile::resolvedURL() const {
    Bookmark::Resolver resolver;
    return resolvedURL(resolver);
}

QList<QUrl> ShelfFile::resolvedURLs(const QList<ShelfFile>& files) {
    Bookmark::Resolver resolver;
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const ShelfFile& file : files)
        urls.append(file.resolvedURL(resolver));
    return urls;
}

void ShelfFile::resolveURLsInBackground(const QList<ShelfFile>& files, QObject* receiver,
                                        std::function<void(const QList<QUrl>& urls)> done) {
    // Shared and atomic because the worker reads it while the main thread sets it, and it must
    // outlive whichever side ends first.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Lives while the answer is awaited: gone with the receiver, it stops the lookup.
    auto* waiting = new QObject(receiver);
    QObject::connect(waiting, &QObject::destroyed, [stop] { stop->store(true); });
    QCoreApplication* app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, waiting, [stop] { stop->store(true); });
    auto work = [files, stop, app, waiting = QPointer<QObject>(waiting), done = std::move(done)] {
        Bookmark::Resolver resolver;
        QList<QUrl> urls;
        urls.reserve(files.size());
        for (const ShelfFile& file : files) {
            if (stop->load())
                return;
            urls.append(file.resolvedURL(resolver));
        }
        // Posted to the application object, since the receiver may be gone by now; the receiver is
        // checked only once back on the main thread.
        QMetaObject::invokeMethod(
            app,
            [waiting, stop, done, urls = std::move(urls)] {
                if (!waiting || stop->load())
                    return;
                // Deleted before the call, so `done` may itself destroy the receiver. This sets
                // the stop flag too, which no longer matters as it was checked above.
                delete waiting.data();
                done(urls);
            },
            Qt::QueuedConnection);
    };
    // Without a thread the lookup runs right here and blocks the caller, but `done` still comes
    // later through the event queue, never from inside this call.
    if (!DetachedWork::start(work))
        work();
}

QUrl ShelfFile::resolvedURL(Bookmark::Resolver& resolver) const {
    if (!bookmarkData)
        return url;
    if (const auto resolution = resolver.resolve(*bookmarkData))
        return QUrl::fromLocalFile(resolution->path);
    return url;
}

std::optional<ShelfFile> ShelfFile::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ShelfFile file;
    const auto id = JsonCodec::readUuid(o.value(QLatin1String("id")));
    const auto url = JsonCodec::readUrl(o.value(QLatin1String("url")));
    if (!id || !url)
        return std::nullopt;
    file.id = *id;
    file.url = *url;
    // An optional field that fails to read rejects the whole record.
    if (!JsonFields::readOptional(o, QLatin1String("sourceURL"), JsonCodec::readUrl, file.sourceURL) ||
        !JsonFields::readOptional(o, QLatin1String("bookmarkData"), JsonCodec::readData, file.bookmarkData))
        return std::nullopt;
    return file;
}

std::optional<QJsonObject> ShelfFile::toJson() const {
    QJsonObject o;
    const auto urlValue = JsonCodec::writeUrl(url);
    if (!urlValue)
        return std::nullopt;
    o.insert(QLatin1String("id"), JsonCodec::writeUuid(id));
    o.insert(QLatin1String("url"), *urlValue);
    if (sourceURL) {
        const auto source = JsonCodec::writeUrl(*sourceURL);
        if (!source)
            return std::nullopt;
        o.insert(QLatin1String("sourceURL"), *source);
    }
    if (bookmarkData)
        o.insert(QLatin1String("bookmarkData"), JsonCodec::writeData(*bookmarkData));
    return o;
}
