/*
 * Turns the chosen resolution, frame rate and quality into numbers for an encoder, with no state
 * and no I/O, so the functions can be called in any order and from any thread. They build on each
 * other through their arguments: the fitted size and the expected frame rate are what the bit rate
 * scales with. Unusable input gives a defined fallback instead of an error.
 */
#include "tools/convert/VideoOutputSettings.h"

#include <algorithm>
#include <cmath>

namespace ConversionExporter {

// Rounds first and then clears the lowest bit, so 405 gives 404 and 719.6 gives 720. The result
// lies between 2 and 1048576.
int evenDimension(double length) {
    const auto rounded = static_cast<int64_t>(std::round(length));
    if (rounded > 2)
        return int(std::min<int64_t>(rounded & ~int64_t(1), 1 << 20));
    return 2;
}

// A quarter turn swaps the sides before fitting. A stored 1920 × 1080 picture turned by 90 for
// hd720 is 1080 × 1920 upright; the scale is min(1280/1080, 720/1920) = 0.375, giving 405 × 720
// and then 404 × 720.
RenderGeometry renderGeometry(int naturalWidth, int naturalHeight, int clockwiseRotation,
                              VideoResolution resolution) {
    const bool quarter = clockwiseRotation % 180 != 0;
    const double w = quarter ? naturalHeight : naturalWidth;
    const double h = quarter ? naturalWidth : naturalHeight;
    if (!(w > 0) || !(h > 0))
        return {};
    double boxWidth = w;
    double boxHeight = h;
    switch (resolution) {
    case VideoResolution::original:
        break;
    case VideoResolution::uhd4k:
        boxWidth = 3840, boxHeight = 2160;
        break;
    case VideoResolution::fhd1080:
        boxWidth = 1920, boxHeight = 1080;
        break;
    case VideoResolution::hd720:
        boxWidth = 1280, boxHeight = 720;
        break;
    }
    const double scale = std::min(boxWidth / w, boxHeight / h);
    return {evenDimension(w * scale), evenDimension(h * scale), clockwiseRotation};
}

std::optional<AVRational> targetFrameRate(VideoFrameRate rate) {
    switch (rate) {
    case VideoFrameRate::original:
        return std::nullopt;
    case VideoFrameRate::f2397:
        // The NTSC rates stay exact fractions, as a rounded 23.976 would drift over a long video.
        return AVRational{24000, 1001};
    case VideoFrameRate::f24:
        return AVRational{24, 1};
    case VideoFrameRate::f25:
        return AVRational{25, 1};
    case VideoFrameRate::f2997:
        return AVRational{30000, 1001};
    case VideoFrameRate::f30:
        return AVRational{30, 1};
    case VideoFrameRate::f60:
        return AVRational{60, 1};
    }
    return std::nullopt;
}

double expectedFrameRate(std::optional<AVRational> output, std::optional<double> nominal) {
    if (output && output->num > 0 && output->den > 0)
        return av_q2d(*output);
    if (nominal && *nominal > 0 && std::isfinite(*nominal))
        return *nominal;
    return 30;
}

int64_t averageBitRate(VideoOutputFormat format, VideoQualityCRF quality, double width, double height,
                       double frameRate) {
    if (format == VideoOutputFormat::prores)
        return 0;
    double base = 0;
    switch (quality) {
    case VideoQualityCRF::veryHigh:
        base = 12'000'000;
        break;
    case VideoQualityCRF::high:
        base = 8'000'000;
        break;
    case VideoQualityCRF::medium:
        base = 5'000'000;
        break;
    case VideoQualityCRF::low:
        base = 2'500'000;
        break;
    }
    if (format == VideoOutputFormat::h265)
        base *= 0.65;
    // Both factors have a floor, so slow or small pictures keep a usable rate. HEVC at high, 1280
    // × 720 and 24 frames: 5,200,000 × 0.444 × 0.8, about 1.85 Mbit/s.
    const double frameFactor = std::max(0.75, frameRate / 30.0);
    const double pictureFactor = std::max(0.35, width * height / 2'073'600.0);
    return static_cast<int64_t>(frameFactor * (base * pictureFactor));
}

int expectedSourceFrameRate(double frameRate) {
    return std::max(1, int(std::round(frameRate)));
}

} // namespace ConversionExporter
