#include "tools/archive/ArchiveBuilder.h"

#include "platform/FileOps.h"
#include "platform/WorkFolder.h"
#include "tools/archive/ArchiveProgressParser.h"
#include "tools/archive/ArchiveStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// One run of the tool. A job is one or more of them, all writing the same temporary archive.
struct ToolStep {
    QStringList arguments;
    QString workingDirectory;
    QByteArray input;
    // The items a 7zz step adds, its share of the progress; 0 for a step that adds none.
    qint64 itemCount = 0;
};

struct Preparation {
    qint64 itemCount = 0;
    std::shared_ptr<ArchiveStaging> staging;
    QList<ToolStep> steps;
    std::optional<QString> error;
};

QString levelFlag(CompressionLevel level) {
    switch (level) {
    case CompressionLevel::fast:
        return QStringLiteral("-1");
    case CompressionLevel::normal:
        return QStringLiteral("-6");
    case CompressionLevel::max:
        return QStringLiteral("-9");
    }
    return QStringLiteral("-6");
}

// The path with its folder's links resolved and its last part kept as it is, link or not: 7zz refuses a
// name that passes through a link when it stores links as links.
QString realFolderPath(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return path;
    return (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + info.fileName();
}

// zip stores each staged input under its archive name (see ArchiveStaging): first the chosen links and
// the chosen folders' contents, storing every link as a link; then the chosen files and the folders' own
// entries, following the staged links to them, appended in place (-g) rather than copying the archive.
QList<ToolStep> zipSteps(const ArchiveStaging& staging, CompressionLevel level, const QString& output) {
    QList<ToolStep> steps;
    if (!staging.contents().isEmpty() || !staging.contentsList().isEmpty() || staging.entries().isEmpty()) {
        steps.append(
            {ArchiveBuilder::toolArguments(ArchiveFormat::zip, level, false, {}, output, staging.contents()),
             staging.contentsFolder(), staging.contentsList(), 0});
    }
    if (!staging.entries().isEmpty()) {
        QStringList arguments{levelFlag(level), QStringLiteral("-nw"), QStringLiteral("-v")};
        if (!steps.isEmpty())
            arguments << QStringLiteral("-g");
        arguments << output << QStringLiteral("--");
        steps.append({arguments + staging.entries(), staging.entriesFolder(), {}, 0});
    }
    return steps;
}

// 7zz stores each input under its own name and refuses two of the same name, so an input whose archive
// name differs is added alone and renamed. Those come first, the last one first: a clash name may be an
// input's own name, but only that of an input after the one that took it, so none is in the archive
// when its input is added. The rest follows in one step.
QList<ToolStep> sevenZipSteps(const QStringList& paths, const ArchiveStaging& staging, CompressionLevel level,
                              bool usePassword, const QString& password, const QString& output) {
    const bool withPassword = usePassword && !password.isEmpty();
    const QStringList names = staging.names();
    QList<ToolStep> steps;
    QStringList together;
    qint64 togetherCount = 0;
    const auto add = [&](const QStringList& inputs, qint64 count) {
        steps.append({ArchiveBuilder::toolArguments(ArchiveFormat::sevenZip, level, usePassword, password,
                                                    output, inputs),
                      staging.folder(),
                      {},
                      qMax<qint64>(count, 1)});
    };
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        const QString real = realFolderPath(paths.at(i));
        const QString own = QFileInfo(real).fileName();
        if (names.at(i) == own) {
            together.prepend(real);
            togetherCount += ArchiveBuilder::archiveFileCount({real});
            continue;
        }
        add({real}, ArchiveBuilder::archiveFileCount({real}));
        QStringList rename{QStringLiteral("rn")};
        if (withPassword)
            rename << QStringLiteral("-p") << QStringLiteral("-mhe=on");
        rename << QStringLiteral("-spd") << QStringLiteral("--") << output << own << names.at(i);
        steps.append({rename, staging.folder(), {}, 0});
    }
    if (!together.isEmpty() || steps.isEmpty())
        add(together, togetherCount);
    if (withPassword) {
        // Once for a new archive; an existing one with encrypted names asks for it again to open it.
        const QByteArray line = password.toUtf8() + '\n';
        for (qsizetype i = 0; i < steps.size(); ++i)
            steps[i].input = i == 0 ? line : line + line;
    }
    return steps;
}

// The tool's own output, in the build's private folder: the tools add to an existing archive instead of
// replacing it, and zip puts its temporary file beside it, so what a stopped tool leaves goes with the
// folder. It ends in the format's extension, since zip and 7zz add their own to a name without one.
QString temporaryOutputPath(const QString& buildFolder, ArchiveFormat format) {
    const QLatin1StringView extension = format == ArchiveFormat::zip        ? QLatin1StringView(".zip")
                                        : format == ArchiveFormat::sevenZip ? QLatin1StringView(".7z")
                                                                            : QLatin1StringView(".tar.gz");
    return buildFolder + QStringLiteral("/archive") + extension;
}

Preparation prepare(const QStringList& paths, ArchiveFormat format, CompressionLevel level, bool usePassword,
                    const QString& password, const QString& buildFolder, const QString& output) {
    Preparation preparation;
    // 7zz reports its own progress; the others are counted against the items.
    if (format != ArchiveFormat::sevenZip)
        preparation.itemCount = ArchiveBuilder::archiveFileCount(paths);
    preparation.staging = std::make_shared<ArchiveStaging>();
    const bool zip = format == ArchiveFormat::zip;
    const ArchiveStaging::Layout layout = zip                              ? ArchiveStaging::Layout::zip
                                          : format == ArchiveFormat::tarGz ? ArchiveStaging::Layout::tar
                                                                           : ArchiveStaging::Layout::empty;
    preparation.error =
        buildFolder.isEmpty()
            ? std::optional<QString>(QStringLiteral("Could not prepare the files for the archive."))
            : preparation.staging->stage(paths, buildFolder, layout);
    if (preparation.error)
        return preparation;
    if (format == ArchiveFormat::tarGz) {
        preparation.steps.append({ArchiveBuilder::toolArguments(format, level, usePassword, password, output,
                                                                preparation.staging->tarArguments()),
                                  {},
                                  {},
                                  0});
        return preparation;
    }
    preparation.steps =
        zip ? zipSteps(*preparation.staging, level, output)
            : sevenZipSteps(paths, *preparation.staging, level, usePassword, password, output);
    return preparation;
}

class Job final {
public:
    Job(ArchiveFormat format, CompressionLevel level, bool usePassword, QString password,
        std::shared_ptr<ArchiveCancellationToken> token, ArchiveBuilder::ProgressHandler onProgress)
        : m_format(format)
        , m_level(level)
        , m_usePassword(usePassword)
        , m_password(std::move(password))
        , m_token(std::move(token))
        , m_onProgress(std::move(onProgress)) {
        m_promise.start();
    }

    QFuture<ArchiveBuilder::Result> future() { return m_promise.future(); }

    static void run(std::shared_ptr<Job> job, QStringList paths, QString output);

private:
    void report(double fraction) {
        if (m_onProgress)
            m_onProgress(fraction);
    }
    void launch(Preparation preparation);
    void startStep();
    void stepEnded();
    void reportStepProgress(double fraction);
    void noteWriteError(const QByteArray& bytes);
    void finish();
    void complete(ArchiveBuilder::Result result) {
        m_promise.addResult(std::move(result));
        m_promise.finish();
    }

    ArchiveFormat m_format;
    CompressionLevel m_level;
    bool m_usePassword;
    QString m_password;
    std::shared_ptr<ArchiveCancellationToken> m_token;
    ArchiveBuilder::ProgressHandler m_onProgress;
    QPromise<ArchiveBuilder::Result> m_promise;

    std::shared_ptr<Job> m_self; // keeps the job alive while its tool runs
    QString m_toolPath;
    QString m_output;
    QString m_buildFolder;
    QString m_temporaryOutput;
    ToolProcess* m_process = nullptr;
    std::shared_ptr<ArchiveStaging> m_staging;
    QList<ToolStep> m_steps;
    qsizetype m_step = 0;
    qint64 m_countBefore = 0; // 7zz: the items of the steps before this one
    qint64 m_countAll = 0;
    std::optional<ArchiveProgressParser> m_parser;
    std::optional<QString> m_preparationError;
    QByteArray m_errorTail; // the end of what the tool said about errors
    int m_writeError = 0;   // why the tool could not write, when it said so
};

void Job::run(std::shared_ptr<Job> job, QStringList paths, QString output) {
    const bool withPassword = job->m_usePassword && !job->m_password.isEmpty();
    std::optional<QString> toolPath = archiveToolPath(job->m_format);
    if (!toolPath) {
        job->complete(ArchiveBuilder::missingSevenZipMessage());
        return;
    }
    if (job->m_format == ArchiveFormat::sevenZip && withPassword &&
        (job->m_password.contains(QLatin1Char('\n')) || job->m_password.contains(QLatin1Char('\r')))) {
        job->complete(ArchiveBuilder::passwordLineBreakMessage());
        return;
    }

    // Registered before anything else, so a cancel from now on reaches this build's tool (or keeps
    // it from starting).
    job->m_toolPath = *toolPath;
    job->m_process = new ToolProcess(*toolPath, QCoreApplication::instance());
    job->m_token->setProcess(job->m_process->group());
    job->m_self = job;
    job->m_output = output;
    job->m_buildFolder = WorkFolder::createJobFolder(QStringLiteral("build-XXXXXX"));
    job->m_temporaryOutput = temporaryOutputPath(job->m_buildFolder, job->m_format);

    QtConcurrent::run(prepare, paths, job->m_format, job->m_level, job->m_usePassword, job->m_password,
                      job->m_buildFolder, job->m_temporaryOutput)
        .then(job->m_process, [job](Preparation preparation) { job->launch(std::move(preparation)); });
}

void Job::launch(Preparation preparation) {
    m_staging = preparation.staging;
    if (preparation.error) {
        // The tool never runs; ended() still comes, from the refused start below.
        m_preparationError = preparation.error;
        QObject::connect(m_process, &ToolProcess::ended, m_process, [this] { finish(); });
        m_process->group()->kill();
        m_process->start();
        return;
    }
    m_steps = std::move(preparation.steps);
    for (const ToolStep& step : std::as_const(m_steps))
        m_countAll += step.itemCount;
    // zip and tar print a line per item added: one count for all their steps.
    if (m_format != ArchiveFormat::sevenZip && preparation.itemCount > 0)
        m_parser.emplace(m_format, preparation.itemCount);
    if (m_format == ArchiveFormat::sevenZip)
        report(0.1);
    startStep();
}

void Job::startStep() {
    ToolProcess& process = *m_process;
    const ToolStep& step = m_steps.at(m_step);
    QObject::connect(&process, &ToolProcess::ended, &process, [this] { stepEnded(); });
    process.setArguments(step.arguments);
    if (!step.workingDirectory.isEmpty())
        process.setWorkingDirectory(step.workingDirectory);
    if (!step.input.isEmpty())
        process.setStandardInput(step.input);
    // GNU tar writes its listing to standard output, like zip; 7zz is told to (-bsp1).
    process.setStandardOutput(ToolProcess::Channel::read);
    // Read only to learn why the tool could not write (a full disk); no text of the tool reaches the user.
    process.setStandardError(ToolProcess::Channel::read);
    QObject::connect(&process, &ToolProcess::standardErrorRead, &process,
                     [this](const QByteArray& bytes) { noteWriteError(bytes); });
    if (m_format == ArchiveFormat::sevenZip && step.itemCount > 0)
        m_parser.emplace(m_format, 0);
    else if (m_format == ArchiveFormat::sevenZip)
        m_parser.reset();
    QObject::connect(&process, &ToolProcess::standardOutputRead, &process, [this](const QByteArray& bytes) {
        if (m_format == ArchiveFormat::zip)
            noteWriteError(bytes); // zip says it here
        if (!m_parser)
            return;
        for (const double fraction : m_parser->feed(bytes))
            reportStepProgress(fraction);
    });
    process.start();
}

void Job::noteWriteError(const QByteArray& bytes) {
    // The tools speak the C locale (ToolProcess::cleanEnvironment).
    static const std::pair<int, QByteArrayView> reasons[] = {
        {ENOSPC, "No space left on device"}, {EDQUOT, "Disk quota exceeded"}, {EFBIG, "File too large"}};
    m_errorTail = (m_errorTail + bytes).right(256);
    for (const auto& [code, text] : reasons) {
        if (m_writeError == 0 && m_errorTail.contains(text))
            m_writeError = code;
    }
}

void Job::reportStepProgress(double fraction) {
    if (m_format != ArchiveFormat::sevenZip || m_countAll <= 0)
        return report(fraction);
    // 7zz's own fraction runs from 0.1 for its step; the job's from 0.1 for all steps.
    const qint64 count = m_steps.at(m_step).itemCount;
    report(std::min(
        0.1 + (0.9 * double(m_countBefore) + double(count) * (fraction - 0.1)) / double(m_countAll), 0.98));
}

void Job::stepEnded() {
    const bool succeeded = m_process->outcome() == ToolProcess::Outcome::exited && m_process->exitCode() == 0;
    if (!succeeded || m_token->cancelled() || m_step + 1 >= m_steps.size())
        return finish();
    m_countBefore += m_steps.at(m_step).itemCount;
    ++m_step;
    m_process->disconnect();
    m_process->deleteLater();
    // A cancel between two steps keeps the next one from starting.
    m_process = new ToolProcess(m_toolPath, QCoreApplication::instance());
    m_token->setProcess(m_process->group());
    startStep();
}

void Job::finish() {
    const std::shared_ptr<Job> keep = std::move(m_self);
    m_parser.reset();
    const ToolProcess::Outcome outcome = m_process->outcome();
    const int exitCode = m_process->exitCode();
    m_process->disconnect();
    m_process->deleteLater();
    m_process = nullptr;
    if (m_staging)
        m_staging->remove();

    report(1.0);

    std::optional<QString> result;
    if (m_token->cancelled())
        result = ArchiveBuilder::cancelledMessage();
    else if (m_preparationError)
        result = m_preparationError;
    else if (outcome == ToolProcess::Outcome::failedToStart)
        result = ArchiveBuilder::launchFailedMessage();
    else if (outcome == ToolProcess::Outcome::stoppedBeforeStart)
        result = ArchiveBuilder::cancelledMessage();
    else if (outcome == ToolProcess::Outcome::exited && exitCode != 0 && m_writeError != 0)
        result = QStringLiteral("Could not save archive:\n") + FileOps::describe(m_writeError);
    else if (outcome != ToolProcess::Outcome::exited || exitCode != 0)
        result = ArchiveBuilder::exitStatusMessage(exitCode);

    if (!result) {
        const FileOps::Result placed = FileOps::replaceWithMove(m_temporaryOutput, m_output);
        if (!placed.ok())
            result = QStringLiteral("Could not save archive:\n") + placed.message;
    }
    if (!m_buildFolder.isEmpty())
        QDir(m_buildFolder).removeRecursively();
    complete(std::move(result));
}

} // namespace

QFuture<ArchiveBuilder::Result> ArchiveBuilder::buildArchive(const QList<QUrl>& urls, const QUrl& output,
                                                             ArchiveFormat format, CompressionLevel level,
                                                             bool usePassword, const QString& password,
                                                             std::shared_ptr<ArchiveCancellationToken> token,
                                                             ProgressHandler onProgress) {
    auto job =
        std::make_shared<Job>(format, level, usePassword, password, std::move(token), std::move(onProgress));
    QFuture<Result> future = job->future();
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : url.toString());
    const QString outputPath = QDir::cleanPath(output.toLocalFile());

    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        Job::run(job, paths, outputPath);
    else
        QMetaObject::invokeMethod(app, [job, paths, outputPath] { Job::run(job, paths, outputPath); });
    return future;
}

qint64 ArchiveBuilder::archiveFileCount(const QStringList& paths) {
    qint64 count = 0;
    for (const QString& path : paths) {
        // A link is one item, whatever it points to: it is archived as a link.
        const QFileInfo info(path);
        if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
            continue;
        ++count;
        if (!info.isDir() || info.isSymLink())
            continue;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
    }
    return count;
}

QStringList ArchiveBuilder::toolArguments(ArchiveFormat format, CompressionLevel level, bool usePassword,
                                          const QString& password, const QString& output,
                                          const QStringList& inputs) {
    switch (format) {
    // "--" everywhere: a name starting with "-" is no option (zip takes it after the archive's name).
    case ArchiveFormat::zip:
        // -y: a link is stored as a link; -nw: names are names, never wildcards; -@: more names, one a line,
        // come on standard input.
        return QStringList{levelFlag(level),     QStringLiteral("-nw"), QStringLiteral("-r"),
                           QStringLiteral("-y"), QStringLiteral("-v"),  output,
                           QStringLiteral("-@"), QStringLiteral("--")} +
               inputs;
    case ArchiveFormat::tarGz:
        // The names come in lists (ArchiveStaging::tarArguments), read verbatim: never an option.
        return QStringList{QStringLiteral("-czvf"), output, QStringLiteral("--null"),
                           QStringLiteral("--verbatim-files-from")} +
               inputs;
    case ArchiveFormat::sevenZip: {
        QStringList arguments{QStringLiteral("a"), QStringLiteral("-bsp1")};
        // The password itself goes to standard input: a command line is readable by every local user.
        if (usePassword && !password.isEmpty())
            arguments << QStringLiteral("-p") << QStringLiteral("-mhe=on");
        // -snl: a link is stored as a link; -spd: names are names, never wildcards.
        arguments << QStringLiteral("-snl") << QStringLiteral("-spd") << QStringLiteral("--") << output;
        return arguments + inputs;
    }
    }
    return {};
}

QString ArchiveBuilder::cancelledMessage() {
    return QStringLiteral("cancelled");
}

QString ArchiveBuilder::exitStatusMessage(int status) {
    return QStringLiteral("Archive tool failed (exit %1).").arg(status);
}

QString ArchiveBuilder::missingSevenZipMessage(bool offerOtherFormats) {
    // Brimvale ships no 7-Zip of its own: it uses the system's.
    QString message = QStringLiteral("7-Zip support isn't available in this build.\n\n"
                                     "Brimvale uses the system's 7zz tool: install the 7zip package.");
    if (offerOtherFormats)
        message += QStringLiteral("\n\nChoose ZIP or TAR+GZ instead.");
    return message;
}

QString ArchiveBuilder::launchFailedMessage() {
    return QStringLiteral("Archive tool could not be started.");
}

QString ArchiveBuilder::passwordLineBreakMessage() {
    return QStringLiteral("The password can't contain a line break.");
}
