#pragma once

#include "settings/ConversionOptions.h"

#include <QList>
#include <QString>

// What the conversion sheet calls each option value, in one place.
namespace ConversionOptionNames {

QString name(AudioOutputFormat value);
QString name(AudioSampleRate value);
QString name(AudioBitDepth value);
QString name(AudioChannels value);
QString name(VideoOutputFormat value);
QString name(ProResProfile value);
QString name(VideoQualityCRF value);
QString name(VideoFrameRate value);
QString name(VideoResolution value);
QString name(ImageOutputFormat value);
QString name(ImageDimensionsPreset value);
QString name(ConversionOutputMode value);
// The symbol of an output mode's chip.
QString symbol(ConversionOutputMode value);

// The bit rates offered for MP3 and AAC, in kbit/s, and their "320 kbps" names.
QList<int> bitrateChoices();
QString bitrateName(int kbps);

} // namespace ConversionOptionNames
