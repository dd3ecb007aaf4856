/*
 * Converts a batch of media files one at a time and puts each finished output into place, from the
 * main thread's view without waiting for it. exportFiles starts a ConversionJob that deletes
 * itself; nextFile hands one file to a converter on its own thread, the result comes back to
 * fileConverted, the output is checked and placed on a pool thread, and fileDone moves to the next
 * file. Converters write only into a scratch folder, so a source is touched only by placeOutput,
 * after the output has been checked. The cancel flag, the running count and the folder locks are
 * what the threads share.
 */
#include "tools/convert/ConversionExporter.h"

#include "platform/AppPaths.h"
#include "platform/DesktopNotifier.h"
#include "platform/FileOps.h"
#include "platform/HeifLibrary.h"
#include "platform/ImageFiles.h"
#include "platform/PathExtension.h"
#include "platform/WorkFolder.h"
#include "settings/SettingEnums.h"
#include "shelf/ShelfProgressState.h"
#include "tools/convert/AudioConverter.h"
#include "tools/convert/FFmpegSupport.h"
#include "tools/convert/ImageConverter.h"
#include "tools/convert/VideoConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ConversionExporter {

namespace {

QString convertingLabel() {
    return QStringLiteral("Converting\u2026");
}

// The pieces of a relative path; "." and ".." never name a folder of ours.
QStringList pathPieces(const QString& relativePath) {
    // "trip/../day//clip.mov" gives trip, day, clip.mov: a ".." is dropped, not resolved, so a
    // joined path cannot climb out of its folder. An empty path gives an empty list, for which
    // callers need a fallback name.
    QStringList pieces;
    for (const QString& piece : relativePath.split(u'/', Qt::SkipEmptyParts))
        if (piece != QLatin1String(".") && piece != QLatin1String(".."))
            pieces.append(piece);
    return pieces;
}

// Drops what follows the last dot: "a.b.mov" gives "a.b". A name without a dot, or with only a
// leading one such as ".hidden", would come out empty and is returned whole.
QString baseName(const QString& fileName) {
    QStringList parts = fileName.split(u'.');
    parts.removeLast();
    const QString base = parts.join(u'.');
    return base.isEmpty() ? fileName : base;
}

// Uses lstat, so a link whose target is gone still counts as a taken name.
bool existsOrLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString scratchRoot() {
    return AppPaths::applicationSupport() + QStringLiteral("/ConversionTemp");
}

// The length test refuses the 38-character form in braces, which QUuid also reads; folder names
// are made without braces.
bool isUuidName(const QString& name) {
    return name.size() == 36 && !QUuid::fromString(name).isNull();
}

// Each scratch folder in use is locked (flock on the folder itself) by the process whose job uses it,
// so that another Brimvale's clean-up of leftovers never takes a folder from under a running job. The
// lock goes with the process, so a crashed run's folders are free to remove.
struct ScratchLocks {
    // Guards held: a cancelled job removes its folder on a pool thread while another job may be
    // making one.
    std::mutex mutex;
    QHash<QString, int> held; // folder, its locked descriptor
};
ScratchLocks& scratchLocks() {
    static ScratchLocks locks;
    return locks;
}

// Deletes first and unlocks after, so the folder stays locked against other processes until its
// contents are gone. A folder the caller supplied that is not a scratch folder is left alone, and
// a second call for the same path does nothing.
void removeScratchFolder(const QString& path) {
    if (isScratchFolder(path))
        QDir(path).removeRecursively();
    ScratchLocks& locks = scratchLocks();
    std::lock_guard lock(locks.mutex);
    // Closing the descriptor is what ends the lock. A path this process never locked has no entry.
    if (const auto found = locks.held.constFind(path); found != locks.held.cend()) {
        ::close(*found);
        locks.held.erase(found);
    }
}

// Getting the lock proves that no job is using the folder, and it is kept during the deletion.
// Runs once per process, before that process makes its first folder, so it never meets one of its
// own.
void removeLeftoverScratchFolders() {
    const QString root = scratchRoot();
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = root + u'/' + name;
        const int fd = WorkFolder::lock(path);
        if (fd < 0)
            continue; // a running job's
        if (isScratchFolder(path))
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

// The next free name after `path`'s numbering, starting at `n`.
QString numberedName(const QString& path, int n) {
    // "/out/song.wav" with 2 becomes "/out/song 2.wav"; without an extension, "/out/song" becomes
    // "/out/song 2".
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
    // uniqueURL only looks, so another program can take the name before the move. The move itself
    // refuses to replace, which makes it the real test.
    QString candidate = uniqueURL(destination);
    // Starts again at 2 whatever uniqueURL chose: names that are taken are skipped below before
    // the next try.
    int n = 2;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const FileOps::Result moved = FileOps::moveNoReplace(temporary, candidate);
        if (moved.ok())
            return candidate;
        // Only a taken name is worth another try; a full disk or a refused permission would fail
        // under any number.
        if (moved.code != EEXIST)
            return std::nullopt;
        // Something took the name meanwhile: the numbering goes on.
        do
            candidate = numberedName(destination, n++);
        while (existsOrLink(candidate));
    }
    return std::nullopt;
}

// The bytes of a finished output on the disk, and a file its kind's reader opens again: a full disk
// shows as a short file that readers refuse. The file's size, or none.
std::optional<qint64> wholeOutputSize(const QString& path) {
    // O_NOFOLLOW refuses a link in the output's place, and O_NONBLOCK keeps the open from hanging
    // on a pipe, which the regular-file test then rejects.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // fsync makes write errors that the system had put off appear here, before a source is
    // replaced or removed. An empty file fails without being synced.
    const bool synced = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        return std::nullopt;
    // Chooses the reader by extension, with the spellings outputExtension gives. A picture
    // extension missing here would be opened as audio or video.
    const QString extension = pathExtension(QFileInfo(path).fileName()).toLower();
    if (extension == QLatin1String("heic")) {
        if (!ImageFiles::HeifFile(path).isOpen())
            return std::nullopt;
    } else if (extension == QLatin1String("png") || extension == QLatin1String("jpg") ||
               extension == QLatin1String("webp") || extension == QLatin1String("tiff")) {
        // Reads only as far as the format and the dimensions; the pixels are not decoded.
        QImageReader reader(path);
        if (!reader.canRead() || !reader.size().isValid())
            return std::nullopt;
    } else {
        // Sound and video must open and hold at least one stream.
        ffmpeg::Input media;
        if (!media.open(path) || media->nb_streams == 0)
            return std::nullopt;
    }
    return qint64(st.st_size);
}

// A name the file system cannot hold: one of its pieces is longer than 255 bytes.
bool nameTooLong(const QString& path) {
    // Counts encoded bytes, not characters: 100 characters of three bytes each make 300 bytes and
    // are too long. Only single pieces are measured, not the whole path.
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts))
        if (QFile::encodeName(piece).size() > NAME_MAX)
            return true;
    return false;
}

// Cancels by setting the flag only; its identity tells whether the progress state still shows this job.
struct JobCancelHandler {
    // Shared with the converter's thread, which looks at it while it works.
    std::shared_ptr<LockedFlag> flag;
    // Compared by address, so each job's is unique although every one holds 0.
    std::shared_ptr<const int> identity;
    void operator()() const { flag->set(true); }
};

using ConverterResult = std::optional<QString>;

// Converters that run now. Quitting never waits for one longer than a moment: a converter that does not
// stop at its cancel flag is left behind with its thread.
struct RunningConverters {
    // Guards count, which rises on the caller's thread and falls on the converters' threads.
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;

    // Whether all stopped within `limit`.
    bool waitUntilIdle(std::chrono::milliseconds limit) {
        // The count is tested before waiting, so this returns at once when nothing runs. At the
        // time limit it returns false.
        std::unique_lock lock(mutex);
        return idle.wait_for(lock, limit, [this] { return count == 0; });
    }
};
// Never destroyed: a converter left behind at exit may still end after the statics are gone.
RunningConverters& runningConverters() {
    static auto* running = new RunningConverters;
    return *running;
}

// Runs `work` on a thread of its own (not the global pool, which the application waits for on exit)
// and hands its result to `done` on the main thread, if `context` still exists then.
void runConverter(QObject* context, std::function<ConverterResult()> work,
                  std::function<void(const ConverterResult&)> done) {
    // Counted before the thread starts: counted inside the thread, a quit at this moment could
    // find zero and not wait for it.
    RunningConverters& running = runningConverters();
    {
        std::lock_guard lock(running.mutex);
        ++running.count;
    }
    // The job is held through a QPointer because it may be gone when the work ends. The counter
    // can be held by reference since it is never destroyed.
    QThread* thread = QThread::create([guard = QPointer<QObject>(context), work = std::move(work),
                                       done = std::move(done), &running]() mutable {
        const ConverterResult result = work();
        // Lets go of what the work captured while the run still counts, so that nothing of it
        // outlives the wait at quitting.
        work = {};
        {
            std::lock_guard lock(running.mutex);
            --running.count;
        }
        running.idle.notify_all();
        // A converter left behind may end when the application object no longer exists; its result
        // is then dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [guard, result, done = std::move(done)] {
                    // Tested on the main thread, where jobs are deleted, so the job cannot vanish
                    // between the test and the call.
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// One batch, from start() to its own deletion, so it must be made with new. Its members are used
// on the main thread only; work on other threads gets copies. It ends through finished, failEarly
// or cancelled, and each of them calls deleteLater.
class ConversionJob final : public QObject {
public:
    explicit ConversionJob(ConversionRequest request)
        : m_request(std::move(request)) {
        jobs().append(this);
        // The static's initialiser runs for the first job only, so abandonAll is connected once
        // however many jobs there are. The application object must exist by then.
        static const bool quitWatched = [] {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             QCoreApplication::instance(), &ConversionJob::abandonAll);
            return true;
        }();
        (void)quitWatched;
    }
    ~ConversionJob() override { jobs().removeAll(this); }

    // Quitting: every running converter is told to stop, is given a moment, and the scratch folders go.
    // Sources are only ever replaced by a finished, placed output, so they are as they were.
    static void abandonAll() {
        // A copy, so that a job leaving the list does not disturb the loops; a deleted job reads
        // as null.
        const QList<QPointer<ConversionJob>> running = jobs();
        for (const QPointer<ConversionJob>& job : running)
            if (job)
                job->m_request.cancelFlag->set(true);
        // All flags are set before this, so the one second is shared by all converters and does
        // not add up per job.
        runningConverters().waitUntilIdle(std::chrono::milliseconds(1000));
        // Runs whether or not every converter stopped. A job without a folder yet has an empty
        // path, which is ignored.
        for (const QPointer<ConversionJob>& job : running)
            if (job)
                removeScratchFolder(job->m_tempFolder);
    }

    void start() {
        ShelfProgressState* progress = m_request.progress;
        // Temporary outputs never go anywhere but a scratch folder.
        m_tempFolder = m_request.tempFolder.isLocalFile() ? m_request.tempFolder.toLocalFile()
                                                          : makeTempFolder().toLocalFile();
        // The handler both cancels this job and marks the progress state as its own; ownsProgress
        // looks for it later.
        if (progress)
            progress->start(convertingLabel(), JobCancelHandler{m_request.cancelFlag, m_identity});

        // A file reached twice (listed twice, or through a folder as well) is converted once.
        QSet<QString> seen;
        // The canonical path also joins links to the same file. A file that cannot be resolved has
        // none and is compared by its cleaned path. The first entry wins and keeps its relative
        // path.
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
            // Weights are seconds of media: a picture counts as 1 and an unknown length as 60. A
            // picture and a 120-second video total 121, so the picture moves the bar by under one
            // percent.
            double weight = 1.0;
            if (file.type != MediaType::image)
                weight =
                    file.info && file.info->totalDurationSeconds ? *file.info->totalDurationSeconds : 60.0;
            m_weights.append(weight);
            m_total += weight;
        }

        // Comes after m_files is filled, since needsLame reads it. One missing encoder ends the
        // whole batch here, even the pictures in it.
        if (needsLame() && !lameUsable()) {
            failEarly();
            return;
        }
        nextFile();
    }

private:
    // A video of which only the sound is wanted is audio from here on: extension, converter and
    // encoder check all go by this kind.
    MediaType effectiveKind(const ResolvedMediaFile& file) const {
        if (file.type == MediaType::video && m_request.options.videoAsAudioOnly)
            return MediaType::audio;
        return file.type;
    }

    // The MP3 choice alone is not enough: a batch of pictures, or of videos that stay videos, runs
    // without lame.
    bool needsLame() const {
        if (m_request.options.audioFormat != AudioOutputFormat::mp3)
            return false;
        for (const ResolvedMediaFile& file : m_files)
            if (effectiveKind(file) == MediaType::audio)
                return true;
        return false;
    }

    // A relative path is refused, as it would depend on the working directory.
    bool lameUsable() const {
        if (!m_request.lamePath)
            return false;
        const QFileInfo info(*m_request.lamePath);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }

    // A later job can take over the same progress state by setting its own handler; this job then
    // stops writing to it. False as well when the handler is empty or of another type.
    bool ownsProgress() const {
        ShelfProgressState* progress = m_request.progress;
        if (!progress)
            return false;
        const auto* handler = progress->cancelHandler().target<JobCancelHandler>();
        return handler && handler->identity == m_identity;
    }

    // The head of the loop, run once per file and once more at the end. The flag is tested first,
    // so a cancel during the last file ends the job as cancelled, not finished.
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
        if (nameTooLong(temporary)) {
            failed(file, QStringLiteral("name too long"));
            fileDone(counter);
            return;
        }
        // The relative path may have folders of its own, which must exist in the scratch folder
        // before the converter writes.
        FileOps::createFolder(QFileInfo(temporary).path());

        // Copied into the callback, which can run on the converter's thread and so must not read
        // the job's members. The floor of 1 keeps the division below from meeting zero.
        const double doneBefore = m_done;
        const double total = std::max(m_total, 1.0);
        QPointer<ShelfProgressState> progress = m_request.progress;
        QPointer<ConversionJob> self(this);
        ConversionProgressCallback onProgress = [self, progress, doneBefore, total, counter](double current,
                                                                                             double speed) {
            // Two files of 100 seconds, the second at 50 with speed 5: 150 of 200 gives 0.75, and
            // the 50 left take 10 seconds. The fraction stops at 0.99, so the bar is not full
            // before the job ends.
            const double doneNow = doneBefore + current;
            const double fraction = std::min(doneNow / total, 0.99);
            const double remaining = std::max(total - doneNow, 0.0);
            const QString eta = etaText(speed > 0 ? remaining / speed : 0);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, progress, fraction, counter, eta] {
                    // Queued updates can arrive after the job has ended or another has taken the
                    // progress state, so all of this is tested on arrival.
                    if (self && progress && self->ownsProgress())
                        progress->update(fraction, counter, eta);
                },
                Qt::QueuedConnection);
        };
        // Pictures report no progress at all, and sound none until its converter's first report,
        // so both begin without a fraction.
        if (kind != MediaType::video && ownsProgress())
            m_request.progress->setIndeterminate(counter);

        const QString input = file.url.toLocalFile();
        std::function<ConverterResult()> work;
        // Each work captures copies, never the job, because it may outlive it.
        switch (kind) {
        case MediaType::audio:
            work = [lame = m_request.lamePath, input, o, temporary, onProgress,
                    cancel = m_request.cancelFlag] {
                return convertAudioFile(lame, input, o.audioFormat, o.sampleRate, o.bitDepth, o.channels,
                                        o.mp3Bitrate, o.aacBitrate, temporary, onProgress, cancel);
            };
            break;
        case MediaType::video:
            work = [input, o, temporary, onProgress, cancel = m_request.cancelFlag] {
                return convertVideoFile(input, o.videoFormat, o.proResProfile, o.videoCRF, o.frameRate,
                                        o.resolution, o.preserveDuration, o.burnSubtitles, o.audioFormat,
                                        o.sampleRate, o.bitDepth, o.videoChannels, o.aacBitrate, temporary,
                                        onProgress, cancel);
            };
            break;
        case MediaType::image:
            // Takes neither the flag nor the progress callback: a cancel takes effect once the
            // picture is done.
            work = [input, o, temporary] {
                return runImageConversion(input, o.imageFormat, o.imageQuality, o.imageDimensions,
                                          o.preserveImageMetadata, o.removeImageBackground, temporary);
            };
            break;
        }
        runConverter(this, std::move(work), [this, extension, counter](const ConverterResult& result) {
            fileConverted(result, extension, counter);
        });
    }

    void fileConverted(const ConverterResult& result, const QString& extension, const QString& counter) {
        // A cancel discards even a finished output, which goes with the scratch folder; the source
        // has not been touched yet.
        if (m_request.cancelFlag->value()) {
            cancelled();
            return;
        }
        const ResolvedMediaFile& file = m_files.at(m_index);
        if (result) {
            const QString source = file.url.toLocalFile();
            // Stays empty without a local output folder, and destinationURL then uses the source's
            // own folder.
            std::optional<QString> folder;
            if (m_request.options.outputFolder && m_request.options.outputFolder->isLocalFile())
                folder = m_request.options.outputFolder->toLocalFile();
            const std::optional<QString> destination =
                destinationURL(file.relativePath, extension, source, m_request.options.outputMode, folder);
            if (!destination) {
                failed(file, QString());
                fileDone(counter);
                return;
            }
            // Making sure of the output waits for the disk, seconds for a long video: the windows go on
            // meanwhile. The next file starts once this one is in place, so no two placements meet.
            auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, destination, counter] {
                watcher->deleteLater();
                outputPlaced(watcher->result(), *destination, counter);
            });
            // The check comes before placement in every mode, so a short or unreadable output
            // never leaves the scratch folder.
            watcher->setFuture(QtConcurrent::run([temporary = *result, destination = *destination,
                                                  mode = m_request.options.outputMode, source] {
                return wholeOutputSize(temporary) ? placeOutput(temporary, destination, mode, source)
                                                  : std::nullopt;
            }));
            return;
        }
        // The converter says only that it failed, so a likely cause is looked for afterwards.
        // Without one, the file is listed by name alone.
        if (effectiveKind(file) != MediaType::image && !FFmpegLibrary::available()) {
            failed(file, QStringLiteral("FFmpeg's libraries could not be loaded"));
        } else {
            const ConversionOptions& o = m_request.options;
            failed(file, file.type == MediaType::image &&
                                 !pictureFitsConversion(file.url.toLocalFile(), o.imageFormat,
                                                        o.removeImageBackground)
                             ? QStringLiteral("too large to convert")
                             : QString());
        }
        fileDone(counter);
    }

    void outputPlaced(const std::optional<QString>& placed, const QString& destination,
                      const QString& counter) {
        // m_index has not moved since nextFile, so this is still the file just converted. A cancel
        // during placement does not undo it: the output is recorded, and nextFile then ends the
        // job.
        const ResolvedMediaFile& file = m_files.at(m_index);
        if (placed) {
            m_outputs.append(QUrl::fromLocalFile(*placed));
            m_sources.append(file.url);
        } else {
            failed(file, nameTooLong(destination) ? QStringLiteral("name too long") : QString());
        }
        fileDone(counter);
    }

    void fileDone(const QString& counter) {
        // Failed files count too, so the bar reaches the end whatever happened. The weight is read
        // before the index moves on.
        m_done += m_weights.at(m_index);
        if (ownsProgress())
            m_request.progress->update(std::min(m_done / std::max(m_total, 1.0), 0.99), counter, QString());
        ++m_index;
        nextFile();
    }

    void finished() {
        ShelfProgressState* progress = m_request.progress;
        // Read once, before the handler is cleared below, after which ownsProgress would be false.
        const bool owns = ownsProgress();
        removeScratchFolder(m_tempFolder);
        if (owns) {
            // Only a batch with failures and no output counts as failed; one output among failures
            // still ends as done.
            if (!m_failures.isEmpty() && m_outputs.isEmpty()) {
                // Nothing converted is a failure the shelf shows, with the notification saying why.
                progress->fail();
            } else {
                progress->setPhase(ShelfProgressState::Phase::done());
                progress->setCancelHandler({});
                progress->reset();
            }
        }
        // An empty batch gives no notification, but onComplete is still called, with empty lists.
        if (!m_outputs.isEmpty() || !m_failures.isEmpty())
            DesktopNotifier().notify(m_outputs.isEmpty() ? failureTitle() : completionTitle(),
                                     completionBody(m_outputs.size(), m_request.sourceShelfName, m_failures));
        if (m_request.onComplete)
            m_request.onComplete(m_outputs, m_sources);
        deleteLater();
    }

    // Only records the file, as "clip.mov (name too long)" or the bare name; the caller must still
    // go on to fileDone.
    void failed(const ResolvedMediaFile& file, const QString& reason) {
        const QStringList pieces = pathPieces(file.relativePath);
        const QString name = pieces.isEmpty() ? QFileInfo(file.url.toLocalFile()).fileName() : pieces.last();
        m_failures.append(reason.isEmpty() ? name : name + QStringLiteral(" (") + reason + u')');
    }

    void failEarly() {
        removeScratchFolder(m_tempFolder);
        if (ownsProgress())
            m_request.progress->fail();
        // No file is converted then: each is named.
        for (const ResolvedMediaFile& file : std::as_const(m_files))
            failed(file, QStringLiteral("MP3 needs the lame encoder, which is not installed"));
        DesktopNotifier().notify(failureTitle(), completionBody(0, m_request.sourceShelfName, m_failures));
        if (m_request.onComplete)
            m_request.onComplete({}, {});
        deleteLater();
    }

    // Reached only when no converter of this job runs, so nothing writes into the folder while it
    // is deleted. The deletion runs on a pool thread, and onCancel follows once the folder is
    // gone.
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

    // A function's static, so it exists before the first job's constructor adds to it.
    static QList<QPointer<ConversionJob>>& jobs() {
        static QList<QPointer<ConversionJob>> all;
        return all;
    }

    ConversionRequest m_request;
    QString m_tempFolder;
    std::shared_ptr<const int> m_identity = std::make_shared<const int>(0);
    QList<ResolvedMediaFile> m_files;
    // One for each entry of m_files, at the same index.
    QList<double> m_weights;
    double m_total = 0;
    // The weights of the files already dealt with, failed ones included.
    double m_done = 0;
    qsizetype m_index = 0;
    QList<QUrl> m_outputs;
    // The source of each entry of m_outputs, at the same index; failed files are in neither.
    QList<QUrl> m_sources;
    QStringList m_failures; // "name (reason)" of each file that gave no output
};

} // namespace

// Call it on the main thread. The callbacks can run before it returns: with no files, or without a
// usable lame, the job ends inside start().
void exportFiles(ConversionRequest request) {
    (new ConversionJob(std::move(request)))->start();
}

// Leftovers go before the new folder is made, since a new folder is briefly without its lock. The
// lock is then held until removeScratchFolder.
QUrl makeTempFolder() {
    static std::once_flag leftovers;
    std::call_once(leftovers, removeLeftoverScratchFolders);
    const QString path = scratchRoot() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    FileOps::createFolder(path);
    if (const int fd = WorkFolder::lock(path); fd >= 0) {
        ScratchLocks& locks = scratchLocks();
        std::lock_guard lock(locks.mutex);
        locks.held.insert(path, fd);
    }
    return QUrl::fromLocalFile(path);
}

// The test before every recursive deletion: a real folder, not a link, with a UUID name and
// directly inside the scratch root. A folder deeper down fails, as does anything while the root
// does not exist.
bool isScratchFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || !isUuidName(info.fileName()))
        return false;
    const QString root = QFileInfo(scratchRoot()).canonicalFilePath();
    // Both sides are canonical, so a link somewhere above the root does not make them differ.
    return !root.isEmpty() && QFileInfo(info.canonicalPath()).canonicalFilePath() == root;
}

std::optional<QString> lamePath() {
    return firstExecutable({AppPaths::libexecDir() + QStringLiteral("/lame"), QStringLiteral("/usr/bin/lame"),
                            QStringLiteral("/usr/local/bin/lame")});
}

// Expects the effective kind, so a video kept as sound gets a sound extension. The picture
// spellings, "jpg" and "tiff" among them, must match those in wholeOutputSize.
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

// "/tmp/x" with "trip/clip.mov" and "mp4" gives "/tmp/x/trip/clip.mp4". "a.png" and "a.jpg" share
// one temporary name when both become webp; that works because a finished output is moved out
// before the next file starts.
QString outputFileName(const QString& tempFolder, const QString& relativePath, const QString& extension) {
    QStringList pieces = pathPieces(relativePath);
    const QString fileName = pieces.isEmpty() ? QStringLiteral("output") : pieces.takeLast();
    QString path = tempFolder;
    for (const QString& piece : std::as_const(pieces))
        path += u'/' + piece;
    return path + u'/' + baseName(fileName) + u'.' + extension;
}

// Gives the wanted path, which placeOutput may still number if it is taken. In mirrorTree mode it
// also makes the folders on the way.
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
    // "Photo.JPG" converted to jpg would be "Photo.jpg": the source's path is returned, so the
    // file is replaced under its old name. "song.flac" to mp3 gives "song.mp3" beside it instead.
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
            // lstat does not follow links, so a link to a folder is refused like a plain file.
            // EEXIST is accepted because something else may make the folder between the two calls.
            if (::lstat(native.constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return std::nullopt;
            } else if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) {
                return std::nullopt;
            }
        }
        // A last look at where the finished path really leads, in case a level was exchanged
        // meanwhile. The added slash keeps "/out2" from passing as inside "/out".
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonicalRoot.isEmpty() ||
            (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + u'/')))
            return std::nullopt;
        return folder + u'/' + finalName;
    }
    }
    return std::nullopt;
}

// Returns where the output ended up, or none. Every return of none leaves the source in place, and
// the two modes that do not overwrite never touch it.
std::optional<QString> placeOutput(const QString& temporary, const QString& destination,
                                   ConversionOutputMode mode, const QString& source) {
    if (!FileOps::createFolder(QFileInfo(destination).path()).ok())
        return std::nullopt;
    if (mode != ConversionOutputMode::overwrite)
        return moveToFreeName(temporary, destination);
    // destinationURL returns the source's own path for this case, so comparing the strings is
    // enough.
    if (destination == source) {
        if (!wholeOutputSize(temporary))
            return std::nullopt;
        // The converted file takes the source's place in one step.
        if (!FileOps::replaceWithMove(temporary, source).ok())
            return std::nullopt;
        return source;
    }
    // A file that merely has the target's name is not ours to replace: the output takes a numbered
    // name then, and the source goes only once its whole output is in place.
    const std::optional<qint64> size = wholeOutputSize(temporary);
    if (!size)
        return std::nullopt;
    const std::optional<QString> placed = moveToFreeName(temporary, destination);
    if (!placed)
        return std::nullopt;
    // Checked again at its new place: a file that no longer opens gives none, which also differs
    // from the size, and is removed.
    if (wholeOutputSize(*placed) != size) {
        QFile::remove(*placed);
        return std::nullopt;
    }
    // The last step on purpose: until here the source is still there if anything goes wrong.
    QFile::remove(source);
    return placed;
}

// Numbering starts at 2: "a.png", then "a 2.png". The name is free only at the moment of the look,
// so the move must still refuse to replace.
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
    // Written as a negation so that NaN ends here too. The upper bound keeps the cast below within
    // range.
    if (!(seconds > 5) || !std::isfinite(seconds) || seconds >= double(std::numeric_limits<qint64>::max()))
        return {};
    const qint64 s = qint64(seconds);
    // Fractions are cut: 42.9 gives "~42s remaining".
    if (s < 60)
        return QStringLiteral("~") + QString::number(s) + QStringLiteral("s remaining");
    // 125 gives "~2:05 remaining". Minutes are not turned into hours, so 3725 gives "~62:05
    // remaining".
    return QStringLiteral("~") + QString::number(s / 60) + u':' + QString::asprintf("%02lld", s % 60) +
           QStringLiteral(" remaining");
}

QString completionTitle() {
    return QStringLiteral("Conversion Complete");
}

QString failureTitle() {
    return QStringLiteral("Nothing Converted");
}

// Three outputs and one failure give two lines: the count with the shelf's name, then "1 file
// could not be converted: " and the names. Either line is left out when its count is zero.
QString completionBody(qsizetype outputCount, const QString& sourceShelfName, const QStringList& failures) {
    QString body;
    if (outputCount > 0)
        body = QString::number(outputCount) + QStringLiteral(" file") + (outputCount == 1 ? "" : "s") +
               QStringLiteral(" ready on \"") + sourceShelfName + QStringLiteral(" \u2014 Converted\"");
    if (failures.isEmpty())
        return body;
    if (!body.isEmpty())
        body += u'\n';
    return body + QString::number(failures.size()) +
           (failures.size() == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) +
           QStringLiteral(" could not be converted: ") + failures.join(QStringLiteral(", "));
}

} // namespace ConversionExporter
