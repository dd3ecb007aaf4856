#include "model/ShelfFile.h"

#include "model/JsonFields.h"
#include "platform/JsonCodec.h"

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
