/*
 * Reads, writes and compares one favourite button of a shelf. Reading refuses a record whose tool
 * or preset cannot be told, but fills in an id, scope or destination mode that is absent.
 * Shelf::fromJson gives up the whole shelf when one favourite is refused, so each strict check
 * here decides over more than its own button.
 */
#include "model/ShelfFavoriteAction.h"

#include "model/CanonicalText.h"
#include "model/JsonFields.h"
#include "platform/JsonCodec.h"

namespace {

// Older versions wrote "usePresetFolder"; that and any unknown text mean asking each time.
ShelfFavoriteDestinationMode destinationModeFromStored(const QString& text) {
    if (text == QLatin1String("none"))
        return ShelfFavoriteDestinationMode::none;
    if (text == QLatin1String("savedFolder"))
        return ShelfFavoriteDestinationMode::savedFolder;
    return ShelfFavoriteDestinationMode::askEachTime;
}

} // namespace

std::optional<ShelfFavoriteAction> ShelfFavoriteAction::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ShelfFavoriteAction f;

    std::optional<QUuid> id;
    if (!JsonFields::readOptional(o, QLatin1String("id"), JsonCodec::readUuid, id))
        return std::nullopt;
    // A record without an id gets a fresh random one at each reading, so two readings of it
    // compare unequal until the shelf has been written back with the new id.
    f.id = id ? *id : QUuid::createUuid();

    const auto toolText = JsonFields::readString(o.value(QLatin1String("tool")));
    // A missing text and an unknown tool both end as no value and are refused together below.
    const auto tool = toolText ? enumFromRaw<ShelfFavoriteToolKind>(*toolText) : std::nullopt;
    const auto presetID = JsonCodec::readUuid(o.value(QLatin1String("presetID")));
    const auto presetName = JsonFields::readString(o.value(QLatin1String("presetName")));
    if (!tool || !presetID || !presetName)
        return std::nullopt;
    f.tool = *tool;
    f.presetID = *presetID;
    f.presetName = *presetName;

    std::optional<QString> scopeText;
    // An absent scope keeps the value the struct starts with; a text that names no known scope
    // refuses the record, unlike an unknown destination mode.
    if (!JsonFields::readOptional(o, QLatin1String("scope"), JsonFields::readString, scopeText))
        return std::nullopt;
    if (scopeText) {
        const auto scope = enumFromRaw<ShelfFavoriteScope>(*scopeText);
        if (!scope)
            return std::nullopt;
        f.scope = *scope;
    }

    std::optional<QString> modeText;
    if (!JsonFields::readOptional(o, QLatin1String("destinationMode"), JsonFields::readString, modeText))
        return std::nullopt;
    // The fallback depends on the tool, so `f.tool` must be set before this point. A rename
    // favourite without the key gets `none` and other tools ask each time, but a rename favourite
    // that stores "usePresetFolder" has a text and therefore asks too.
    if (modeText)
        f.destinationMode = destinationModeFromStored(*modeText);
    else
        f.destinationMode = f.tool == ShelfFavoriteToolKind::rename
                                ? ShelfFavoriteDestinationMode::none
                                : ShelfFavoriteDestinationMode::askEachTime;

    // Absence is fine for both keys; only a value that is present but unreadable refuses the
    // record. Nothing ties `destination` to the mode, so `savedFolder` can load without a folder.
    if (!JsonFields::readOptional(o, QLatin1String("destination"), ShelfFavoriteDestination::fromJson,
                                  f.destination) ||
        !JsonFields::readOptional(o, QLatin1String("customLabel"), JsonFields::readString, f.customLabel))
        return std::nullopt;
    return f;
}

QJsonObject ShelfFavoriteAction::toJson() const {
    QJsonObject o;
    o.insert(QLatin1String("id"), JsonCodec::writeUuid(id));
    o.insert(QLatin1String("tool"), rawValue(tool));
    o.insert(QLatin1String("presetID"), JsonCodec::writeUuid(presetID));
    o.insert(QLatin1String("presetName"), presetName);
    o.insert(QLatin1String("scope"), rawValue(scope));
    // Written even when it was only filled in while reading, so an old "usePresetFolder" is
    // replaced by the raw value of `askEachTime` at the next save.
    o.insert(QLatin1String("destinationMode"), rawValue(destinationMode));
    if (destination)
        o.insert(QLatin1String("destination"), destination->toJson());
    if (customLabel)
        o.insert(QLatin1String("customLabel"), *customLabel);
    return o;
}

bool operator==(const ShelfFavoriteAction& x, const ShelfFavoriteAction& y) {
    // A missing label and an empty one are different; two missing ones are equal, and neither is
    // then dereferenced.
    const bool labels = x.customLabel.has_value() == y.customLabel.has_value() &&
                        (!x.customLabel || canonicallyEqual(*x.customLabel, *y.customLabel));
    return x.id == y.id && x.tool == y.tool && x.presetID == y.presetID &&
           canonicallyEqual(x.presetName, y.presetName) && x.scope == y.scope &&
           x.destinationMode == y.destinationMode && x.destination == y.destination && labels;
}
