#include "tools/convert/LameEncoder.h"

#include "platform/ToolProcess.h"
#include "platform/WorkFolder.h"
#include "tools/convert/FFmpegLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ConversionExporter {

QStringList lameArguments(AudioSampleRate sampleRate, AudioChannels channels, int mp3Bitrate,
                          const QString& input, const QString& output) {
    QStringList arguments{
        QStringLiteral("--quiet"), QStringLiteral("--nohist"), QStringLiteral("--noreplaygain"),
        QStringLiteral("--cbr"),   QStringLiteral("-b"),       QString::number(mp3Bitrate)};
    switch (sampleRate) {
    case AudioSampleRate::original:
        break;
    case AudioSampleRate::r44100:
    case AudioSampleRate::r88200:
        arguments << QStringLiteral("--resample") << QStringLiteral("44.1");
        break;
    case AudioSampleRate::r48000:
    case AudioSampleRate::r96000:
    case AudioSampleRate::r192000:
        arguments << QStringLiteral("--resample") << QStringLiteral("48");
        break;
    }
    if (channels == AudioChannels::mono)
        arguments << QStringLiteral("-a") << QStringLiteral("-m") << QStringLiteral("m");
    else if (channels == AudioChannels::stereo)
        arguments << QStringLiteral("-m") << QStringLiteral("j");
    // Paths that begin with "-" would read as options.
    const auto asOperand = [](const QString& path) {
        return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
    };
    arguments << asOperand(input) << asOperand(output);
    return arguments;
}

LameProgress::LameProgress(QString output, int mp3Bitrate, double durationSeconds,
                           ConversionProgressCallback onProgress)
    : m_output(std::move(output))
    , m_bitrate(mp3Bitrate)
    , m_duration(durationSeconds)
    , m_onProgress(std::move(onProgress)) {
    m_started.start();
}

namespace {
constexpr qint64 flushStrideBytes = 2 << 20;
} // namespace

LameProgress::~LameProgress() {
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

void LameProgress::flushWritten() {
    const QByteArray native = QFile::encodeName(m_output);
    struct stat path {};
    if (::stat(native.constData(), &path) != 0 || !S_ISREG(path.st_mode))
        return;
    struct stat open {};
    // The encoder may have made the file anew (a refused file goes through the pipe after all).
    if (m_outputFd >= 0 &&
        (::fstat(m_outputFd, &open) != 0 || open.st_ino != path.st_ino || open.st_dev != path.st_dev)) {
        ::close(m_outputFd);
        m_outputFd = -1;
        m_flushedBytes = 0;
    }
    if (m_outputFd < 0)
        m_outputFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_outputFd >= 0 && path.st_size > m_flushedBytes + flushStrideBytes && ::fdatasync(m_outputFd) == 0)
        m_flushedBytes = path.st_size;
}

double LameProgress::encodedSeconds(const QString& output, int mp3Bitrate) {
    if (mp3Bitrate <= 0)
        return 0;
    return double(QFileInfo(output).size()) * 8 / (double(mp3Bitrate) * 1000);
}

void LameProgress::report(bool last) {
    const qint64 now = m_started.elapsed();
    if (!last && m_lastReport >= 0 && now - m_lastReport < 100)
        return;
    m_lastReport = now;
    if (!last)
        flushWritten();
    if (!m_onProgress || !(m_duration > 0))
        return;
    const double seconds = std::clamp(encodedSeconds(m_output, m_bitrate), 0.0, m_duration);
    // No speed until there is something to measure it by: a guess would promise a wrong time.
    const double speed = now > 0 && seconds > 0 ? seconds / (double(now) / 1000) : 0;
    m_onProgress(seconds, speed);
}

namespace {

// Whether the MP3 holds the whole source: an encoder that stopped early wrote less.
bool holdsWholeSource(const QString& output, int mp3Bitrate, double durationSeconds) {
    const QFileInfo info(output);
    if (!info.isFile() || info.size() <= 0)
        return false;
    return !(durationSeconds > 0) ||
           LameProgress::encodedSeconds(output, mp3Bitrate) >= durationSeconds * 0.98 - 0.1;
}

} // namespace

bool encodeFileWithLame(const QString& lamePath, const QString& input, AudioSampleRate sampleRate,
                        AudioChannels channels, int mp3Bitrate, const QString& output, double durationSeconds,
                        LameProgress* progress, const std::shared_ptr<LockedFlag>& cancel) {
    QFile::remove(output);
    ToolProcess process(lamePath);
    process.setArguments(lameArguments(sampleRate, channels, mp3Bitrate, input, output));
    process.setStandardOutput(ToolProcess::Channel::discard);
    process.setStandardError(ToolProcess::Channel::discard);
    const auto cancelled = [&cancel] { return cancel && cancel->value(); };
    if (cancelled())
        return false;
    QEventLoop loop;
    QObject::connect(&process, &ToolProcess::ended, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled())
            process.group()->kill();
        else if (progress)
            progress->report();
    });
    process.start();
    poll.start();
    if (process.outcome() == ToolProcess::Outcome::notEnded)
        loop.exec();
    const bool succeeded = !cancelled() && process.outcome() == ToolProcess::Outcome::exited &&
                           process.exitCode() == 0 && holdsWholeSource(output, mp3Bitrate, durationSeconds);
    if (!succeeded)
        QFile::remove(output);
    else if (progress)
        progress->report(true);
    return succeeded;
}

namespace {

// Large enough that the encoder rarely waits for the decoder, small enough to hold no track.
constexpr int pipeBytes = 1 << 20;
constexpr int ioBufferBytes = 1 << 16;

} // namespace

LamePipe::LamePipe(QString lamePath, std::shared_ptr<LockedFlag> cancel)
    : m_lamePath(std::move(lamePath))
    , m_cancel(std::move(cancel)) {
}

LamePipe::~LamePipe() {
    if (m_io) {
        ffmpeg::lib().av_freep(&m_io->buffer);
        ffmpeg::lib().avio_context_free(&m_io);
    }
    closePipe();
    m_process.reset(); // stops an encoder still running
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void LamePipe::closePipe() {
    for (int* fd : {&m_writeEnd, &m_readEnd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool LamePipe::cancelled() const {
    return m_cancel && m_cancel->value();
}

bool LamePipe::start(AudioSampleRate sampleRate, AudioChannels channels, int mp3Bitrate,
                     const QString& output) {
    m_output = output;
    QFile::remove(output);
    // In this process's work folder, so that a conversion abandoned by quitting leaves nothing behind.
    m_folder = WorkFolder::createJobFolder(QStringLiteral("lame-XXXXXX"));
    if (m_folder.isEmpty())
        return false;
    const QString pipePath = m_folder + QStringLiteral("/audio.wav");
    const QByteArray native = QFile::encodeName(pipePath);
    if (::mkfifo(native.constData(), 0600) != 0)
        return false;
    // With a reader of ours the write end opens before the encoder has opened its end, and a write never
    // raises SIGPIPE; an encoder that has gone shows as a pipe that stays full.
    m_readEnd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_readEnd < 0)
        return false;
    m_writeEnd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_writeEnd < 0)
        return false;
    ::fcntl(m_writeEnd, F_SETPIPE_SZ, pipeBytes);

    auto* buffer = static_cast<unsigned char*>(ffmpeg::lib().av_malloc(ioBufferBytes));
    if (!buffer)
        return false;
    m_io = ffmpeg::lib().avio_alloc_context(buffer, ioBufferBytes, 1, this, nullptr, &LamePipe::writePacket,
                                            nullptr);
    if (!m_io) {
        ffmpeg::lib().av_free(buffer);
        return false;
    }
    m_io->seekable = 0;

    m_process = std::make_unique<ToolProcess>(m_lamePath);
    m_process->setArguments(lameArguments(sampleRate, channels, mp3Bitrate, pipePath, output));
    m_process->setStandardOutput(ToolProcess::Channel::discard);
    m_process->setStandardError(ToolProcess::Channel::discard);
    if (cancelled())
        m_process->group()->kill();
    m_process->start();
    return true;
}

int LamePipe::writePacket(void* opaque, uint8_t* buffer, int size) {
    return static_cast<LamePipe*>(opaque)->write(buffer, size) ? size : AVERROR(EPIPE);
}

bool LamePipe::write(const uint8_t* data, int size) {
    while (size > 0) {
        if (cancelled()) {
            m_process->group()->kill();
            return false;
        }
        if (m_progress)
            m_progress->report();
        const ssize_t written = ::write(m_writeEnd, data, size_t(size));
        if (written > 0) {
            data += written;
            size -= int(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return false;
        // The pipe is full: wait a little for the encoder, and see whether it still runs at all.
        pollfd ready{m_writeEnd, POLLOUT, 0};
        ::poll(&ready, 1, 50);
        QCoreApplication::processEvents();
        if (m_process->outcome() != ToolProcess::Outcome::notEnded)
            return false;
    }
    return true;
}

bool LamePipe::finish(bool complete) {
    if (!m_process) {
        QFile::remove(m_output);
        return false;
    }
    // The encoder may not have opened its end yet, and its open would wait for a writer once ours is
    // closed: keep writing's end open until it has taken what the pipe holds.
    while (complete && !cancelled() && m_process->outcome() == ToolProcess::Outcome::notEnded) {
        int unread = 0;
        if (::ioctl(m_readEnd, FIONREAD, &unread) != 0 || unread == 0)
            break;
        QThread::msleep(5);
        QCoreApplication::processEvents();
        if (m_progress)
            m_progress->report();
    }
    if (::close(m_writeEnd) != 0)
        complete = false;
    m_writeEnd = -1;
    if (!complete || cancelled())
        m_process->group()->kill();
    if (m_process->outcome() == ToolProcess::Outcome::notEnded) {
        QEventLoop loop;
        QObject::connect(m_process.get(), &ToolProcess::ended, &loop, &QEventLoop::quit);
        // A cancelled job stops the encoder at once rather than after the whole file.
        QTimer cancelPoll;
        cancelPoll.setInterval(50);
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [this] {
            if (cancelled())
                m_process->group()->kill();
            else if (m_progress)
                m_progress->report();
        });
        cancelPoll.start();
        if (m_process->outcome() == ToolProcess::Outcome::notEnded)
            loop.exec();
    }
    // An encoder that ended well but left part of the stream unread did not encode all of it.
    int unread = 0;
    if (::ioctl(m_readEnd, FIONREAD, &unread) != 0 || unread > 0)
        complete = false;
    closePipe();
    const bool succeeded = complete && m_process->outcome() == ToolProcess::Outcome::exited &&
                           m_process->exitCode() == 0 && QFileInfo::exists(m_output);
    if (!succeeded)
        QFile::remove(m_output);
    else if (m_progress)
        m_progress->report(true);
    return succeeded;
}

} // namespace ConversionExporter
