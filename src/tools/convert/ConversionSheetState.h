#pragma once

#include "model/ConversionPreset.h"
#include "tools/convert/ConversionExporter.h"

#include <QList>
#include <QString>

class AppSettings;

// The option values of one conversion sheet and the rules that move them between the stored defaults,
// presets and a job. Plain data; the sheet's view owns one and redraws after each change.
namespace ConversionSheetState {

// A new sheet's options: the stored defaults where there are any, fixed values for the rest.
ConversionOptions fromDefaults(const AppSettings& settings);
// Writes the sixteen defaults, in their fixed order; an absent folder clears the stored one.
void saveAsDefaults(const ConversionOptions& options, AppSettings& settings);

// Copies a preset into `options`; a raw value that is no case of its type falls back or leaves the
// option as it was, and an image format this system cannot write is not taken.
void applyPreset(ConversionOptions& options, const ConversionPreset& preset);
// A new preset (fresh id) of the options; the output folder is never part of it.
ConversionPreset makePreset(const ConversionOptions& options, const QString& name);

// Whether the job will run the LAME encoder: MP3 and an audio file, or a video made into sound.
bool needsMP3Encoder(const QList<ResolvedMediaFile>& files, const ConversionOptions& options);
// "1 audio, 2 video"; the words never take a plural.
QString summaryText(qsizetype audio, qsizetype video, qsizetype image);
// "Convert 1 File", "Convert 12 Files".
QString convertButtonText(qsizetype fileCount);
// The folder modes need a folder before anything can start.
bool isFolderMissing(const ConversionOptions& options);
int clampedQuality(qint64 value);

} // namespace ConversionSheetState
