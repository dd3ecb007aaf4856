/*
 * Reads and writes the settings of the rename tool as one flat JSON object, one key per field.
 * Both directions name the same keys, so a field added to one has to be added to the other.
 * PresetStore reads each element of its stored array through fromJson and writes the array back
 * from toJson; a single element without a value makes it treat the whole list as unreadable.
 */
#include "model/RenamePreset.h"

#include "model/JsonFields.h"
#include "platform/JsonCodec.h"

std::optional<RenamePreset> RenamePreset::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    RenamePreset p;
    const auto str = JsonFields::readString;
    const auto flag = JsonFields::readBool;
    const auto num = JsonFields::readInt64;
    using F = JsonFields;
    // The chain stops at the first key that is missing or unreadable and leaves `p` half filled,
    // which is why it is dropped below. Requiring a further key here would turn away every list
    // stored without it.
    const bool ok =
        F::readRequired(o, "id", JsonCodec::readUuid, p.id) && F::readRequired(o, "name", str, p.name) &&
        F::readRequired(o, "isAdvanced", flag, p.isAdvanced) &&
        F::readRequired(o, "trimHead", num, p.trimHead) && F::readRequired(o, "trimTail", num, p.trimTail) &&
        F::readRequired(o, "findText", str, p.findText) &&
        F::readRequired(o, "replaceWith", str, p.replaceWith) &&
        F::readRequired(o, "useRegex", flag, p.useRegex) &&
        F::readRequired(o, "caseSensitive", flag, p.caseSensitive) &&
        F::readRequired(o, "caseMode", str, p.caseMode) && F::readRequired(o, "prefix", str, p.prefix) &&
        F::readRequired(o, "suffix", str, p.suffix) && F::readRequired(o, "useCounter", flag, p.useCounter) &&
        F::readRequired(o, "counterPosition", str, p.counterPosition) &&
        F::readRequired(o, "counterSep", str, p.counterSep) &&
        F::readRequired(o, "counterStart", num, p.counterStart) &&
        F::readRequired(o, "counterStep", num, p.counterStep) &&
        F::readRequired(o, "counterPad", num, p.counterPad) && F::readRequired(o, "keepExt", flag, p.keepExt);
    // Passing means only that each text was readable: `caseMode` and `counterPosition` are not
    // checked against their enumerations, so an unknown text still loads.
    if (!ok)
        return std::nullopt;
    return p;
}

// Writes empty texts, zeros and false as well, since fromJson refuses an object that lacks a key.
QJsonObject RenamePreset::toJson() const {
    return QJsonObject{
        {QLatin1String("id"), JsonCodec::writeUuid(id)},
        {QLatin1String("name"), name},
        {QLatin1String("isAdvanced"), isAdvanced},
        {QLatin1String("trimHead"), trimHead},
        {QLatin1String("trimTail"), trimTail},
        {QLatin1String("findText"), findText},
        {QLatin1String("replaceWith"), replaceWith},
        {QLatin1String("useRegex"), useRegex},
        {QLatin1String("caseSensitive"), caseSensitive},
        {QLatin1String("caseMode"), caseMode},
        {QLatin1String("prefix"), prefix},
        {QLatin1String("suffix"), suffix},
        {QLatin1String("useCounter"), useCounter},
        {QLatin1String("counterPosition"), counterPosition},
        {QLatin1String("counterSep"), counterSep},
        {QLatin1String("counterStart"), counterStart},
        {QLatin1String("counterStep"), counterStep},
        {QLatin1String("counterPad"), counterPad},
        {QLatin1String("keepExt"), keepExt},
    };
}
