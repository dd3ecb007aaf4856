/*
 * Builds archives into temporary files and moves them to where the user wants them, as one archive
 * of all inputs or one per input. Each entry point hands an ArchiveJob to Flow::launch, which
 * returns a future and queues begin() on the flow. ArchiveBuilder does the packing, a worker
 * thread does the moves, and continuations bring the results back to the flow. Originals go to the
 * Trash only once an archive is in place. Every path through a flow has to reach finish(), which
 * completes the future and frees the object.
 */
#include "tools/archive/ArchiveExport.h"

#include "platform/FileOps.h"
#include "platform/TaskbarPolicy.h"
#include "platform/UserPrompts.h"
#include "platform/WorkFolder.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfProgressState.h"
#include "tools/archive/ArchiveBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPromise>
#include <QUuid>
#include <QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

QString localPath(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

// Outcome of a move into a folder: on success `path` is the name really used, which may differ
// from the one asked for. It is empty when all attempts ran out.
struct Placed {
    FileOps::Result result;
    QString path;
};

// Moves `source` into `folder` under `name` or the first free variant of it; a file that appears under
// the chosen name meanwhile is never replaced, the next free name is taken instead.
Placed placeNoReplace(const QString& source, const QString& folder, const QString& name) {
    const QUrl wanted = QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
    // The free name is only a guess until the move succeeds, so a lost race leads to a fresh
    // search. The bound keeps a folder that fills up constantly from looping forever.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = localPath(ArchiveExport::uniqueArchiveURL(wanted));
        const FileOps::Result r = FileOps::moveNoReplace(source, target);
        // Only "already exists" is worth another name. Success and other errors, such as a full
        // disk, go back to the caller at once.
        if (r.code != EEXIST)
            return {r, target};
    }
    return {FileOps::Result::failure(EEXIST), {}};
}

// The path with its folders' links resolved and its last component as given: what a move or the Trash
// takes when given this path (a link itself, never what it points to).
QString ownLocation(const QString& path) {
    const QFileInfo info(path);
    // Only the parent is resolved. With /link pointing to /data, /link/a becomes /data/a, and a
    // stays a link if it is one.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, so the absolute path stands
    // in for it.
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    // The root already ends in a slash; adding another would give "//name", which would match
    // nothing in the comparisons below.
    return (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + info.fileName();
}

// Whether `input` is `target` or a folder that holds it.
bool holds(const QString& input, const QString& target) {
    const QString in = ownLocation(input);
    // The target is resolved completely, last link included, because the question is where the
    // archive physically lies. The input is not, because trashing a link leaves its target alone.
    const QString real = QFileInfo(target).canonicalFilePath();
    const QString out = real.isEmpty() ? ownLocation(target) : real;
    // The added slash keeps siblings apart: /data/ab starts with /data/a but does not lie inside
    // it, while /data/a/x.zip does.
    return out == in || out.startsWith(in + QLatin1Char('/'));
}

// Moves the inputs to the Trash, except one that is or holds a place an archive went to.
void trash(const QList<QUrl>& urls, const QStringList& placed) {
    for (const QUrl& url : urls) {
        const QString path = localPath(url);
        if (std::none_of(placed.begin(), placed.end(), [&](const QString& p) { return holds(path, p); }))
            QFile::moveToTrash(path);
    }
}

// The input that saving at `destination` would replace: the input itself, or a file inside an input
// folder.
std::optional<QString> replacedInput(const QList<QUrl>& inputs, const QString& destination) {
    const QString target = ownLocation(destination);
    // `there` follows links, so exists() is false for a dangling link; isSymLink() covers that
    // case below.
    const QFileInfo there(target);
    for (const QUrl& url : inputs) {
        const QString in = ownLocation(localPath(url));
        // Inside an input folder only an existing entry counts as replaced. With /data/a as input,
        // saving a new /data/a/x.zip is allowed, and trash() later keeps /data/a because it holds
        // the archive.
        if (target == in ||
            ((there.exists() || there.isSymLink()) && target.startsWith(in + QLatin1Char('/'))))
            return there.fileName();
    }
    return std::nullopt;
}

QStringList savePatterns(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return {QStringLiteral("*.zip")};
    case ArchiveFormat::sevenZip:
        return {QStringLiteral("*.7z")};
    case ArchiveFormat::tarGz:
        return {QStringLiteral("*.gz")};
    }
    return {};
}

QString couldNotSave(const QString& description) {
    return QStringLiteral("Could not save archive:\n") + description;
}

// One running flow: it owns itself from start() to finish() and is the context of its continuations.
class Flow : public QObject {
public:
    explicit Flow(ArchiveJob job)
        : m_job(std::move(job)) {
        // The promise has to be started before anything waits on it; finish() ends it.
        m_promise.start();
    }

    // Creates the flow on the heap and gives up ownership: the flow deletes itself in finish(), so
    // nothing here may touch it after the call is queued except through the future.
    template <typename F, typename... Args> static QFuture<void> launch(Args&&... args) {
        Flow* flow = new F(std::forward<Args>(args)...);
        QFuture<void> future = flow->m_promise.future();
        // Queued, so begin() runs from the event loop after launch() has returned, and the caller
        // holds the future before any callback can fire.
        QMetaObject::invokeMethod(
            flow, [flow] { flow->begin(); }, Qt::QueuedConnection);
        return future;
    }

protected:
    virtual void begin() = 0;

    // Must be the last step of a flow and run once. Deletion is deferred because this is called
    // from inside the flow's own continuations, whose frames still use the object.
    void finish() {
        m_promise.finish();
        deleteLater();
    }

    // Builds `inputs` into `output`, reporting (base + p) / count to the running progress state.
    template <typename Then>
    void build(const QList<QUrl>& inputs, const QString& output, int base, int count, Then then) {
        // Clears a leftover of the same name first, so what lies at `output` afterwards can only
        // come from this build.
        QFile::remove(output);
        // Guarded pointer: the progress state may be destroyed while the tool still runs, and the
        // handler then does nothing.
        QPointer<ShelfProgressState> state = m_job.progressState;
        // With base 1 of count 4, a build that is half done reports (1 + 0.5) / 4 = 0.375. The
        // isRunning() check keeps a late report from overwriting a done, failed or reset state.
        auto onProgress = [state, base, count](double p) {
            if (state && state->phase().isRunning())
                state->setPhase(ShelfProgressState::Phase::running((base + p) / count));
        };
        // The flow is the context of the continuation, so `then` runs on the flow's thread and may
        // use its members freely.
        ArchiveBuilder::buildArchive(inputs, QUrl::fromLocalFile(output), m_job.format, m_job.level,
                                     m_job.usePassword, m_job.password, m_job.token, onProgress)
            .then(this, std::move(then));
    }

    // Runs `work` on a worker thread, then `then` with its result on the main thread.
    template <typename Work, typename Then> void offMain(Work work, Then then) {
        // `work` runs beside the main thread, so callers capture copies of what it needs instead
        // of `this`.
        QtConcurrent::run(std::move(work)).then(this, std::move(then));
    }

    // A job without a token can't be cancelled and simply counts as not cancelled.
    bool cancelled() const { return m_job.token && m_job.token->cancelled(); }
    // Also drops the cancel handler, since from here on there is no running tool left to
    // interrupt.
    void done() {
        if (ShelfProgressState* state = m_job.progressState) {
            state->setPhase(ShelfProgressState::Phase::done());
            state->setCancelHandler({});
        }
    }
    void reset() {
        if (ShelfProgressState* state = m_job.progressState)
            state->reset();
    }
    void fail() {
        if (ShelfProgressState* state = m_job.progressState)
            state->fail();
    }
    static void alert(const QString& text) {
        UserPrompts::shared().showWarning(ArchiveExport::exportFailedTitle(), text);
    }

    ArchiveJob m_job;

private:
    QPromise<void> m_promise;
};

// One archive of every input into a temporary file, then what the kind of flow does with it.
class OneArchiveFlow : public Flow {
public:
    OneArchiveFlow(ArchiveJob job, const QUrl& temporaryArchive)
        : Flow(std::move(job))
        , m_temporary(localPath(temporaryArchive)) {}

protected:
    // Called once with the outcome of the build. No value means m_temporary holds the complete
    // archive, which the override must then move away or remove; it must also see that finish() is
    // reached.
    virtual void built(const ArchiveBuilder::Result& result) = 0;

    QString m_temporary;

private:
    void begin() override {
        // Base 0 of count 1 passes the builder's fractions through unchanged.
        build(m_job.inputs, m_temporary, 0, 1, [this](ArchiveBuilder::Result result) { built(result); });
    }
};

// Builds first and asks for the place afterwards, so the save panel appears only when there is an
// archive to save. The handler runs only after a successful save, not on cancel or failure.
class SavePanelFlow final : public OneArchiveFlow {
public:
    SavePanelFlow(ArchiveJob job, QUrl temporaryArchive, QString safeName, QString archiveName,
                  ArchiveExport::ArchivedHandler onComplete)
        : OneArchiveFlow(std::move(job), temporaryArchive)
        , m_safeName(std::move(safeName))
        , m_archiveName(std::move(archiveName))
        , m_onComplete(std::move(onComplete)) {}

private:
    // The panel opens beside the files being archived.
    QString inputsFolder() const {
        return m_job.inputs.isEmpty() ? QString()
                                      : QFileInfo(m_job.inputs.first().toLocalFile()).absolutePath();
    }

    void built(const ArchiveBuilder::Result& result) override {
        // Checked before the result, so a cancelled build shows no warning. The cancel may also
        // arrive just after the build succeeded, hence the removal of the file.
        if (cancelled()) {
            QFile::remove(m_temporary);
            return finish();
        }
        if (result) {
            fail();
            alert(*result);
            return finish();
        }
        done();
        // Overrides the taskbar policy while the panel is open; the user's setting is applied
        // again as soon as it closes.
        TaskbarPolicy::apply(true);
        const std::optional<QString> chosen = UserPrompts::shared().askSavePath(
            {m_safeName + QLatin1Char('.') + ArchiveExport::archiveExtension(m_job.format),
             QStringLiteral("Save \"%1\" archive").arg(m_archiveName), savePatterns(m_job.format),
             ArchiveExport::archiveExtension(m_job.format), inputsFolder()});
        AppSettings::shared().applyTaskbarPolicy();
        reset();
        // Closing the panel without a choice is not an error: the archive is dropped without a
        // warning.
        if (!chosen || chosen->isEmpty()) {
            QFile::remove(m_temporary);
            return finish();
        }
        const QString destination = QDir::cleanPath(*chosen);
        // Saving over an input would destroy a file the user just archived, so the choice is
        // refused and the built archive is discarded.
        if (const std::optional<QString> replaced = replacedInput(m_job.inputs, destination)) {
            QFile::remove(m_temporary);
            alert(couldNotSave(
                QStringLiteral("\u201C%1\u201D is one of the files in the archive.").arg(*replaced)));
            return finish();
        }
        // The user's file there is replaced only by the complete archive, in one step.
        offMain([source = m_temporary, destination] { return FileOps::replaceWithMove(source, destination); },
                [this, destination](const FileOps::Result& r) { saved(r, destination); });
    }

    void saved(const FileOps::Result& r, const QString& destination) {
        if (!r.ok()) {
            // A failed move can leave the temporary archive behind, and nothing else would remove
            // it.
            QFile::remove(m_temporary);
            alert(couldNotSave(r.message));
            return finish();
        }
        UserPrompts::shared().reveal(destination);
        // Passing the destination keeps an input folder that contains the new archive out of the
        // Trash, as the archive would go with it.
        if (m_job.removeOriginals)
            trash(m_job.inputs, {destination});
        if (m_onComplete)
            m_onComplete(m_job.inputs);
        finish();
    }

    QString m_safeName;
    QString m_archiveName;
    ArchiveExport::ArchivedHandler m_onComplete;
};

// Saves into a folder fixed in advance, with no panel. An existing archive there is never
// replaced; the new one takes the next free name.
class ToFolderFlow final : public OneArchiveFlow {
public:
    ToFolderFlow(ArchiveJob job, QUrl temporaryArchive, QUrl folder, QString baseName,
                 ArchiveExport::Completion completion, std::function<void()> onArchived)
        : OneArchiveFlow(std::move(job), temporaryArchive)
        , m_folder(localPath(folder))
        , m_baseName(std::move(baseName))
        , m_completion(std::move(completion))
        , m_onArchived(std::move(onArchived)) {}

private:
    // Each outcome ends in complete(): cancelled gives false without a message, a failed build
    // gives false with its message.
    void built(const ArchiveBuilder::Result& result) override {
        if (cancelled()) {
            QFile::remove(m_temporary);
            reset();
            return complete(false, std::nullopt);
        }
        if (result) {
            fail();
            alert(*result);
            return complete(false, result);
        }
        done();
        const QString name = ArchiveExport::safeName(m_baseName) + QLatin1Char('.') +
                             ArchiveExport::archiveExtension(m_job.format);
        // Creating the folder, moving and trashing can be slow across disks, so they run as one
        // job on the worker. It works on copies, and its result is the message for the user, or no
        // value on success.
        offMain(
            [source = m_temporary, folder = m_folder, name, inputs = m_job.inputs,
             removeOriginals = m_job.removeOriginals]() -> std::optional<QString> {
                FileOps::Result r = FileOps::createFolder(folder);
                // The move is tried only if the folder is there; either failure ends up in the
                // same branch below.
                if (r.ok())
                    r = placeNoReplace(source, folder, name).result;
                if (!r.ok()) {
                    QFile::remove(source);
                    return couldNotSave(r.message);
                }
                // Reached only with the archive in place. An input that is the destination folder,
                // or holds it, stays where it is.
                if (removeOriginals)
                    trash(inputs, {folder});
                return std::nullopt;
            },
            [this](const std::optional<QString>& message) {
                // The state already shows done since the build ended, so a failed move has to turn
                // it to failed here.
                if (message) {
                    fail();
                    alert(*message);
                    return complete(false, message);
                }
                reset();
                if (m_onArchived)
                    m_onArchived();
                complete(true, std::nullopt);
            });
    }

    // The completion runs before finish(), so whoever waits on the future finds the callback
    // already done.
    void complete(bool success, const std::optional<QString>& message) {
        if (m_completion)
            m_completion(success, message);
        finish();
    }

    QString m_folder;
    QString m_baseName;
    ArchiveExport::Completion m_completion;
    std::function<void()> m_onArchived;
};

// One archive per input. The save-panel kind reveals the folder and reports through `onComplete`; the
// favourite kind creates the folder and reports through `completion` and `onArchived`.
class PerFileFlow final : public Flow {
public:
    // How the flow reports its end. `favourite` picks the kind and with it which of the handlers
    // are used; the others are left empty.
    struct Ends {
        bool favourite = false;
        ArchiveExport::ArchivedHandler onComplete;
        ArchiveExport::Completion completion;
        std::function<void()> onArchived;
    };

    PerFileFlow(ArchiveJob job, QString safeName, QUrl folder, Ends ends)
        : Flow(std::move(job))
        , m_safeName(std::move(safeName))
        , m_folder(localPath(folder))
        , m_ends(std::move(ends)) {}

private:
    void begin() override {
        // All temporary archives of this flow go into one folder, which end() removes as a whole.
        // An empty path means it could not be created.
        m_scratch = WorkFolder::createJobFolder(QStringLiteral("archive-XXXXXX"));
        next();
    }

    // One step of a loop spread over continuations: builds the input at m_index, places it,
    // advances and calls itself again. Builds therefore run one at a time, and each path must
    // advance m_index before the next call or the same input would repeat forever. An empty list
    // goes straight to end().
    void next() {
        const int n = int(m_job.inputs.size());
        if (m_index >= n || cancelled())
            return end();
        const QUrl input = m_job.inputs.at(m_index);
        // Without a scratch folder nothing can be built, so every input gets its own failure line
        // and end() still reports as usual.
        if (m_scratch.isEmpty()) {
            m_failures << failureLine(input, FileOps::describe(EACCES));
            ++m_index;
            return next();
        }
        const QString temporary = m_scratch + QLatin1Char('/') +
                                  ArchiveExport::perFileTemporaryName(input, m_safeName, m_job.format);
        build({input}, temporary, m_index, n, [this, input, temporary](ArchiveBuilder::Result result) {
            // One failed input doesn't stop the rest. After a cancel the message is collected too,
            // but next() then goes to end(), which returns before showing it.
            if (result) {
                m_failures << *result;
                ++m_index;
                return next();
            }
            // Inputs a.txt and a.md both ask for a.zip; the second one is placed as "a 2.zip".
            const QString name = ArchiveExport::perFileOutputName(input, m_job.format);
            offMain(
                [temporary, folder = m_folder, name, create = m_ends.favourite] {
                    // Only the favourite kind may create its folder. For the other kind a folder
                    // that has gone missing shows up as a failed move.
                    FileOps::Result r = create ? FileOps::createFolder(folder) : FileOps::Result::success();
                    if (r.ok())
                        r = placeNoReplace(temporary, folder, name).result;
                    if (!r.ok())
                        QFile::remove(temporary);
                    return r;
                },
                [this, input](const FileOps::Result& r) {
                    // m_archived collects just the inputs whose archive reached the folder; end()
                    // trashes and reports from this list.
                    if (r.ok())
                        m_archived << input;
                    else
                        m_failures << failureLine(input, r.message);
                    ++m_index;
                    next();
                });
        });
    }

    static QString failureLine(const QUrl& input, const QString& description) {
        return QFileInfo(localPath(input)).fileName() + QStringLiteral(": ") + description;
    }

    void end() {
        // Comes before the cancel check, so the scratch folder is removed however the flow ends.
        if (!m_scratch.isEmpty())
            QDir(m_scratch).removeRecursively();
        // Archives placed before the cancel stay in the folder, but no originals are trashed. The
        // save-panel kind gets no callback in this case.
        if (cancelled()) {
            reset();
            if (m_ends.favourite && m_ends.completion)
                m_ends.completion(false, std::nullopt);
            return finish();
        }
        // The state shows done even if some inputs failed; the failures are told through the
        // warning below.
        done();
        if (ShelfProgressState* state = m_job.progressState)
            state->resetAfter(ArchiveExport::perFileResetDelayMs);
        if (!m_ends.favourite)
            UserPrompts::shared().reveal(m_folder);
        // Only the originals whose archive is in place go to the Trash.
        if (m_job.removeOriginals)
            trash(m_archived, {m_folder});
        std::optional<QString> message;
        if (!m_failures.isEmpty()) {
            message =
                QStringLiteral("Some files could not be archived:\n") + m_failures.join(QLatin1Char('\n'));
            alert(*message);
        }
        // The save-panel kind gets the list of archived inputs, which may be shorter than the
        // job's or empty. The favourite kind reports success only if not a single input failed.
        if (!m_ends.favourite) {
            if (m_ends.onComplete)
                m_ends.onComplete(m_archived);
        } else if (message) {
            if (m_ends.completion)
                m_ends.completion(false, message);
        } else {
            if (m_ends.onArchived)
                m_ends.onArchived();
            if (m_ends.completion)
                m_ends.completion(true, std::nullopt);
        }
        finish();
    }

    QString m_safeName;
    QString m_folder;
    Ends m_ends;
    QString m_scratch;
    int m_index = 0;
    QStringList m_failures;
    QList<QUrl> m_archived;
};

} // namespace

// Gives the extension without a leading dot. The return after the switch serves values outside the
// enumerators.
QString ArchiveExport::archiveExtension(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        return QStringLiteral("zip");
    case ArchiveFormat::sevenZip:
        return QStringLiteral("7z");
    case ArchiveFormat::tarGz:
        return QStringLiteral("tar.gz");
    }
    return QStringLiteral("zip");
}

// Turns each character that is a path separator or is reserved in Windows file names into a dash:
// "a/b:c" becomes "a-b-c". The length stays the same, and an empty name stays empty.
QString ArchiveExport::safeName(const QString& name) {
    static const QString unsafe = QStringLiteral("/:*?\"<>|\\");
    QString result = name;
    for (QChar& c : result) {
        if (unsafe.contains(c))
            c = QLatin1Char('-');
    }
    return result;
}

QString ArchiveExport::fileBase(const QUrl& url) {
    const QString name = QFileInfo(localPath(url)).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 doesn't start an extension: ".profile" stays whole, while "photo.jpg"
    // gives "photo".
    return dot > 0 ? name.left(dot) : name;
}

// Finds a name that is free at this moment but doesn't reserve it, so the move that follows must
// itself refuse to replace a file, as placeNoReplace() does.
QUrl ArchiveExport::uniqueArchiveURL(const QUrl& wanted) {
    const QString path = localPath(wanted);
    const QFileInfo info(path);
    // A dangling link doesn't "exist" but still occupies the name, so it is tested separately.
    if (!info.exists() && !info.isSymLink())
        return wanted;
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Counting starts at 2 because the plain name is the first: trip.zip, "trip 2.zip", "trip
    // 3.zip".
    for (qint64 counter = 2;; ++counter) {
        const QString candidate = info.absolutePath() + QLatin1Char('/') + base + QLatin1Char(' ') +
                                  QString::number(counter) + extension;
        const QFileInfo candidateInfo(candidate);
        if (!candidateInfo.exists() && !candidateInfo.isSymLink())
            return QUrl::fromLocalFile(candidate);
    }
}

QString ArchiveExport::perFileOutputName(const QUrl& input, ArchiveFormat format) {
    return safeName(fileBase(input)) + QLatin1Char('.') + archiveExtension(format);
}

// For photo.jpg in an archive named Trip as zip this gives photo_Trip.zip. `safeArchiveName` is
// inserted as it is, so it must already be free of slashes.
QString ArchiveExport::perFileTemporaryName(const QUrl& input, const QString& safeArchiveName,
                                            ArchiveFormat format) {
    return safeName(fileBase(input)) + QLatin1Char('_') + safeArchiveName + QLatin1Char('.') +
           archiveExtension(format);
}

// The fresh UUID keeps two exports of the same name from writing to one temporary file.
QUrl ArchiveExport::temporaryArchiveURL(const QString& safeArchiveName, ArchiveFormat format) {
    return QUrl::fromLocalFile(WorkFolder::path() + QLatin1Char('/') + safeArchiveName + QLatin1Char('-') +
                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                               QLatin1Char('.') + archiveExtension(format));
}

QFuture<void> ArchiveExport::exportArchiveWithSavePanel(ArchiveJob job, const QUrl& temporaryArchive,
                                                        const QString& safeArchiveName,
                                                        const QString& archiveName,
                                                        ArchivedHandler onComplete) {
    return Flow::launch<SavePanelFlow>(std::move(job), temporaryArchive, safeArchiveName, archiveName,
                                       std::move(onComplete));
}

QFuture<void> ArchiveExport::exportArchivePerFile(ArchiveJob job, const QString& safeArchiveName,
                                                  const QUrl& destinationFolder, ArchivedHandler onComplete) {
    // `false` selects the save-panel kind, which uses only onComplete.
    return Flow::launch<PerFileFlow>(std::move(job), safeArchiveName, destinationFolder,
                                     PerFileFlow::Ends{false, std::move(onComplete), {}, {}});
}

QFuture<void> ArchiveExport::archiveFilesToFolder(ArchiveJob job, const QUrl& temporaryArchive,
                                                  const QUrl& destinationFolder, const QString& baseName,
                                                  Completion completion, std::function<void()> onArchived) {
    return Flow::launch<ToFolderFlow>(std::move(job), temporaryArchive, destinationFolder, baseName,
                                      std::move(completion), std::move(onArchived));
}

QFuture<void> ArchiveExport::archiveEachFileToFolder(ArchiveJob job, const QString& safeArchiveName,
                                                     const QUrl& destinationFolder, Completion completion,
                                                     std::function<void()> onArchived) {
    return Flow::launch<PerFileFlow>(
        std::move(job), safeArchiveName, destinationFolder,
        PerFileFlow::Ends{true, {}, std::move(completion), std::move(onArchived)});
}
