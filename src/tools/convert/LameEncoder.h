#pragma once

#include "settings/ConversionOptions.h"
#include "tools/convert/LockedFlag.h"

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
};

} // namespace ConversionExporter
