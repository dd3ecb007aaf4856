#include "tools/convert/ConversionExporter.h"

#include "platform/AppPaths.h"
#include "platform/DesktopNotifier.h"
#include "platform/FileOps.h"
#include "platform/PathExtension.h"
#include "settings/SettingEnums.h"
#include "shelf/ShelfProgressState.h"
#include "tools/convert/AudioConverter.h"
#include "tools/convert/ImageConverter.h"
#include "tools/convert/VideoConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>
#include <sys/stat.h>

namespace ConversionExporter {

namespace {

QString convertingLabel() {
    return QStringLiteral("Converting\u2026");
}

// The pieces of a relative path; "." and ".." never name a folder of ours.
QStringList pathPieces(const QString& relativePath) {
    QStringList pieces;
    for (const QString& piece : relativePath.split(u'/', Qt::SkipEmptyParts))
        if (piece != QLatin1String(".") && piece != QLatin1String(".."))
            pieces.append(piece);
    return pieces;
}

QString baseName(const QString& fileName) {
    QStringList parts = fileName.split(u'.');
    parts.removeLast();
    const QString base = parts.join(u'.');
    return base.isEmpty() ? fileName : base;
}

bool existsOrLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString scratchRoot() {
    return AppPaths::applicationSupport() + QStringLiteral("/ConversionTemp");
}

bool isUuidName(const QString& name) {
    return name.size() == 36 && !QUuid::fromString(name).isNull();
}

void removeScratchFolder(const QString& path) {
    if (isScratchFolder(path))
        QDir(path).removeRecursively();
}

void removeLeftoverScratchFolders() {
    const QString root = scratchRoot();
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names)
        removeScratchFolder(root + u'/' + name);
}

// The next free name after `path`'s numbering, starting at `n`.
QString numberedName(const QString& path, int n) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString extension = pathExtension(name);
    const QString base = deletingPathExtension(name);
    QString candidate = base + u' ' + QString::number(n);
    if (!extension.isEmpty())
        candidate += u'.' + extension;
    return info.path() + u'/' + candidate;
}

// Moves to `destination` or the first numbered name that is free at the moment of the move.
std::optional<QString> moveToFreeName(const QString& temporary, const QString& destination) {
    QString candidate = uniqueURL(destination);
    int n = 2;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const FileOps::Result moved = FileOps::moveNoReplace(temporary, candidate);
        if (moved.ok())
            return candidate;
        if (moved.code != EEXIST)
            return std::nullopt;
        // Something took the name meanwhile: the numbering goes on.
        do
            candidate = numberedName(destination, n++);
        while (existsOrLink(candidate));
    }
    return std::nullopt;
}

// Cancels by setting the flag only; its identity tells whether the progress state still shows this job.
struct JobCancelHandler {
    std::shared_ptr<LockedFlag> flag;
    std::shared_ptr<const int> identity;
    void operator()() const { flag->set(true); }
};

using ConverterResult = std::optional<QString>;

class ConversionJob final : public QObject {
public:
    explicit ConversionJob(ConversionRequest request)
        : m_request(std::move(request)) {}

    void start() {
        ShelfProgressState* progress = m_request.progress;
        // Temporary outputs never go anywhere but a scratch folder.
        m_tempFolder = m_request.tempFolder.isLocalFile() ? m_request.tempFolder.toLocalFile()
                                                          : makeTempFolder().toLocalFile();
        if (progress)
            progress->start(convertingLabel(), JobCancelHandler{m_request.cancelFlag, m_identity});

        // A file reached twice (listed twice, or through a folder as well) is converted once.
        QSet<QString> seen;
        for (const ResolvedMediaFile& file : std::as_const(m_request.files)) {
            const QString path = file.url.toLocalFile();
            const QString canonical = QFileInfo(path).canonicalFilePath();
            const QString key = canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            m_files.append(file);
        }
        for (const ResolvedMediaFile& file : std::as_const(m_files)) {
            double weight = 1.0;
            if (file.type != MediaType::image)
                weight =
                    file.info && file.info->totalDurationSeconds ? *file.info->totalDurationSeconds : 60.0;
            m_weights.append(weight);
            m_total += weight;
        }

        if (needsLame() && !lameUsable()) {
            failEarly();
            return;
        }
        nextFile();
    }

private:
    MediaType effectiveKind(const ResolvedMediaFile& file) const {
        if (file.type == MediaType::video && m_request.options.videoAsAudioOnly)
            return MediaType::audio;
        return file.type;
    }

    bool needsLame() const {
        if (m_request.options.audioFormat != AudioOutputFormat::mp3)
            return false;
        for (const ResolvedMediaFile& file : m_files)
            if (effectiveKind(file) == MediaType::audio)
                return true;
        return false;
    }

    bool lameUsable() const {
        if (!m_request.lamePath)
            return false;
        const QFileInfo info(*m_request.lamePath);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }

    bool ownsProgress() const {
        ShelfProgressState* progress = m_request.progress;
        if (!progress)
            return false;
        const auto* handler = progress->cancelHandler().target<JobCancelHandler>();
        return handler && handler->identity == m_identity;
    }

    void nextFile() {
        if (m_request.cancelFlag->value()) {
            cancelled();
            return;
        }
        if (m_index >= m_files.size()) {
            finished();
            return;
        }
        const ResolvedMediaFile& file = m_files.at(m_index);
        const QString counter = QString::number(m_index + 1) + u'/' + QString::number(m_files.size());
        const MediaType kind = effectiveKind(file);
        const ConversionOptions& o = m_request.options;
        const QString extension = outputExtension(kind, o);
        const QString temporary = outputFileName(m_tempFolder, file.relativePath, extension);
        FileOps::createFolder(QFileInfo(temporary).path());

        const double doneBefore = m_done;
        const double total = std::max(m_total, 1.0);
        QPointer<ShelfProgressState> progress = m_request.progress;
        QPointer<ConversionJob> self(this);
        ConversionProgressCallback onProgress = [self, progress, doneBefore, total, counter](double current,
                                                                                             double speed) {
            const double doneNow = doneBefore + current;
            const double fraction = std::min(doneNow / total, 0.99);
            const double remaining = std::max(total - doneNow, 0.0);
            const QString eta = etaText(speed > 0 ? remaining / speed : 0);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, progress, fraction, counter, eta] {
                    if (self && progress && self->ownsProgress())
                        progress->update(fraction, counter, eta);
                },
                Qt::QueuedConnection);
        };
        if (kind != MediaType::video && ownsProgress())
            m_request.progress->setIndeterminate(counter);

        const QString input = file.url.toLocalFile();
        std::function<ConverterResult()> work;
        switch (kind) {
        case MediaType::audio:
            work = [lame = m_request.lamePath, input, o, temporary, onProgress,
                    cancel = m_request.cancelFlag] {
                return convertAudioFile(lame, input, o.audioFormat, o.sampleRate, o.bitDepth, o.channels,
                                        o.mp3Bitrate, o.aacBitrate, temporary, onProgress, cancel);
            };
            break;
        case MediaType::video:
            work = [input, o, temporary, onProgress] {
                return convertVideoFile(input, o.videoFormat, o.proResProfile, o.videoCRF, o.frameRate,
                                        o.resolution, o.preserveDuration, o.burnSubtitles, o.audioFormat,
                                        o.sampleRate, o.bitDepth, o.videoChannels, o.aacBitrate, temporary,
                                        onProgress);
            };
            break;
        case MediaType::image:
            work = [input, o, temporary] {
                return runImageConversion(input, o.imageFormat, o.imageQuality, o.imageDimensions,
                                          o.preserveImageMetadata, o.removeImageBackground, temporary);
            };
            break;
        }
        auto* watcher = new QFutureWatcher<ConverterResult>(this);
        connect(watcher, &QFutureWatcher<ConverterResult>::finished, this,
                [this, watcher, extension, counter] {
                    const ConverterResult result = watcher->result();
                    watcher->deleteLater();
                    fileConverted(result, extension, counter);
                });
        watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(work)));
    }

    void fileConverted(const ConverterResult& result, const QString& extension, const QString& counter) {
        if (m_request.cancelFlag->value()) {
            cancelled();
            return;
        }
        const ResolvedMediaFile& file = m_files.at(m_index);
        m_done += m_weights.at(m_index);
        if (ownsProgress())
            m_request.progress->update(std::min(m_done / std::max(m_total, 1.0), 0.99), counter, QString());
        if (result) {
            const QString source = file.url.toLocalFile();
            std::optional<QString> folder;
            if (m_request.options.outputFolder && m_request.options.outputFolder->isLocalFile())
                folder = m_request.options.outputFolder->toLocalFile();
            const std::optional<QString> destination =
                destinationURL(file.relativePath, extension, source, m_request.options.outputMode, folder);
            const std::optional<QString> placed =
                destination ? placeOutput(*result, *destination, m_request.options.outputMode, source)
                            : std::nullopt;
            if (placed) {
                m_outputs.append(QUrl::fromLocalFile(*placed));
                m_sources.append(file.url);
            }
        }
        ++m_index;
        nextFile();
    }

    void finished() {
        ShelfProgressState* progress = m_request.progress;
        const bool owns = ownsProgress();
        removeScratchFolder(m_tempFolder);
        if (owns) {
            if (m_outputs.isEmpty()) {
                // Nothing converted is a failure the shelf shows, never "done".
                progress->fail();
            } else {
                progress->setPhase(ShelfProgressState::Phase::done());
                progress->setCancelHandler({});
                progress->reset();
            }
        }
        if (!m_outputs.isEmpty())
            DesktopNotifier().notify(completionTitle(),
                                     completionBody(m_outputs.size(), m_request.sourceShelfName));
        if (m_request.onComplete)
            m_request.onComplete(m_outputs, m_sources);
        deleteLater();
    }

    void failEarly() {
        removeScratchFolder(m_tempFolder);
        if (ownsProgress())
            m_request.progress->fail();
        if (m_request.onComplete)
            m_request.onComplete({}, {});
        deleteLater();
    }

    void cancelled() {
        auto* watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
            watcher->deleteLater();
            if (ownsProgress())
                m_request.progress->reset();
            if (m_request.onCancel)
                m_request.onCancel();
            deleteLater();
        });
        watcher->setFuture(QtConcurrent::run([folder = m_tempFolder] { removeScratchFolder(folder); }));
    }

    ConversionRequest m_request;
    QString m_tempFolder;
    std::shared_ptr<const int> m_identity = std::make_shared<const int>(0);
    QList<ResolvedMediaFile> m_files;
    QList<double> m_weights;
    double m_total = 0;
    double m_done = 0;
    qsizetype m_index = 0;
    QList<QUrl> m_outputs;
    QList<QUrl> m_sources;
};

} // namespace

void exportFiles(ConversionRequest request) {
    (new ConversionJob(std::move(request)))->start();
}

QUrl makeTempFolder() {
    static std::once_flag leftovers;
    std::call_once(leftovers, removeLeftoverScratchFolders);
    const QString path = scratchRoot() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    FileOps::createFolder(path);
    return QUrl::fromLocalFile(path);
}

bool isScratchFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || !isUuidName(info.fileName()))
        return false;
    const QString root = QFileInfo(scratchRoot()).canonicalFilePath();
    return !root.isEmpty() && QFileInfo(info.canonicalPath()).canonicalFilePath() == root;
}

std::optional<QString> lamePath() {
    return firstExecutable({AppPaths::libexecDir() + QStringLiteral("/lame"), QStringLiteral("/usr/bin/lame"),
                            QStringLiteral("/usr/local/bin/lame")});
}

QString outputExtension(MediaType effectiveKind, const ConversionOptions& options) {
    switch (effectiveKind) {
    case MediaType::audio:
        switch (options.audioFormat) {
        case AudioOutputFormat::wav:
            return QStringLiteral("wav");
        case AudioOutputFormat::aiff:
            return QStringLiteral("aiff");
        case AudioOutputFormat::mp3:
            return QStringLiteral("mp3");
        case AudioOutputFormat::m4a:
            return QStringLiteral("m4a");
        }
        break;
    case MediaType::video:
        return options.videoFormat == VideoOutputFormat::prores ? QStringLiteral("mov")
                                                                : QStringLiteral("mp4");
    case MediaType::image:
        switch (options.imageFormat) {
        case ImageOutputFormat::png:
            return QStringLiteral("png");
        case ImageOutputFormat::jpeg:
            return QStringLiteral("jpg");
        case ImageOutputFormat::webp:
            return QStringLiteral("webp");
        case ImageOutputFormat::heic:
            return QStringLiteral("heic");
        case ImageOutputFormat::tiff:
            return QStringLiteral("tiff");
        }
        break;
    }
    return {};
}

QString outputFileName(const QString& tempFolder, const QString& relativePath, const QString& extension) {
    QStringList pieces = pathPieces(relativePath);
    const QString fileName = pieces.isEmpty() ? QStringLiteral("output") : pieces.takeLast();
    QString path = tempFolder;
    for (const QString& piece : std::as_const(pieces))
        path += u'/' + piece;
    return path + u'/' + baseName(fileName) + u'.' + extension;
}

std::optional<QString> destinationURL(const QString& relativePath, const QString& extension,
                                      const QString& source, ConversionOutputMode mode,
                                      const std::optional<QString>& outputFolder) {
    QStringList pieces = pathPieces(relativePath);
    const QFileInfo sourceInfo(source);
    const QString fileName = pieces.isEmpty() ? sourceInfo.fileName() : pieces.takeLast();
    const QString finalName = baseName(fileName) + u'.' + extension;
    const QString sourceFolder = sourceInfo.path();
    switch (mode) {
    case ConversionOutputMode::flatFolder:
        return outputFolder.value_or(sourceFolder) + u'/' + finalName;
    case ConversionOutputMode::overwrite: {
        // An extension that differs only in case names the source itself.
        if (sourceInfo.fileName().compare(finalName, Qt::CaseInsensitive) == 0 &&
            baseName(sourceInfo.fileName()) == baseName(finalName))
            return source;
        return sourceFolder + u'/' + finalName;
    }
    case ConversionOutputMode::mirrorTree: {
        const QString root = outputFolder.value_or(sourceFolder);
        if (!FileOps::createFolder(root).ok())
            return std::nullopt;
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        QString folder = canonicalRoot;
        // Made one level at a time so that no folder link is followed out of the output folder.
        for (const QString& piece : std::as_const(pieces)) {
            folder += u'/' + piece;
            struct stat st {};
            const QByteArray native = QFile::encodeName(folder);
            if (::lstat(native.constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return std::nullopt;
            } else if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) {
                return std::nullopt;
            }
        }
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonicalRoot.isEmpty() ||
            (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + u'/')))
            return std::nullopt;
        return folder + u'/' + finalName;
    }
    }
    return std::nullopt;
}

std::optional<QString> placeOutput(const QString& temporary, const QString& destination,
                                   ConversionOutputMode mode, const QString& source) {
    if (!FileOps::createFolder(QFileInfo(destination).path()).ok())
        return std::nullopt;
    if (mode != ConversionOutputMode::overwrite)
        return moveToFreeName(temporary, destination);
    if (destination == source) {
        // The converted file takes the source's place in one step.
        if (!FileOps::replaceWithMove(temporary, source).ok())
            return std::nullopt;
        return source;
    }
    // A file that merely has the target's name is not ours to replace: the output takes a numbered
    // name then, and the source goes only once its output is in place.
    const std::optional<QString> placed = moveToFreeName(temporary, destination);
    if (placed)
        QFile::remove(source);
    return placed;
}

QString uniqueURL(const QString& path) {
    if (!existsOrLink(path))
        return path;
    for (int n = 2;; ++n) {
        const QString candidate = numberedName(path, n);
        if (!existsOrLink(candidate))
            return candidate;
    }
}

QString etaText(double seconds) {
    if (!(seconds > 5) || !std::isfinite(seconds) || seconds >= double(std::numeric_limits<qint64>::max()))
        return {};
    const qint64 s = qint64(seconds);
    if (s < 60)
        return QStringLiteral("~") + QString::number(s) + QStringLiteral("s remaining");
    return QStringLiteral("~") + QString::number(s / 60) + u':' + QString::asprintf("%02lld", s % 60) +
           QStringLiteral(" remaining");
}

QString completionTitle() {
    return QStringLiteral("Conversion Complete");
}

QString completionBody(qsizetype outputCount, const QString& sourceShelfName) {
    return QString::number(outputCount) + QStringLiteral(" file") + (outputCount == 1 ? "" : "s") +
           QStringLiteral(" ready on \"") + sourceShelfName + QStringLiteral(" \u2014 Converted\"");
}

} // namespace ConversionExporter
