/*
 * Turns conversion option values into the English text the sheet shows, with the overload chosen
 * by the argument's enum type. The switches have no default branch, so a compiler that warns about
 * unhandled enumerators can point out a case added to an enum but not here. A value that matches
 * no case falls past its switch and gives a null QString. Bit rates are plain integers, so they
 * get a list of choices and a formatter instead of a switch.
 */
#include "tools/convert/ConversionOptionNames.h"

namespace ConversionOptionNames {

namespace {
// Shared by the six overloads whose enum has an `original` case, so the wording stays the same
// across the sheet. It is a namespace-scope object, so code that runs during static initialisation
// of another source file should not count on it being constructed yet.
const QString kKeepOriginal = QStringLiteral("Keep Original");
}

QString name(AudioOutputFormat value) {
    switch (value) {
    case AudioOutputFormat::wav:
        return QStringLiteral("WAV");
    case AudioOutputFormat::aiff:
        return QStringLiteral("AIFF");
    case AudioOutputFormat::mp3:
        return QStringLiteral("MP3");
    case AudioOutputFormat::m4a:
        // M4A names only the container, so the codec stands beside it in brackets.
        return QStringLiteral("M4A (AAC)");
    }
    // Reached when the value matches no case, for example an out-of-range number cast to the enum.
    // The caller then gets an empty label rather than undefined behaviour from a missing return.
    return {};
}

QString name(AudioSampleRate value) {
    switch (value) {
    case AudioSampleRate::original:
        return kKeepOriginal;
    case AudioSampleRate::r44100:
        // The enumerators carry hertz and the labels kilohertz: 44100 / 1000 gives 44.1.
        return QStringLiteral("44.1 kHz");
    case AudioSampleRate::r48000:
        return QStringLiteral("48 kHz");
    case AudioSampleRate::r88200:
        return QStringLiteral("88.2 kHz");
    case AudioSampleRate::r96000:
        return QStringLiteral("96 kHz");
    case AudioSampleRate::r192000:
        return QStringLiteral("192 kHz");
    }
    return {};
}

QString name(AudioBitDepth value) {
    switch (value) {
    case AudioBitDepth::original:
        return kKeepOriginal;
    case AudioBitDepth::b16:
        return QStringLiteral("16-bit");
    case AudioBitDepth::b24:
        return QStringLiteral("24-bit");
    case AudioBitDepth::b32f:
        return QStringLiteral("32-bit Float");
    }
    return {};
}

QString name(AudioChannels value) {
    switch (value) {
    case AudioChannels::original:
        return kKeepOriginal;
    case AudioChannels::mono:
        return QStringLiteral("Mono");
    case AudioChannels::stereo:
        return QStringLiteral("Stereo");
    }
    return {};
}

QString name(VideoOutputFormat value) {
    switch (value) {
    case VideoOutputFormat::prores:
        return QStringLiteral("ProRes");
    case VideoOutputFormat::h264:
        return QStringLiteral("H.264");
    case VideoOutputFormat::h265:
        return QStringLiteral("H.265 (HEVC)");
    }
    return {};
}

// The cases run from the lightest profile to the heaviest; the four 422 profiles come before the
// two 4444 ones.
QString name(ProResProfile value) {
    switch (value) {
    case ProResProfile::proxy:
        return QStringLiteral("ProRes 422 Proxy");
    case ProResProfile::lt:
        return QStringLiteral("ProRes 422 LT");
    case ProResProfile::p422:
        return QStringLiteral("ProRes 422");
    case ProResProfile::p422hq:
        return QStringLiteral("ProRes 422 HQ");
    case ProResProfile::p4444:
        return QStringLiteral("ProRes 4444");
    case ProResProfile::p4444xq:
        return QStringLiteral("ProRes 4444 XQ");
    }
    return {};
}

// The labels speak of quality, which runs against the CRF number: a lower CRF means better quality
// and a larger file.
QString name(VideoQualityCRF value) {
    switch (value) {
    case VideoQualityCRF::veryHigh:
        return QStringLiteral("Very High");
    case VideoQualityCRF::high:
        return QStringLiteral("High");
    case VideoQualityCRF::medium:
        return QStringLiteral("Medium");
    case VideoQualityCRF::low:
        return QStringLiteral("Low (smaller file)");
    }
    return {};
}

QString name(VideoFrameRate value) {
    switch (value) {
    case VideoFrameRate::original:
        return kKeepOriginal;
    case VideoFrameRate::f2397:
        // A rounded label: the NTSC film rate is 24000/1001, about 23.976. In the same way 29.97
        // stands for 30000/1001.
        return QStringLiteral("23.976 fps");
    case VideoFrameRate::f24:
        return QStringLiteral("24 fps");
    case VideoFrameRate::f25:
        return QStringLiteral("25 fps");
    case VideoFrameRate::f2997:
        return QStringLiteral("29.97 fps");
    case VideoFrameRate::f30:
        return QStringLiteral("30 fps");
    case VideoFrameRate::f60:
        return QStringLiteral("60 fps");
    }
    return {};
}

QString name(VideoResolution value) {
    switch (value) {
    case VideoResolution::original:
        return kKeepOriginal;
    case VideoResolution::uhd4k:
        return QStringLiteral("4K (3840\u00D72160)");
    case VideoResolution::fhd1080:
        return QStringLiteral("1080p (1920\u00D71080)");
    case VideoResolution::hd720:
        return QStringLiteral("720p (1280\u00D7720)");
    }
    return {};
}

QString name(ImageOutputFormat value) {
    switch (value) {
    case ImageOutputFormat::png:
        return QStringLiteral("PNG");
    case ImageOutputFormat::jpeg:
        return QStringLiteral("JPEG");
    case ImageOutputFormat::webp:
        return QStringLiteral("WebP");
    case ImageOutputFormat::heic:
        return QStringLiteral("HEIC");
    case ImageOutputFormat::tiff:
        return QStringLiteral("TIFF");
    }
    return {};
}

QString name(ImageDimensionsPreset value) {
    switch (value) {
    case ImageDimensionsPreset::original:
        return kKeepOriginal;
    case ImageDimensionsPreset::square:
        // A square is the same when turned, so it has one ratio; the other presets name both
        // orientations, landscape first.
        return QStringLiteral("Square (1:1)");
    case ImageDimensionsPreset::threeByTwo:
        return QStringLiteral("3:2 / 2:3");
    case ImageDimensionsPreset::fourByThree:
        return QStringLiteral("4:3 / 3:4");
    case ImageDimensionsPreset::fiveByFour:
        return QStringLiteral("5:4 / 4:5");
    case ImageDimensionsPreset::sixteenByNine:
        return QStringLiteral("16:9 / 9:16");
    }
    return {};
}

QString name(ConversionOutputMode value) {
    switch (value) {
    case ConversionOutputMode::flatFolder:
        // Both folder modes share the "New Folder" prefix and need an output folder; overwrite
        // does not, which is the distinction isFolderMissing tests.
        return QStringLiteral("New Folder \u2014 Flat");
    case ConversionOutputMode::mirrorTree:
        return QStringLiteral("New Folder \u2014 Mirror Tree");
    case ConversionOutputMode::overwrite:
        return QStringLiteral("Overwrite Originals");
    }
    return {};
}

// Gives icon names, not text for the reader, so these strings must stay exactly as the icon lookup
// knows them.
QString symbol(ConversionOutputMode value) {
    switch (value) {
    case ConversionOutputMode::flatFolder:
        return QStringLiteral("folder");
    case ConversionOutputMode::mirrorTree:
        return QStringLiteral("folder.badge.plus");
    case ConversionOutputMode::overwrite:
        return QStringLiteral("arrow.triangle.2.circlepath");
    }
    return {};
}

QList<int> bitrateChoices() {
    // Ascending, and it holds both starting values of ConversionOptions, 320 for MP3 and 256 for
    // AAC; dropping either would leave a new sheet with a rate that is not among the choices.
    return {128, 192, 256, 320};
}

// Formats the number it is given without checking it against bitrateChoices, so a preset's rate
// outside the list still gets a name: 160 becomes "160 kbps".
QString bitrateName(int kbps) {
    return QString::number(kbps) + QStringLiteral(" kbps");
}

} // namespace ConversionOptionNames
