#pragma once

#include "settings/RawEnum.h"

#include <QStringList>

#include <optional>

enum class DragMode { copy, move };
enum class ShelfLayout { list, grid };
enum class ShelfSize { compact, large };
enum class ArchiveFormat { zip, sevenZip, tarGz };
enum class CompressionLevel { fast, normal, max };
enum class GlobalShortcut { none, optionSpace, optionD, ctrlOptionD };
enum class ShelfHotkeySlot { none, ctrl1, ctrl2, ctrl3, ctrl4, ctrl5, ctrl6, ctrl7, ctrl8, ctrl9 };

template <> struct RawEnumTraits<DragMode> {
    static constexpr std::array<std::pair<DragMode, const char16_t*>, 2> cases{
        {{DragMode::copy, u"copy"}, {DragMode::move, u"move"}}};
};
template <> struct RawEnumTraits<ShelfLayout> {
    static constexpr std::array<std::pair<ShelfLayout, const char16_t*>, 2> cases{
        {{ShelfLayout::list, u"list"}, {ShelfLayout::grid, u"grid"}}};
};
template <> struct RawEnumTraits<ShelfSize> {
    static constexpr std::array<std::pair<ShelfSize, const char16_t*>, 2> cases{
        {{ShelfSize::compact, u"compact"}, {ShelfSize::large, u"large"}}};
};
template <> struct RawEnumTraits<ArchiveFormat> {
    static constexpr std::array<std::pair<ArchiveFormat, const char16_t*>, 3> cases{
        {{ArchiveFormat::zip, u"zip"}, {ArchiveFormat::sevenZip, u"7z"}, {ArchiveFormat::tarGz, u"tarGz"}}};
};
template <> struct RawEnumTraits<CompressionLevel> {
    static constexpr std::array<std::pair<CompressionLevel, const char16_t*>, 3> cases{
        {{CompressionLevel::fast, u"fast"},
         {CompressionLevel::normal, u"normal"},
         {CompressionLevel::max, u"max"}}};
};
template <> struct RawEnumTraits<GlobalShortcut> {
    static constexpr std::array<std::pair<GlobalShortcut, const char16_t*>, 4> cases{
        {{GlobalShortcut::none, u"none"},
         {GlobalShortcut::optionSpace, u"optionSpace"},
         {GlobalShortcut::optionD, u"optionD"},
         {GlobalShortcut::ctrlOptionD, u"ctrlOptionD"}}};
};
template <> struct RawEnumTraits<ShelfHotkeySlot> {
    static constexpr std::array<std::pair<ShelfHotkeySlot, const char16_t*>, 10> cases{
        {{ShelfHotkeySlot::none, u"none"},
         {ShelfHotkeySlot::ctrl1, u"ctrl1"},
         {ShelfHotkeySlot::ctrl2, u"ctrl2"},
         {ShelfHotkeySlot::ctrl3, u"ctrl3"},
         {ShelfHotkeySlot::ctrl4, u"ctrl4"},
         {ShelfHotkeySlot::ctrl5, u"ctrl5"},
         {ShelfHotkeySlot::ctrl6, u"ctrl6"},
         {ShelfHotkeySlot::ctrl7, u"ctrl7"},
         {ShelfHotkeySlot::ctrl8, u"ctrl8"},
         {ShelfHotkeySlot::ctrl9, u"ctrl9"}}};
};

// The program that writes archives of `format`, looked up anew on each call; no value when there is
// none (only possible for 7z). A 7-Zip program counts only when it is an executable file.
std::optional<QString> archiveToolPath(ArchiveFormat format);
// The places searched for 7-Zip, in order: our own libexec folder first, then the system's.
QStringList sevenZipCandidates(const QString& libexecDir);
std::optional<QString> firstExecutable(const QStringList& candidates);
// Searches these places instead of the usual ones (the usual ones again without a value), so that a
// machine without 7-Zip can be stood in for.
void overrideSevenZipCandidates(std::optional<QStringList> candidates);
