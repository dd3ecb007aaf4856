/*
 * Carries a shelf colour between QColor, four doubles and a JSON object. Reading and writing both
 * pair kKeys with an array of components by index and give no value as soon as one component
 * fails.
 */
#include "model/ShelfColorData.h"

#include "platform/JsonCodec.h"

namespace {
// The order must match the `fields` arrays in fromJson and toJson; swapping two keys here would
// swap the stored channels.
const char* const kKeys[] = {"r", "g", "b", "a"};
} // namespace

ShelfColorData ShelfColorData::fromColor(const QColor& color) {
    if (!color.isValid())
        return {0.0, 122.0 / 255.0, 1.0, 1.0};
    // Converts colours held in other models, such as HSV, and keeps components outside 0 to 1
    // instead of clamping them.
    const QColor extended = color.toExtendedRgb();
    return {extended.redF(), extended.greenF(), extended.blueF(), extended.alphaF()};
}

QColor ShelfColorData::color() const {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

std::optional<ShelfColorData> ShelfColorData::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ShelfColorData c;
    double* const fields[] = {&c.r, &c.g, &c.b, &c.a};
    for (int i = 0; i < 4; ++i) {
        const auto component = JsonCodec::readDouble(o.value(QLatin1String(kKeys[i])));
        if (!component)
            return std::nullopt;
        *fields[i] = *component;
    }
    return c;
}

std::optional<QJsonObject> ShelfColorData::toJson() const {
    QJsonObject o;
    const double fields[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        const auto component = JsonCodec::writeDouble(fields[i]);
        if (!component)
            return std::nullopt;
        o.insert(QLatin1String(kKeys[i]), *component);
    }
    return o;
}
