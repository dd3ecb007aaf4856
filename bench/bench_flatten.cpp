// Flattening 1 GiB in 5,000 files by copy, against `cp -r` of the same tree on the same disk, taking
// turns. Before each run the written data is synced and the whole source tree is read, so both start with
// the tree in the page cache and nothing of the other's writing still to flush.
// usage: bench_flatten [FOLDER on the disk to measure] [MiB, 1024 unless given]   (default folder: the
// current one; the benchmark works in a new folder inside it and removes only that)
#include "ScratchFolder.h"
#include "tools/flatten/FlattenEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {
constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;

void makeTree(const QString& root, qint64 totalBytes) {
    const qint64 size = totalBytes / (kFolders * kFilesPerFolder);
    QByteArray data(size, Qt::Uninitialized);
    quint64 x = 88172645463325252ull;
    for (int d = 0; d < kFolders; ++d) {
        const QString folder = QStringLiteral("%1/folder%2/inner").arg(root).arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            for (qsizetype i = 0; i + 8 <= data.size(); i += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                memcpy(data.data() + i, &x, 8);
            }
            QFile file(QStringLiteral("%1/file%2_%3.bin").arg(folder).arg(d).arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                qFatal("cannot write the test tree");
        }
    }
}

void syncAndRemove(const QString& path) {
    QProcess::execute("sync", {});
    QDir(path).removeRecursively();
    QProcess::execute("sync", {});
}

// Reads every file of the tree, so that it is in the page cache for whichever copy comes next.
void warm(const QString& tree) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (int d = 0; d < kFolders; ++d) {
        for (int f = 0; f < kFilesPerFolder; ++f) {
            QFile file(QStringLiteral("%1/folder%2/inner/file%2_%3.bin").arg(tree).arg(d).arg(f));
            if (file.open(QIODevice::ReadOnly)) {
                while (file.read(buffer.data(), buffer.size()) > 0) {
                }
            }
        }
    }
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toDouble() : -1;
}

// User and system time of this process (RUSAGE_SELF) or of its ended children (RUSAGE_CHILDREN): what a
// loaded machine changes less than the time on the clock.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double timeCp(const QString& tree, const QString& out, std::vector<double>& cpu) {
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute("cp", {"-r", tree, out}) != 0)
        qFatal("cp failed");
    const double seconds = timer.nsecsElapsed() / 1e9;
    cpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    return seconds;
}

double timeFlatten(const QString& tree, const QString& out, std::vector<double>& cpu) {
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    FlattenResult result;
    FlattenEngine::run(
        {ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(tree), std::nullopt, std::nullopt}},
        QUrl::fromLocalFile(out), FlattenDuplicateMode::keepForReview, FlattenOperation::copy,
        [&](const FlattenResult& r) {
            result = r;
            loop.quit();
        });
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    cpu.push_back(cpuSeconds(RUSAGE_SELF) - cpuBefore);
    if (result.filesCopied != kFolders * kFilesPerFolder || !result.errors.isEmpty())
        qFatal("flatten copied %lld files, %lld errors", result.filesCopied, qint64(result.errors.size()));
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* label, const std::vector<double>& seconds, const std::vector<double>& cpu,
           double gib) {
    const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
    std::printf("%-8s: median %.3f s (%.2f GiB/s), range %.3f-%.3f s; CPU time median %.3f s\n", label,
                median(seconds), gib / median(seconds), *low, *high, median(cpu));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::unique_ptr<QTemporaryDir> scratchFolder =
        makeScratchFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."), "bench_flatten");
    const QString scratch = scratchFolder->path();
    const qint64 mib = argc > 2 ? std::max(50LL, QByteArray(argv[2]).toLongLong()) : 1024;
    const QString tree = scratch + "/tree";
    makeTree(tree, mib << 20);

    std::vector<double> cp;
    std::vector<double> flatten;
    std::vector<double> cpCpu;
    std::vector<double> flattenCpu;
    std::vector<double> loads;
    for (int round = 0; round < 5; ++round) {
        // Alternate who goes first, so that neither always meets the other's write-back.
        for (int which = 0; which < 2; ++which) {
            QProcess::execute("sync", {});
            warm(tree);
            loads.push_back(loadAverage());
            if ((round + which) % 2 == 0) {
                cp.push_back(timeCp(tree, scratch + "/cp", cpCpu));
                syncAndRemove(scratch + "/cp");
            } else {
                flatten.push_back(timeFlatten(tree, scratch + "/flat", flattenCpu));
                syncAndRemove(scratch + "/flat");
            }
        }
    }
    const double gib = double(mib) / 1024;
    const auto [lowLoad, highLoad] = std::minmax_element(loads.begin(), loads.end());
    std::printf("%lld MiB in %d files, %zu rounds each, taking turns; 1-minute load average %.1f-%.1f\n", mib,
                kFolders * kFilesPerFolder, cp.size(), *lowLoad, *highLoad);
    print("cp -r", cp, cpCpu, gib);
    print("flatten", flatten, flattenCpu, gib);
    std::printf("flatten speed / cp speed: %.2f (median; goal >= 0.9)\n", median(cp) / median(flatten));
    return 0;
}
