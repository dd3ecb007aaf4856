#include "tools/convert/LameEncoder.h"

#include "platform/ToolProcess.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace ConversionExporter {

QStringList lameArguments(AudioSampleRate sampleRate, AudioChannels channels, int mp3Bitrate,
                          const QString& input, const QString& output) {
    QStringList arguments{QStringLiteral("--disptime"), QStringLiteral("1"),
                          QStringLiteral("--nohist"),   QStringLiteral("--noreplaygain"),
                          QStringLiteral("--cbr"),      QStringLiteral("-b"),
                          QString::number(mp3Bitrate)};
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

std::optional<LAMEProgress> parseLAMEProgress(const QString& line, double durationSeconds) {
    if (!line.contains(QLatin1String("%)")) && !line.contains(QLatin1String("x|")))
        return std::nullopt;
    if (!(durationSeconds > 0))
        return std::nullopt;
    static const QRegularExpression percent(QStringLiteral("\\((\\d+)%\\)"));
    static const QRegularExpression speedField(QStringLiteral("\\|\\s*([\\d.]+)x\\|"));
    double fraction = 0.5;
    if (const QRegularExpressionMatch m = percent.match(line); m.hasMatch()) {
        const QString text = m.captured(0);
        bool ok = false;
        const double n = text.mid(1, text.size() - 3).toDouble(&ok);
        if (ok && n / 100 > 0)
            fraction = 0.5 + 0.5 * std::min(n / 100, 1.0);
    }
    LAMEProgress progress;
    progress.current = fraction * durationSeconds;
    if (const QRegularExpressionMatch m = speedField.match(line); m.hasMatch()) {
        QString text = m.captured(0);
        text.remove(u'|');
        for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
            if (!piece.endsWith(u'x'))
                continue;
            bool ok = false;
            const double speed = piece.chopped(1).toDouble(&ok);
            progress.speed = ok ? speed : 0;
            break;
        }
    }
    return progress;
}

QStringList LameLineSplitter::feed(const QByteArray& bytes) {
    m_pending += QString::fromUtf8(bytes);
    QStringList parts = m_pending.split(QRegularExpression(QStringLiteral("[\r\n]")));
    m_pending = parts.takeLast();
    parts.removeAll(QString());
    return parts;
}

QStringList LameLineSplitter::finish() {
    QStringList rest;
    if (!m_pending.isEmpty())
        rest.append(m_pending);
    m_pending.clear();
    return rest;
}

std::optional<QString> runLAME(const QString& lamePath, const QString& input, AudioSampleRate sampleRate,
                               AudioChannels channels, int mp3Bitrate, double durationSeconds,
                               const QString& output, const ConversionProgressCallback& onProgress,
                               const std::shared_ptr<LockedFlag>& cancel) {
    QFile::remove(output);
    QEventLoop loop;
    ToolProcess process(lamePath);
    process.setArguments(lameArguments(sampleRate, channels, mp3Bitrate, input, output));
    LameLineSplitter splitter;
    const auto report = [&](const QStringList& lines) {
        for (const QString& line : lines)
            if (const std::optional<LAMEProgress> p = parseLAMEProgress(line, durationSeconds);
                p && onProgress)
                onProgress(p->current, p->speed);
    };
    const auto read = [&](const QByteArray& bytes) { report(splitter.feed(bytes)); };
    QObject::connect(&process, &ToolProcess::standardOutputRead, &loop, read);
    QObject::connect(&process, &ToolProcess::standardErrorRead, &loop, read);
    QObject::connect(&process, &ToolProcess::ended, &loop, &QEventLoop::quit);
    // A cancelled job stops the encoder at once rather than after the whole file.
    QTimer cancelPoll;
    cancelPoll.setInterval(50);
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->value())
            process.group()->kill();
    });
    cancelPoll.start();
    process.start();
    if (process.outcome() == ToolProcess::Outcome::notEnded)
        loop.exec();
    report(splitter.finish());
    const bool succeeded = process.outcome() == ToolProcess::Outcome::exited && process.exitCode() == 0;
    if (!succeeded || !QFileInfo::exists(output)) {
        QFile::remove(output);
        return std::nullopt;
    }
    return output;
}

} // namespace ConversionExporter
