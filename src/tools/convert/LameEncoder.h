#pragma once

#include "settings/ConversionOptions.h"
#include "tools/convert/AudioConverter.h"
#include "tools/convert/LockedFlag.h"

#include <QElapsedTimer>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct AVIOContext;
class ToolProcess;

// MP3 through Debian's `lame`, run as a child process of its own group.
namespace ConversionExporter {

QStringList lameArguments(AudioSampleRate sampleRate, AudioChannels channels, int mp3Bitrate,
                          const QString& input, const QString& output);

// How far the encoder has come, read from the MP3 it has written: at a constant bit rate its size
// measures the seconds encoded. The speed is measured against the wall clock since the encoder started.
class LameProgress final {
public:
    LameProgress(QString output, int mp3Bitrate, double durationSeconds,
                 ConversionProgressCallback onProgress);
    ~LameProgress();
    LameProgress(const LameProgress&) = delete;
    LameProgress& operator=(const LameProgress&) = delete;
    // Reports at most every tenth of a second, or now when `last` (the encoder has ended). Whenever the
    // encoder has written another 2 MiB, that goes to the disk, so that the flush that makes the finished
    // MP3 safe before it is put in place has little left to write (flushing more often slows the encoder).
    void report(bool last = false);
    // The seconds of audio the MP3 at `output` holds so far.
    static double encodedSeconds(const QString& output, int mp3Bitrate);

private:
    void flushWritten();

    QString m_output;
    int m_outputFd = -1;
    qint64 m_flushedBytes = 0;
    int m_bitrate;
    double m_duration;
    ConversionProgressCallback m_onProgress;
    QElapsedTimer m_started;
    qint64 m_lastReport = -1;
};

// The encoder reading the source file itself, for the files it reads (PCM WAV and AIFF). True when it
// ended well and its MP3 holds the whole source; otherwise the output is removed.
bool encodeFileWithLame(const QString& lamePath, const QString& input, AudioSampleRate sampleRate,
                        AudioChannels channels, int mp3Bitrate, const QString& output, double durationSeconds,
                        LameProgress* progress, const std::shared_ptr<LockedFlag>& cancel);

// The encoder reading a WAV stream through a named pipe, so the decoded audio never goes to the disk
// and the encoder works while the decoder does. Used on one thread, the one that made it.
class LamePipe final {
public:
    LamePipe(QString lamePath, std::shared_ptr<LockedFlag> cancel);
    ~LamePipe();
    LamePipe(const LamePipe&) = delete;
    LamePipe& operator=(const LamePipe&) = delete;

    // Makes the pipe and starts the encoder; false when either fails.
    bool start(AudioSampleRate sampleRate, AudioChannels channels, int mp3Bitrate, const QString& output);
    // Where the WAV stream goes. A write waits while the pipe is full and fails once the encoder has
    // ended or the job is cancelled, so a stopped encoder never holds the writer.
    AVIOContext* io() const { return m_io; }
    // Ends the stream and waits for the encoder. True when the whole stream was written (`complete`),
    // the encoder took it and ended well, and the output exists; otherwise the output is removed.
    bool finish(bool complete);
    // Reported while the stream is written and while the encoder finishes.
    void setProgress(LameProgress* progress) { m_progress = progress; }

private:
    static int writePacket(void* opaque, uint8_t* buffer, int size);
    bool write(const uint8_t* data, int size);
    bool cancelled() const;
    void closePipe();

    QString m_lamePath;
    std::shared_ptr<LockedFlag> m_cancel;
    QString m_folder;
    QString m_output;
    int m_writeEnd = -1;
    int m_readEnd = -1;
    AVIOContext* m_io = nullptr;
    std::unique_ptr<ToolProcess> m_process;
    LameProgress* m_progress = nullptr;
};

} // namespace ConversionExporter
