#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

// Enumerations stored by a string raw value. Specialise RawEnumTraits<E> with
//   static constexpr std::array<std::pair<E, const char16_t*>, N> cases{...};
// listing every case in declaration order with its raw value.
template <typename E> struct RawEnumTraits;

template <typename E> QString rawValue(E value) {
    for (const auto& [c, raw] : RawEnumTraits<E>::cases) {
        if (c == value)
            return QString::fromUtf16(raw);
    }
    return {};
}

// Exact, case-sensitive match of the whole string; anything else gives no value.
template <typename E> std::optional<E> enumFromRaw(QStringView raw) {
    for (const auto& [c, r] : RawEnumTraits<E>::cases) {
        if (raw == QStringView(r))
            return c;
    }
    return std::nullopt;
}

template <typename E> constexpr auto allCases() {
    constexpr auto& table = RawEnumTraits<E>::cases;
    std::array<E, table.size()> result{};
    for (std::size_t i = 0; i < table.size(); ++i)
        result[i] = table[i].first;
    return result;
}
