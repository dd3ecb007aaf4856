/*
 * Converts an archive preset to and from its JSON record. Reading is all or nothing, and the keys
 * here must match those written by toJson(): since each one is required, a key renamed or left out
 * on one side makes saved records unreadable.
 */
#include "model/ArchivePreset.h"

#include "model/JsonFields.h"
#include "platform/JsonCodec.h"

std::optional<ArchivePreset> ArchivePreset::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ArchivePreset p;
    using F = JsonFields;
    // The chain stops at the first key that fails. By then `p` may be partly filled, but it is
    // dropped and the caller gets no value.
    const bool ok = F::readRequired(o, "id", JsonCodec::readUuid, p.id) &&
                    F::readRequired(o, "name", F::readString, p.name) &&
                    F::readRequired(o, "format", F::readString, p.format) &&
                    F::readRequired(o, "compressionLevel", F::readString, p.compressionLevel) &&
                    F::readRequired(o, "usePassword", F::readBool, p.usePassword) &&
                    F::readRequired(o, "password", F::readString, p.password) &&
                    F::readRequired(o, "zipIndividually", F::readBool, p.zipIndividually) &&
                    F::readRequired(o, "removeOriginals", F::readBool, p.removeOriginals);
    if (!ok)
        return std::nullopt;
    return p;
}

// `format` and `compressionLevel` are written as the text they hold, without a check against the
// enums.
QJsonObject ArchivePreset::toJson() const {
    return QJsonObject{
        {QLatin1String("id"), JsonCodec::writeUuid(id)},
        {QLatin1String("name"), name},
        {QLatin1String("format"), format},
        {QLatin1String("compressionLevel"), compressionLevel},
        {QLatin1String("usePassword"), usePassword},
        {QLatin1String("password"), password},
        {QLatin1String("zipIndividually"), zipIndividually},
        {QLatin1String("removeOriginals"), removeOriginals},
    };
}
