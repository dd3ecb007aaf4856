#pragma once

#include "settings/RawEnum.h"

// The screen edge a shelf is tucked to, stored by its raw text.
enum class TuckEdge { left, right };

template <> struct RawEnumTraits<TuckEdge> {
    static constexpr std::array<std::pair<TuckEdge, const char16_t*>, 2> cases{
        {{TuckEdge::left, u"left"}, {TuckEdge::right, u"right"}}};
};
