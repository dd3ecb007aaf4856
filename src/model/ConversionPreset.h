#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The stored settings of a conversion. The text fields hold raw values of the conversion option enums
// (settings/ConversionOptions.h), kept as stored; bit rates are in kbit/s.
struct ConversionPreset final {
    QUuid id;
    QString name;
    QString audioFormat;
    QString sampleRate;
    QString bitDepth;
    QString channels;
    qint64 mp3Bitrate = 0;
    qint64 aacBitrate = 0;
    QString videoFormat;
    QString proResProfile;
    QString videoCRF;
    QString frameRate;
    QString resolution;
    QString videoChannels;
    bool preserveDuration = false;
    bool burnSubtitles = false;
    bool videoAsAudioOnly = false;
    QString imageFormat = QStringLiteral("public.png");
    qint64 imageQuality = 90;
    QString imageDimensions = QStringLiteral("original");
    bool preserveImageMetadata = true;
    bool removeImageBackground = false;
    QString outputMode;

    // A missing "id" gets a new identifier; the image keys are optional, the quality is clamped to
    // 0…100 and the dimensions are read leniently into their canonical form.
    static std::optional<ConversionPreset> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};
