#pragma once

#include "settings/RawEnum.h"

// What flattening does with a file whose name the destination already holds.
enum class FlattenDuplicateMode { overwriteNewest, keepForReview };
// Whether flattening copies or moves each file.
enum class FlattenOperation { copy, move };

template <> struct RawEnumTraits<FlattenDuplicateMode> {
    static constexpr std::array<std::pair<FlattenDuplicateMode, const char16_t*>, 2> cases{
        {{FlattenDuplicateMode::overwriteNewest, u"overwriteNewest"},
         {FlattenDuplicateMode::keepForReview, u"keepForReview"}}};
};
template <> struct RawEnumTraits<FlattenOperation> {
    static constexpr std::array<std::pair<FlattenOperation, const char16_t*>, 2> cases{
        {{FlattenOperation::copy, u"copy"}, {FlattenOperation::move, u"move"}}};
};
