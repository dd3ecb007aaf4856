#pragma once

#include "settings/ConversionOptions.h"
#include "tools/convert/AudioConverter.h"

#include <QString>
#include <QStringList>

#include <optional>

// MP3 through Debian's `lame`, run as a child process of its own group.
namespace ConversionExporter {

struct LAMEProgress {
    double current = 0; // seconds of the source
    double speed = 0;   // the encoder's real-time factor, 0 when the line shows none
};

QStringList lameArguments(AudioSampleRate sampleRate, AudioChannels channels, int mp3Bitrate,
                          const QString& input, const QString& output);
std::optional<LAMEProgress> parseLAMEProgress(const QString& line, double durationSeconds);
// Splits the encoder's output into whole lines at "\r" and "\n"; keeps an incomplete tail for later.
class LameLineSplitter final {
public:
    QStringList feed(const QByteArray& bytes);
    QStringList finish();

private:
    QString m_pending;
};

// Blocking: runs the encoder and waits for it. The output, or none (a failed start, a non-zero exit, a
// missing output, a cancellation).
std::optional<QString> runLAME(const QString& lamePath, const QString& input, AudioSampleRate sampleRate,
                               AudioChannels channels, int mp3Bitrate, double durationSeconds,
                               const QString& output, const ConversionProgressCallback& onProgress,
                               const std::shared_ptr<LockedFlag>& cancel);

} // namespace ConversionExporter
