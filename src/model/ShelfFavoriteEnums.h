/*
 * Defines the enums of favourite buttons and ties each enumerator to its text. Each RawEnumTraits
 * specialisation holds a table of pairs, which rawValue and similar generic code can use in place
 * of a switch per enum. A new enumerator needs a row in its table as well.
 */
#pragma once

#include "settings/RawEnum.h"

// The choices of a pinned favourite button and of how a shelf labels its buttons, stored by raw text.
enum class ShelfFavoriteToolKind { archive, flatten, rename, convert };
enum class ShelfFavoriteScope { selectionOrAll, allFiles };
enum class ShelfFavoriteDestinationMode { none, askEachTime, savedFolder };
enum class ShelfFavoriteButtonDisplayMode { iconAndName, iconOnly, nameOnly };

template <> struct RawEnumTraits<ShelfFavoriteToolKind> {
    // The count must match the rows: one row too many does not compile, while one too few leaves a
    // last pair of the first enumerator and a null text.
    static constexpr std::array<std::pair<ShelfFavoriteToolKind, const char16_t*>, 4> cases{
        {{ShelfFavoriteToolKind::archive, u"archive"},
         {ShelfFavoriteToolKind::flatten, u"flatten"},
         {ShelfFavoriteToolKind::rename, u"rename"},
         {ShelfFavoriteToolKind::convert, u"convert"}}};
};

template <> struct RawEnumTraits<ShelfFavoriteScope> {
    static constexpr std::array<std::pair<ShelfFavoriteScope, const char16_t*>, 2> cases{
        {{ShelfFavoriteScope::selectionOrAll, u"selectionOrAll"},
         {ShelfFavoriteScope::allFiles, u"allFiles"}}};
};

template <> struct RawEnumTraits<ShelfFavoriteDestinationMode> {
    static constexpr std::array<std::pair<ShelfFavoriteDestinationMode, const char16_t*>, 3> cases{
        {{ShelfFavoriteDestinationMode::none, u"none"},
         {ShelfFavoriteDestinationMode::askEachTime, u"askEachTime"},
         {ShelfFavoriteDestinationMode::savedFolder, u"savedFolder"}}};
};

// Written once per shelf, whereas the other three enums are written with each favourite.
template <> struct RawEnumTraits<ShelfFavoriteButtonDisplayMode> {
    static constexpr std::array<std::pair<ShelfFavoriteButtonDisplayMode, const char16_t*>, 3> cases{
        {{ShelfFavoriteButtonDisplayMode::iconAndName, u"iconAndName"},
         {ShelfFavoriteButtonDisplayMode::iconOnly, u"iconOnly"},
         {ShelfFavoriteButtonDisplayMode::nameOnly, u"nameOnly"}}};
};
