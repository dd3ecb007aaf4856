/*
 * Runs one conversion favourite from its queued files to its report to the runner.
 * `runConvertFavorite` settles the output folder, a background step finds the files and media, and
 * the main thread then starts the export, whose callbacks end in `finishConvertFavorite` or
 * `cancelConvertFavorite`. The object is a child of the runner and deletes itself when its run
 * ends. Since the run can be cancelled or the runner destroyed between these steps, the later ones
 * check `isRunning` or the runner pointer first.
 */
#include "favorites/FavoriteConvertRun.h"

#include "model/ShelfManager.h"
#include "platform/DetachedWork.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfProgressState.h"
#include "tools/convert/ConversionSheetState.h"
#include "tools/convert/ConvertedShelf.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace {

// Empty until `setLameLookup` is called; an empty one makes the export ask
// `ConversionExporter::lamePath` instead.
FavoriteConvertRun::LameLookup& lameLookup() {
    static FavoriteConvertRun::LameLookup lookup;
    return lookup;
}

} // namespace

void FavoriteConvertRun::setLameLookup(LameLookup lookup) {
    lameLookup() = std::move(lookup);
}

ConversionOptions FavoriteConvertRun::optionsFromPreset(const ConversionPreset& preset) {
    // The fallbacks of a favourite; the sheet's preset rules then take every value that parses.
    ConversionOptions options;
    options.audioFormat = AudioOutputFormat::wav;
    options.sampleRate = AudioSampleRate::original;
    options.bitDepth = AudioBitDepth::original;
    options.channels = AudioChannels::original;
    options.videoFormat = VideoOutputFormat::prores;
    options.proResProfile = ProResProfile::p422hq;
    options.videoCRF = VideoQualityCRF::high;
    options.frameRate = VideoFrameRate::original;
    options.resolution = VideoResolution::original;
    options.videoChannels = AudioChannels::original;
    options.imageFormat = ImageOutputFormat::png;
    options.imageDimensions = ImageDimensionsPreset::original;
    options.outputMode = ConversionOutputMode::flatFolder;
    ConversionSheetState::applyPreset(options, preset);
    // A folder the preset brought along is dropped here; the export uses the one
    // `runConvertFavorite` resolved.
    options.outputFolder.reset();
    return options;
}

FavoriteConvertRun::FavoriteConvertRun(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                       const ConversionPreset& preset,
                                       const std::optional<QUrl>& outputFolder)
    : QObject(&runner)
    , m_runner(&runner)
    , m_run(run)
    , m_preset(preset)
    , m_mode(optionsFromPreset(preset).outputMode)
    , m_outputFolder(outputFolder) {
}

void FavoriteConvertRun::runConvertFavorite(FavoriteRunner& runner, const QueuedFavoriteRun& run,
                                            const ConversionPreset& preset) {
    std::optional<QUrl> folder;
    // Overwrite mode skips this block, so its run carries no output folder.
    if (optionsFromPreset(preset).outputMode != ConversionOutputMode::overwrite) {
        // The runner may be destroyed while the folder is being resolved, and `runner` would then
        // be a dangling reference.
        const QPointer<FavoriteRunner> alive(&runner);
        const std::optional<FavoriteResolvedFolder> resolved =
            runner.resolveFavoriteOutputFolder(run.favorite);
        if (!alive)
            return;
        // The outcome is neither true nor false, as for a cancelled run: no message and no alert.
        if (!resolved)
            return runner.finishFavoriteRun(run.id, std::nullopt);
        // A saved folder comes back with a trailing "/", which would double in every output's path.
        folder = QUrl::fromLocalFile(QDir::cleanPath(resolved->url.toLocalFile()));
        QDir().mkpath(folder->toLocalFile());
    }
    (new FavoriteConvertRun(runner, run, preset, folder))->resolveConvertFavoriteMedia();
}

void FavoriteConvertRun::resolveConvertFavoriteMedia() {
    // On a thread nothing waits for: finding thousands of moved files and probing every medium hold up
    // neither the window nor quitting.
    auto work = [self = QPointer<FavoriteConvertRun>(this), files = m_run.files] {
        Found found;
        const QList<QUrl> urls = ShelfFile::resolvedURLs(files);
        // One entry per URL, in order. A URL that is not local gives an empty string instead of
        // being skipped: a local, a remote and a local file give "/a", "", "/c", so "/c" keeps
        // index 2 for `sourcesWithOutput`.
        for (const QUrl& url : urls)
            found.itemPaths.append(url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString());
        found.media = ConversionExporter::resolveMediaFiles(urls);
        // Posted to the application object, because this run may be gone by now. The worker only
        // carries `self`; it is tested on the main thread, where the run lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found = std::move(found)] {
                if (self)
                    self->startConvertFavoriteExport(found);
            },
            Qt::QueuedConnection);
    };
    // If no thread could be started, the search runs right here. Its result is still queued, so
    // the export starts on a later turn either way.
    if (!DetachedWork::start(work))
        work();
}

// Comparing ids also gives false when the runner has gone on to another run, so a late result
// cannot end that one.
bool FavoriteConvertRun::isRunning() const {
    return m_runner && m_runner->runningRunID() == m_run.id;
}

void FavoriteConvertRun::startConvertFavoriteExport(const Found& found) {
    // A run cancelled while its files were being read starts nothing.
    if (!isRunning()) {
        deleteLater();
        return;
    }
    m_itemPaths = found.itemPaths;
    if (found.media.isEmpty())
        return fail(noMediaMessage());

    ConversionOptions options = optionsFromPreset(m_preset);
    options.outputFolder = m_outputFolder;
    m_runner->setFavoriteProgressIsManagedByTool(true);

    std::optional<QString> lame;
    // The encoder is looked up only when these media and options need it, and a missing one ends
    // the run before a temporary folder is made.
    if (ConversionSheetState::needsMP3Encoder(found.media, options)) {
        lame = lameLookup() ? lameLookup()() : ConversionExporter::lamePath();
        if (!lame)
            return fail(noOutputMessage());
    }

    ConversionRequest request;
    request.files = found.media;
    request.options = options;
    request.tempFolder = ConversionExporter::makeTempFolder();
    request.lamePath = lame;
    request.cancelFlag = std::make_shared<LockedFlag>();
    request.progress = &m_runner->progress();
    // Kept for the end of the run, when the source shelf may have been closed and could no longer
    // give its name.
    if (const std::optional<Shelf> shelf = m_runner->manager().shelf(m_runner->shelfID()))
        m_sourceShelfName = shelf->name;
    request.sourceShelfName = m_sourceShelfName;
    // The callbacks hold a guarded pointer, so one that arrives after this run was deleted does
    // nothing.
    QPointer<FavoriteConvertRun> self(this);
    request.onCancel = [self] {
        if (self)
            self->cancelConvertFavorite();
    };
    request.onComplete = [self](const QList<QUrl>& outputs, const QList<QUrl>& convertedSources) {
        if (self)
            self->finishConvertFavorite(outputs, convertedSources);
    };
    ConversionExporter::exportFiles(std::move(request));
}

// Ends the run as failed, with the message both in the runner's record and in an alert. Without a
// runner only the deletion is left to do.
void FavoriteConvertRun::fail(const QString& message) {
    if (m_runner) {
        m_runner->finishFavoriteRun(m_run.id, false, message);
        m_runner->scheduleFavoriteFailureAlert(failedTitle(), message);
    }
    deleteLater();
}

void FavoriteConvertRun::cancelConvertFavorite() {
    if (m_runner)
        m_runner->finishFavoriteRun(m_run.id, std::nullopt);
    deleteLater();
}

void FavoriteConvertRun::finishConvertFavorite(const QList<QUrl>& outputs,
                                               const QList<QUrl>& convertedSources) {
    if (!isRunning()) {
        deleteLater();
        return;
    }
    if (outputs.isEmpty())
        return fail(noOutputMessage());

    ShelfManager& manager = m_runner->manager();
    const AppSettings& settings = AppSettings::shared();
    if (settings.createConvertedShelf()) {
        const std::optional<Shelf> source = manager.shelf(m_runner->shelfID());
        // The shelf's present name wins, so a rename during the export is followed; the remembered
        // name serves if the shelf is gone.
        const Shelf converted = ConvertedShelf::make(source ? source->name : m_sourceShelfName);
        manager.appendShelf(converted);
        manager.addFiles(ConvertedShelf::shelfURLs(outputs, m_mode, m_outputFolder), converted.id);
    }
    // Handed over before the run is reported finished, so the runner already has the files to
    // clear when it hears of the end.
    if (settings.clearShelfAfterConversion())
        m_runner->addPendingFavoriteClears(sourcesWithOutput(convertedSources));
    m_runner->finishFavoriteRun(m_run.id, true);
    deleteLater();
}

// Picks the files that gave an output, so a source that failed to convert stays on the shelf. With
// files A, B, C and flags true, false, true it returns A and C.
QList<ShelfFile> FavoriteConvertRun::sourcesWithOutput(const QList<QUrl>& convertedSources) const {
    const QList<bool> gave = ConvertedShelf::itemsWithOutput(m_itemPaths, convertedSources);
    QList<ShelfFile> files;
    // Bounded by both lists: a file without a flag counts as not converted and is kept.
    for (qsizetype i = 0; i < m_run.files.size() && i < gave.size(); ++i)
        if (gave.at(i))
            files.append(m_run.files.at(i));
    return files;
}
