#pragma once

#include "settings/ConversionOptions.h"

#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

// The pure computations of a video conversion: picture geometry, frame timing, encoder settings.
namespace ConversionExporter {

int evenDimension(double length);

struct RenderGeometry {
    int width = 0;
    int height = 0;
    int clockwiseRotation = 0; // what turns the stored picture upright: 0, 90, 180 or 270
};
// Fits the upright picture into the resolution's box (scaling up as well as down); 0 × 0 for an empty
// picture.
RenderGeometry renderGeometry(int naturalWidth, int naturalHeight, int clockwiseRotation,
                              VideoResolution resolution);

// Frames per second of a chosen rate; none for original.
std::optional<AVRational> targetFrameRate(VideoFrameRate rate);
double expectedFrameRate(std::optional<AVRational> output, std::optional<double> nominal);

// The average bit rate of H.264 and HEVC for a quality class; 0 for ProRes.
int64_t averageBitRate(VideoOutputFormat format, VideoQualityCRF quality, double width, double height,
                       double frameRate);
int expectedSourceFrameRate(double frameRate);

} // namespace ConversionExporter
