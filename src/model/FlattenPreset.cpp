/*
 * Converts a flatten preset to and from its JSON record. The mode and operation are only checked
 * to be text, so a value unknown to the enums is read and written back unchanged.
 */
#include "model/FlattenPreset.h"

#include "model/JsonFields.h"
#include "platform/JsonCodec.h"

std::optional<FlattenPreset> FlattenPreset::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    FlattenPreset p;
    std::optional<QUuid> id;
    using F = JsonFields;
    // The first key that fails ends the reading; an "id" that is present but unreadable also
    // refuses the record and is not replaced.
    if (!F::readOptional(o, QLatin1String("id"), JsonCodec::readUuid, id) ||
        !F::readRequired(o, "name", F::readString, p.name) ||
        !F::readRequired(o, "duplicateMode", F::readString, p.duplicateMode) ||
        !F::readRequired(o, "operation", F::readString, p.operation))
        return std::nullopt;
    p.id = id ? *id : QUuid::createUuid();
    return p;
}

QJsonObject FlattenPreset::toJson() const {
    return QJsonObject{
        {QLatin1String("id"), JsonCodec::writeUuid(id)},
        {QLatin1String("name"), name},
        {QLatin1String("duplicateMode"), duplicateMode},
        {QLatin1String("operation"), operation},
    };
}
