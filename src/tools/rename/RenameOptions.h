#pragma once

#include "settings/RawEnum.h"

// The case conversion of the rename tool's advanced mode.
enum class CaseMode { unchanged, lower, upper, title };
// Where the rename tool's counter goes.
enum class CounterPosition { prefix, suffix };

template <> struct RawEnumTraits<CaseMode> {
    static constexpr std::array<std::pair<CaseMode, const char16_t*>, 4> cases{
        {{CaseMode::unchanged, u"unchanged"},
         {CaseMode::lower, u"lower"},
         {CaseMode::upper, u"upper"},
         {CaseMode::title, u"title"}}};
};
template <> struct RawEnumTraits<CounterPosition> {
    static constexpr std::array<std::pair<CounterPosition, const char16_t*>, 2> cases{
        {{CounterPosition::prefix, u"prefix"}, {CounterPosition::suffix, u"suffix"}}};
};
