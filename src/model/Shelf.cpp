/*
 * Makes new shelves, rebuilds stored ones from JSON and writes them back. The id settles where a
 * shelf's storage lies, and both create and fromJson pass through makeFolderURL, so even reading
 * touches the disk. Reading is strict about the main keys, lenient about the tuck keys, and hands
 * each file record to readFile, which may drop a record without failing the shelf. Writing is all
 * or nothing.
 */
#include "model/Shelf.h"

#include "model/CanonicalText.h"
#include "model/JsonFields.h"
#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/IncomingPath.h"
#include "platform/JsonCodec.h"

#include <QJsonArray>

namespace {

bool optionalTextEqual(const std::optional<QString>& x, const std::optional<QString>& y) {
    // Two missing texts are equal, but a missing one differs from an empty one. The texts are
    // reached only when both exist.
    return x.has_value() == y.has_value() && (!x || canonicallyEqual(*x, *y));
}

// The three tuck keys are read tolerantly: anything unreadable is no value.
std::optional<QString> tolerantString(const QJsonObject& o, const char* key) {
    // A missing key gives an undefined value, which takes the same path as a value of the wrong
    // type.
    return JsonFields::readString(o.value(QLatin1String(key)));
}

} // namespace

QString Shelf::shelvesFolderPath() {
    return AppPaths::applicationSupport() + QStringLiteral("/Shelves");
}

QString Shelf::storageFolderPath(const QUuid& id) {
    // The folder name is the text form of the id, so another spelling of it would cut shelves off
    // from the folders they already have.
    return shelvesFolderPath() + u'/' + JsonCodec::uuidString(id);
}

QUrl Shelf::makeFolderURL(const QUuid& id) {
    const QString path = storageFolderPath(id);
    // The URL is returned whether or not this succeeds, so holding one does not prove that the
    // folder exists.
    FileOps::createFolder(path);
    return QUrl::fromLocalFile(path);
}

Shelf Shelf::create(const QString& name, const ShelfColorData& colorData, const QString& icon) {
    Shelf shelf;
    shelf.id = QUuid::createUuid();
    shelf.name = name;
    shelf.colorData = colorData;
    shelf.icon = icon;
    // The id has to be set by now, because the folder is named after it.
    shelf.folderURL = makeFolderURL(shelf.id);
    return shelf;
}

std::optional<Shelf> Shelf::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Shelf shelf;

    const auto id = JsonCodec::readUuid(o.value(QLatin1String("id")));
    const auto name = JsonFields::readString(o.value(QLatin1String("name")));
    const auto color = ShelfColorData::fromJson(o.value(QLatin1String("colorData")));
    const auto icon = JsonFields::readString(o.value(QLatin1String("icon")));
    const auto folder = JsonCodec::readUrl(o.value(QLatin1String("folderURL")));
    const QJsonValue filesValue = o.value(QLatin1String("files"));
    // `folder` must be present and readable even though its value is replaced further down.
    if (!id || !name || !color || !icon || !folder || !filesValue.isArray())
        return std::nullopt;
    shelf.id = *id;
    shelf.name = *name;
    shelf.colorData = *color;
    shelf.icon = *icon;
    const QJsonArray files = filesValue.toArray();
    shelf.files.reserve(files.size());
    for (const QJsonValue& f : files) {
        // One unreadable record refuses the shelf, while a record that is left out does not: of
        // three records with one turned down by the path check, the shelf loads with two.
        if (!readFile(f, shelf.id, shelf.files))
            return std::nullopt;
    }

    const QJsonValue favoritesValue = o.value(QLatin1String("favorites"));
    // Without this key the shelf simply has no favourites; a value that is not an array, or one
    // bad favourite in it, refuses the shelf.
    if (!JsonFields::isAbsent(favoritesValue)) {
        if (!favoritesValue.isArray())
            return std::nullopt;
        for (const QJsonValue& f : favoritesValue.toArray()) {
            auto favorite = ShelfFavoriteAction::fromJson(f);
            if (!favorite)
                return std::nullopt;
            shelf.favorites.append(std::move(*favorite));
        }
    }

    std::optional<QString> modeText;
    // Fails only for a value that is there but unreadable. When the key is absent `modeText` stays
    // empty and the default of the struct, icon and name, stands.
    if (!JsonFields::readOptional(o, QLatin1String("favoriteButtonDisplayMode"), JsonFields::readString,
                                  modeText))
        return std::nullopt;
    if (modeText) {
        const auto mode = enumFromRaw<ShelfFavoriteButtonDisplayMode>(*modeText);
        if (!mode)
            return std::nullopt;
        shelf.favoriteButtonDisplayMode = *mode;
    }

    // An unknown edge text just leaves the shelf untucked at any edge, whereas an unknown button
    // mode above refuses the shelf.
    if (const auto edge = tolerantString(o, "tuckedEdge"))
        shelf.tuckedEdge = enumFromRaw<TuckEdge>(*edge);
    shelf.tuckedScreenID = tolerantString(o, "tuckedScreenID");
    shelf.tuckedScreenName = tolerantString(o, "tuckedScreenName");

    // A stored folder URL may point anywhere (an edited file, another machine); the folder is the one
    // the id names, so nothing outside the shelves folder is ever made or removed because of it.
    shelf.folderURL = makeFolderURL(shelf.id);
    // Every refusal returns before the folder is made, so a record that cannot be read leaves no
    // storage folder behind.
    return shelf;
}

bool Shelf::readFile(const QJsonValue& value, const QUuid& shelfID, QList<ShelfFile>& files) {
    auto file = ShelfFile::fromJson(value);
    if (!file)
        return false;
    // A record no drop could have made is left out rather than handed to the tools.
    const IncomingPath::Checked checked = IncomingPath::checkFileURL(file->url);
    if (checked.refusal != IncomingPath::Refusal::None) {
        qWarning("Brimvale: a stored file of shelf %s is left out: %s",
                 qPrintable(shelfID.toString(QUuid::WithoutBraces)),
                 qPrintable(IncomingPath::reason(checked.refusal)));
        // True although nothing was appended: false would make fromJson give up the whole shelf.
        // The dropped record is then also absent from the next toJson.
        return true;
    }
    if (checked.path != file->url.path(QUrl::FullyDecoded))
        file->url = QUrl::fromLocalFile(checked.path);
    files.append(std::move(*file));
    return true;
}

std::optional<QJsonObject> Shelf::toJson() const {
    const auto color = colorData.toJson();
    // A shelf that was filled by hand may have no folder URL, yet fromJson demands the key. The
    // path is derived here without creating the folder, so writing leaves the disk alone.
    const auto folder =
        JsonCodec::writeUrl(folderURL.isEmpty() ? QUrl::fromLocalFile(storageFolderPath(id)) : folderURL);
    if (!color || !folder)
        return std::nullopt;
    QJsonArray fileArray;
    for (const ShelfFile& file : files) {
        auto f = file.toJson();
        // One file that cannot be written fails the shelf, rather than yielding a shorter list
        // that would lose the file once stored.
        if (!f)
            return std::nullopt;
        fileArray.append(*f);
    }
    QJsonArray favoriteArray;
    for (const ShelfFavoriteAction& favorite : favorites)
        favoriteArray.append(favorite.toJson());

    QJsonObject o;
    o.insert(QLatin1String("id"), JsonCodec::writeUuid(id));
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("colorData"), *color);
    o.insert(QLatin1String("icon"), icon);
    o.insert(QLatin1String("folderURL"), *folder);
    o.insert(QLatin1String("files"), fileArray);
    o.insert(QLatin1String("favorites"), favoriteArray);
    o.insert(QLatin1String("favoriteButtonDisplayMode"), rawValue(favoriteButtonDisplayMode));
    // Unset tuck values are left out, and fromJson reads a missing key back as no value.
    if (tuckedEdge)
        o.insert(QLatin1String("tuckedEdge"), rawValue(*tuckedEdge));
    if (tuckedScreenID)
        o.insert(QLatin1String("tuckedScreenID"), *tuckedScreenID);
    if (tuckedScreenName)
        o.insert(QLatin1String("tuckedScreenName"), *tuckedScreenName);
    return o;
}

// Texts are compared by canonicallyEqual rather than by their exact characters. The lists compare
// in order, so the same files arranged differently make an unequal shelf.
bool operator==(const Shelf& x, const Shelf& y) {
    return x.id == y.id && canonicallyEqual(x.name, y.name) && x.colorData == y.colorData &&
           canonicallyEqual(x.icon, y.icon) && x.favorites == y.favorites &&
           x.favoriteButtonDisplayMode == y.favoriteButtonDisplayMode && x.tuckedEdge == y.tuckedEdge &&
           optionalTextEqual(x.tuckedScreenID, y.tuckedScreenID) &&
           optionalTextEqual(x.tuckedScreenName, y.tuckedScreenName) && x.files == y.files;
}
