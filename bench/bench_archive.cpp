// Archives one tree through ArchiveBuilder and through the same tool started directly, and prints
// the times. usage: bench_archive [megabytes=1024] [zip,tarGz,7z] [work folder]
#include "ScratchFolder.h"
#include "platform/AppPaths.h"
#include "settings/SettingEnums.h"
#include "tools/archive/ArchiveBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Both members start far above any real run, so the first result passed to lesser() always
// replaces them.
struct Cost {
    double wall = 1e9;
    double cpu = 1e9; // this program and the tools it ran, user and system
};

// A running total rather than the cost of one run: callers read it before and after and subtract.
// RUSAGE_CHILDREN counts a child only once it has ended and been waited for, so the second reading
// must come after the tool has exited.
double cpuSeconds() {
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        // Whole seconds and microseconds are summed apart: 1 s user, 0 s system and 700000 +
        // 600000 µs give 1 + 1.3 = 2.3 s.
        seconds += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// The two minima are independent and may come from different rounds: {2.0, 5.0} and {2.2, 4.8}
// give {2.0, 4.8}.
Cost lesser(Cost a, Cost b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

void makeTree(const QString& root, int megabytes) {
    // 1 MB files, 16 to a folder: about a thousand entries per gigabyte. Half random (incompressible),
    // half text, so every tool does real work on both.
    QByteArray random(1024 * 1024, Qt::Uninitialized);
    QByteArray text;
    // The sentence does not divide 1 MB evenly, so the loop overshoots and truncate() cuts the
    // text to exactly the size of a random file.
    while (text.size() < random.size())
        text += "The quick brown fox jumps over the lazy dog while the shelf keeps its files. ";
    text.truncate(random.size());
    for (int i = 0; i < megabytes; ++i) {
        // File numbers start again in each folder: i = 37 becomes folder002/file5.bin.
        const QString folder = root + QStringLiteral("/folder%1").arg(i / 16, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/file%1.bin").arg(i % 16));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        // Even files get fresh random bytes each time, so no compressor can gain from one
        // repeating another; the text files are all the same. The buffer's size is a multiple of
        // 4, so filling it as 32-bit numbers leaves no byte uninitialized.
        if (i % 2 == 0) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(random.data()),
                                                  random.size() / 4);
            file.write(random);
        } else {
            file.write(text);
        }
    }
}

// Bytes of real data (not links) in the staging folders of the private temporary folder.
qint64 stagedBytes() {
    qint64 bytes = 0;
    // Only folders directly in the temporary folder are matched by name; the inner iterator then
    // walks everything below each, hidden entries included.
    QDirIterator it(AppPaths::privateTemp(), {QStringLiteral("BrimvaleStage-*")}, QDir::Dirs);
    while (it.hasNext()) {
        QDirIterator inner(it.next(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (inner.hasNext()) {
            struct stat st {};
            // lstat() looks at a link itself, so a staged link adds nothing, however large its
            // target. An entry that disappears between the listing and this call is skipped.
            if (::lstat(QFile::encodeName(inner.next()).constData(), &st) == 0 && S_ISREG(st.st_mode))
                bytes += st.st_size;
        }
    }
    return bytes;
}

Cost runDirect(ArchiveFormat format, const QString& tree, const QString& output) {
    // An archive left by an earlier round has to go first: zip and 7z would update it instead of
    // making a new one.
    QFile::remove(output);
    const QFileInfo info(tree);
    QStringList arguments;
    switch (format) {
    case ArchiveFormat::zip:
        // zip gets only the folder's name, which resolves because the working directory is set to
        // the tree's parent below. The other two tools get the full path.
        arguments = {QStringLiteral("-6"), QStringLiteral("-r"), QStringLiteral("-v"), output,
                     info.fileName()};
        break;
    case ArchiveFormat::tarGz:
        arguments = {QStringLiteral("-czvf"), output, tree};
        break;
    case ArchiveFormat::sevenZip:
        arguments = {QStringLiteral("a"),
                     QStringLiteral("-bsp1"),
                     QStringLiteral("-spd"),
                     QStringLiteral("--"),
                     output,
                     tree};
        break;
    }
    QProcess process;
    process.setWorkingDirectory(info.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // The path is dereferenced unchecked: main() has to make sure that the tool for this format
    // exists before calling.
    process.start(*archiveToolPath(format), arguments);
    // Waits without a time limit, as a large tree can take minutes. It also reaps the tool, which
    // brings its CPU time into the next cpuSeconds().
    process.waitForFinished(-1);
    const Cost cost{timer.nsecsElapsed() / 1e9, cpuSeconds() - cpuBefore};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("direct %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    return cost;
}

// `maxStaged` and `reports` belong to the caller and are added to, not reset, so they carry on
// over several rounds.
Cost runBuilder(ArchiveFormat format, const QString& tree, const QString& output, qint64* maxStaged,
                int* reports) {
    QFile::remove(output);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    auto future = ArchiveBuilder::buildArchive({QUrl::fromLocalFile(tree)}, QUrl::fromLocalFile(output),
                                               format, CompressionLevel::normal, false, QString(),
                                               std::make_shared<ArchiveCancellationToken>(), [&](double) {
                                                   // Walking the staging folders falls inside the timed
                                                   // span, so it is done for one report in 64 only. The
                                                   // count runs on between rounds: after a first round
                                                   // of 100 reports, the next sample is the 29th report
                                                   // of the second. The maximum is therefore a sampled
                                                   // one, and a short peak between samples does not
                                                   // show.
                                                   if ((*reports)++ % 64 == 0)
                                                       *maxStaged = std::max(*maxStaged, stagedBytes());
                                               });
    QEventLoop loop;
    QFutureWatcher<ArchiveBuilder::Result> watcher;
    QObject::connect(&watcher, &QFutureWatcher<ArchiveBuilder::Result>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // The watcher signals through the event loop, so a future that finishes between this test and
    // exec() still ends the loop.
    if (!future.isFinished())
        loop.exec();
    const Cost cost{timer.nsecsElapsed() / 1e9, cpuSeconds() - cpuBefore};
    // The result holds a value only on failure, and that value is the message.
    if (future.result())
        qFatal("builder failed: %s", qPrintable(*future.result()));
    return cost;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int megabytes = args.size() > 1 ? args.at(1).toInt() : 1024;
    const QStringList formats =
        args.size() > 2 ? args.at(2).split(QLatin1Char(',')) : QStringList{"zip", "tarGz", "7z"};
    const std::unique_ptr<QTemporaryDir> scratch =
        makeScratchFolder(args.size() > 3 ? args.at(3) : QDir::tempPath(), "bench_archive");
    QTemporaryDir& work = *scratch;
    const QString tree = work.filePath(QStringLiteral("tree"));
    makeTree(tree, megabytes);
    std::printf("tree: %d MB in %d files\n", megabytes, megabytes);

    for (const QString& name : formats) {
        // Names have to match the enum's raw values. Checking the tool here as well is what lets
        // runDirect() dereference its path.
        const std::optional<ArchiveFormat> format = enumFromRaw<ArchiveFormat>(name);
        if (!format || !archiveToolPath(*format))
            qFatal("unknown or missing format %s", qPrintable(name));
        const QString output = work.filePath(QStringLiteral("out.") + name);
        // Alternating, best of three each, so a busy machine hurts both sides alike.
        Cost direct;
        // The percentages printed from these are relative to the direct run: 10 s direct and 11 s
        // through the builder print +10.0 %, so a positive figure means the builder was slower.
        Cost builder;
        // Both span the three rounds: the largest staged size of any sample is printed as it is,
        // the report count as a third of the total.
        qint64 maxStaged = 0;
        int reports = 0;
        for (int round = 0; round < 3; ++round) {
            direct = lesser(direct, runDirect(*format, tree, output));
            builder = lesser(builder, runBuilder(*format, tree, output, &maxStaged, &reports));
        }
        // Wall time suffers from whatever else the machine runs; CPU time much less so.
        std::printf("%-6s wall: direct %7.2f s, builder %7.2f s (%+5.1f %%)  cpu: direct %7.2f s, builder "
                    "%7.2f s (%+5.1f %%)  progress reports %d  staged bytes %lld\n",
                    qPrintable(name), direct.wall, builder.wall,
                    100.0 * (builder.wall - direct.wall) / direct.wall, direct.cpu, builder.cpu,
                    100.0 * (builder.cpu - direct.cpu) / direct.cpu, reports / 3,
                    static_cast<long long>(maxStaged));
        // Shows each format's line as soon as it is done, even when the output goes to a pipe or
        // file.
        std::fflush(stdout);
        // Frees the space of this archive before the next format writes its own.
        QFile::remove(output);
    }
    return 0;
}
