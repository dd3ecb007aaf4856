#pragma once

#include <QString>

#include <optional>

enum class MediaType { audio, video, image };

// What a probe could tell about one media file; every field is absent unless the probe set it. All but
// totalDurationSeconds are display texts.
struct MediaInfo final {
    std::optional<QString> duration;
    std::optional<double> totalDurationSeconds;
    std::optional<QString> sampleRate;
    std::optional<QString> bitDepth;
    std::optional<QString> channels;
    std::optional<QString> audioCodec;
    std::optional<QString> fps;
    std::optional<QString> resolution;
    std::optional<QString> videoCodec;
    std::optional<QString> imageFormat;
    std::optional<QString> colorModel;
    std::optional<QString> alpha;
    std::optional<QString> metadata;

    bool isEmpty() const {
        return !duration && !totalDurationSeconds && !sampleRate && !bitDepth && !channels && !audioCodec &&
               !fps && !resolution && !videoCodec && !imageFormat && !colorModel && !alpha && !metadata;
    }
};
