/*
 * Defines the choices a conversion can be given and the text that stands for each one. Every enum
 * has a RawEnumTraits table pairing its cases with raw strings, and the image functions at the end
 * compare those strings with the identifiers the system can write. The enumerator names can change
 * freely, but the strings are what rawValue() yields and what saved values are matched against, so
 * they need to stay stable.
 */
#pragma once

#include "settings/RawEnum.h"

#include <QList>
#include <QStringList>

#include <optional>

enum class ConversionOutputMode { flatFolder, mirrorTree, overwrite };
enum class AudioOutputFormat { wav, aiff, mp3, m4a };
enum class AudioSampleRate { original, r44100, r48000, r88200, r96000, r192000 };
enum class AudioBitDepth { original, b16, b24, b32f };
enum class AudioChannels { original, mono, stereo };
enum class VideoOutputFormat { prores, h264, h265 };
enum class ProResProfile { proxy, lt, p422, p422hq, p4444, p4444xq };
enum class VideoFrameRate { original, f2397, f24, f25, f2997, f30, f60 };
enum class VideoResolution { original, uhd4k, fhd1080, hd720 };
enum class VideoQualityCRF { veryHigh, high, medium, low };
enum class ImageOutputFormat { png, jpeg, webp, heic, tiff };
enum class ImageDimensionsPreset { original, square, threeByTwo, fourByThree, fiveByFour, sixteenByNine };

// In this and the following tables the array size must equal the number of rows. Too small a size
// does not compile, while too large a size leaves trailing pairs with a null text pointer.
template <> struct RawEnumTraits<ConversionOutputMode> {
    static constexpr std::array<std::pair<ConversionOutputMode, const char16_t*>, 3> cases{
        {{ConversionOutputMode::flatFolder, u"flatFolder"},
         {ConversionOutputMode::mirrorTree, u"mirrorTree"},
         {ConversionOutputMode::overwrite, u"overwrite"}}};
};
template <> struct RawEnumTraits<AudioOutputFormat> {
    static constexpr std::array<std::pair<AudioOutputFormat, const char16_t*>, 4> cases{
        {{AudioOutputFormat::wav, u"wav"},
         {AudioOutputFormat::aiff, u"aiff"},
         {AudioOutputFormat::mp3, u"mp3"},
         {AudioOutputFormat::m4a, u"m4a"}}};
};
// Apart from "original" the texts are plain rates in hertz, so code that turns the text into a
// number has to handle "original" first.
template <> struct RawEnumTraits<AudioSampleRate> {
    static constexpr std::array<std::pair<AudioSampleRate, const char16_t*>, 6> cases{
        {{AudioSampleRate::original, u"original"},
         {AudioSampleRate::r44100, u"44100"},
         {AudioSampleRate::r48000, u"48000"},
         {AudioSampleRate::r88200, u"88200"},
         {AudioSampleRate::r96000, u"96000"},
         {AudioSampleRate::r192000, u"192000"}}};
};
// Neither "original" nor "32f" is a plain integer, so the text cannot be parsed as a bit count
// without treating those two apart.
template <> struct RawEnumTraits<AudioBitDepth> {
    static constexpr std::array<std::pair<AudioBitDepth, const char16_t*>, 4> cases{
        {{AudioBitDepth::original, u"original"},
         {AudioBitDepth::b16, u"16"},
         {AudioBitDepth::b24, u"24"},
         {AudioBitDepth::b32f, u"32f"}}};
};
// The raw values are channel counts, not the enumerator names: mono is "1" and stereo is "2".
template <> struct RawEnumTraits<AudioChannels> {
    static constexpr std::array<std::pair<AudioChannels, const char16_t*>, 3> cases{
        {{AudioChannels::original, u"original"}, {AudioChannels::mono, u"1"}, {AudioChannels::stereo, u"2"}}};
};
template <> struct RawEnumTraits<VideoOutputFormat> {
    static constexpr std::array<std::pair<VideoOutputFormat, const char16_t*>, 3> cases{
        {{VideoOutputFormat::prores, u"prores"},
         {VideoOutputFormat::h264, u"h264"},
         {VideoOutputFormat::h265, u"h265"}}};
};
// The texts happen to match the enumerators' positions, 0 to 5, but they are spelled out here.
// Reordering the enum leaves the texts alone, whereas changing a text changes which profile a
// saved number means.
template <> struct RawEnumTraits<ProResProfile> {
    static constexpr std::array<std::pair<ProResProfile, const char16_t*>, 6> cases{
        {{ProResProfile::proxy, u"0"},
         {ProResProfile::lt, u"1"},
         {ProResProfile::p422, u"2"},
         {ProResProfile::p422hq, u"3"},
         {ProResProfile::p4444, u"4"},
         {ProResProfile::p4444xq, u"5"}}};
};
// The two fractional rates are kept as exact ratios: 24000/1001 is about 23.976 and 30000/1001
// about 29.970. Rounding them to a decimal would make the video drift slowly against its sound.
template <> struct RawEnumTraits<VideoFrameRate> {
    static constexpr std::array<std::pair<VideoFrameRate, const char16_t*>, 7> cases{
        {{VideoFrameRate::original, u"original"},
         {VideoFrameRate::f2397, u"24000/1001"},
         {VideoFrameRate::f24, u"24"},
         {VideoFrameRate::f25, u"25"},
         {VideoFrameRate::f2997, u"30000/1001"},
         {VideoFrameRate::f30, u"30"},
         {VideoFrameRate::f60, u"60"}}};
};
// Width comes before height. The three frame sizes all reduce to 16:9, and
// imageDimensionsFromStoredValue also accepts these same texts and reads them as sixteenByNine.
template <> struct RawEnumTraits<VideoResolution> {
    static constexpr std::array<std::pair<VideoResolution, const char16_t*>, 4> cases{
        {{VideoResolution::original, u"original"},
         {VideoResolution::uhd4k, u"3840:2160"},
         {VideoResolution::fhd1080, u"1920:1080"},
         {VideoResolution::hd720, u"1280:720"}}};
};
// The scale runs backwards: a lower CRF means better quality and larger files, so veryHigh has the
// smallest number.
template <> struct RawEnumTraits<VideoQualityCRF> {
    static constexpr std::array<std::pair<VideoQualityCRF, const char16_t*>, 4> cases{
        {{VideoQualityCRF::veryHigh, u"18"},
         {VideoQualityCRF::high, u"21"},
         {VideoQualityCRF::medium, u"23"},
         {VideoQualityCRF::low, u"28"}}};
};
// These are type identifiers rather than file extensions. imageFormatIsSupported looks them up by
// exact text among the writable identifiers, so a misspelt row would make its format look
// unsupported.
template <> struct RawEnumTraits<ImageOutputFormat> {
    static constexpr std::array<std::pair<ImageOutputFormat, const char16_t*>, 5> cases{
        {{ImageOutputFormat::png, u"public.png"},
         {ImageOutputFormat::jpeg, u"public.jpeg"},
         {ImageOutputFormat::webp, u"org.webmproject.webp"},
         {ImageOutputFormat::heic, u"public.heic"},
         {ImageOutputFormat::tiff, u"public.tiff"}}};
};
// imageDimensionsFromStoredValue keeps its own table of accepted texts. A preset added here needs
// a row there as well, or its stored value reads back as nullopt.
template <> struct RawEnumTraits<ImageDimensionsPreset> {
    static constexpr std::array<std::pair<ImageDimensionsPreset, const char16_t*>, 6> cases{
        {{ImageDimensionsPreset::original, u"original"},
         {ImageDimensionsPreset::square, u"square"},
         {ImageDimensionsPreset::threeByTwo, u"3:2"},
         {ImageDimensionsPreset::fourByThree, u"4:3"},
         {ImageDimensionsPreset::fiveByFour, u"5:4"},
         {ImageDimensionsPreset::sixteenByNine, u"16:9"}}};
};

// The type identifiers of the image types this system can write: Qt's image writers, plus HEIC when
// libheif has an HEVC encoder. Asked anew on each call.
std::optional<QStringList> writableImageTypeIdentifiers();
// Whether `format` can be written, given the writable identifiers (no list: every format counts).
bool imageFormatIsSupported(ImageOutputFormat format, const std::optional<QStringList>& writable);
// Builds the writable list on every call. To test several formats, fetch the list once and use the
// overload that takes it.
bool imageFormatIsSupported(ImageOutputFormat format);
// The formats to offer, in case order; png, jpeg, tiff when none is supported. Never empty.
QList<ImageOutputFormat> availableImageFormats(const std::optional<QStringList>& writable);
QList<ImageOutputFormat> availableImageFormats();
// The tolerant reader of stored dimension values: portrait ratios and video frame sizes read as their
// landscape preset.
std::optional<ImageDimensionsPreset> imageDimensionsFromStoredValue(QStringView stored);
