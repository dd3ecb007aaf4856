#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// A shelf's colour as extended-sRGB components, unclamped, with `a` as opacity.
struct ShelfColorData final {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // From a colour of the user interface; an invalid colour becomes the system blue.
    static ShelfColorData fromColor(const QColor& color);
    // The colour to paint with.
    QColor color() const;

    static std::optional<ShelfColorData> fromJson(const QJsonValue& value);
    // No value when a component is not a finite number.
    std::optional<QJsonObject> toJson() const;

    friend bool operator==(const ShelfColorData&, const ShelfColorData&) = default;
};
