#include "tools/archive/ArchiveBuilder.h"

#include "platform/AppPaths.h"
#include "tools/archive/ArchiveProgressParser.h"
#include "tools/archive/ArchiveStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPromise>
#include <QRandomGenerator>
#include <QThread>
#include <QtConcurrentRun>

#include <cerrno>
#include <cstdio>

namespace {

struct Preparation {
    qint64 itemCount = 0;
    std::shared_ptr<ArchiveStaging> staging;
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

bool usesStaging(ArchiveFormat format) {
    // 7zz refuses two inputs of the same name, so it reads from the staging folder like zip.
    return format == ArchiveFormat::zip || format == ArchiveFormat::sevenZip;
}

// A short name beside `output` that nothing has: the tools add to an existing archive instead of
// replacing it, and the output's own name may already be near the file system's limit. It ends in the
// format's extension, since zip and 7zz add their own to a name without one.
QString temporaryOutputPath(const QString& output, ArchiveFormat format) {
    const QString folder = QFileInfo(output).absolutePath();
    const QLatin1StringView extension = format == ArchiveFormat::zip        ? QLatin1StringView(".zip")
                                        : format == ArchiveFormat::sevenZip ? QLatin1StringView(".7z")
                                                                            : QLatin1StringView(".tar.gz");
    for (;;) {
        const QString candidate = folder + QStringLiteral("/.brimvale-") +
                                  QString::number(QRandomGenerator::system()->generate(), 16) + extension;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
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
    QStringList m_paths;
    QString m_output;
    QString m_temporaryOutput;
    ToolProcess* m_process = nullptr;
    std::shared_ptr<ArchiveStaging> m_staging;
    std::optional<ArchiveProgressParser> m_parser;
    std::optional<QString> m_preparationError;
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
    job->m_process = new ToolProcess(*toolPath, QCoreApplication::instance());
    job->m_token->setProcess(job->m_process->group());
    job->m_self = job;
    job->m_paths = paths;
    job->m_output = output;
    job->m_temporaryOutput = temporaryOutputPath(output, job->m_format);

    const ArchiveFormat format = job->m_format;
    QtConcurrent::run([paths, format] {
        Preparation preparation;
        preparation.itemCount = ArchiveBuilder::archiveFileCount(paths);
        if (usesStaging(format)) {
            preparation.staging = std::make_shared<ArchiveStaging>();
            preparation.error = preparation.staging->stage(paths, AppPaths::privateTemp());
        }
        return preparation;
    }).then(job->m_process, [job](Preparation preparation) { job->launch(std::move(preparation)); });
}

void Job::launch(Preparation preparation) {
    m_staging = preparation.staging;
    ToolProcess& process = *m_process;
    QObject::connect(&process, &ToolProcess::ended, &process, [this] { finish(); });
    if (preparation.error) {
        // The tool never runs; ended() still comes, from the refused start below.
        m_preparationError = preparation.error;
        process.group()->kill();
        process.start();
        return;
    }

    const bool withPassword = m_usePassword && !m_password.isEmpty();
    process.setArguments(ArchiveBuilder::toolArguments(m_format, m_level, m_usePassword, m_password,
                                                       m_temporaryOutput,
                                                       m_staging ? m_staging->names() : m_paths));
    if (m_staging)
        process.setWorkingDirectory(m_staging->folder());
    if (withPassword && m_format == ArchiveFormat::sevenZip)
        process.setStandardInput(m_password.toUtf8() + '\n');
    // GNU tar writes its listing to standard output, like zip; 7zz is told to (-bsp1).
    process.setStandardOutput(ToolProcess::Channel::read);
    process.setStandardError(ToolProcess::Channel::discard);

    if (m_format == ArchiveFormat::sevenZip || preparation.itemCount > 0) {
        m_parser.emplace(m_format, preparation.itemCount);
        QObject::connect(&process, &ToolProcess::standardOutputRead, &process,
                         [this](const QByteArray& bytes) {
                             if (!m_parser)
                                 return;
                             for (const double fraction : m_parser->feed(bytes))
                                 report(fraction);
                         });
    }
    if (m_format == ArchiveFormat::sevenZip)
        report(0.1);
    process.start();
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
    else if (outcome != ToolProcess::Outcome::exited || exitCode != 0)
        result = ArchiveBuilder::exitStatusMessage(exitCode);

    if (!result && std::rename(QFile::encodeName(m_temporaryOutput).constData(),
                               QFile::encodeName(m_output).constData()) != 0)
        result = QStringLiteral("Could not save archive:\n") + qt_error_string(errno);
    if (result)
        QFile::remove(m_temporaryOutput);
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
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists())
            continue;
        ++count;
        if (!info.isDir())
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
        return {levelFlag(level), QStringLiteral("-r"), QStringLiteral("-v"),
                output,           QStringLiteral("--"), QStringLiteral(".")};
    case ArchiveFormat::tarGz:
        return QStringList{QStringLiteral("-czvf"), output, QStringLiteral("--")} + inputs;
    case ArchiveFormat::sevenZip: {
        QStringList arguments{QStringLiteral("a"), QStringLiteral("-bsp1")};
        // The password itself goes to standard input: a command line is readable by every local user.
        if (usePassword && !password.isEmpty())
            arguments << QStringLiteral("-p") << QStringLiteral("-mhe=on");
        // -spd: names are names, never wildcards.
        arguments << QStringLiteral("-spd") << QStringLiteral("--") << output;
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
