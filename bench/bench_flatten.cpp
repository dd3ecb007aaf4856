// Flattening 1 GB in 5,000 files by copy, against `cp -r` of the same tree on the same disk.
// usage: bench_flatten [FOLDER on the disk to measure]   (default: the current folder; the benchmark
// works in a new folder inside it and removes only that)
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

namespace {
constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr qint64 kTotalBytes = qint64(1) << 30;

void makeTree(const QString& root) {
    const qint64 size = kTotalBytes / (kFolders * kFilesPerFolder);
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

double timeCp(const QString& tree, const QString& out) {
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute("cp", {"-r", tree, out}) != 0)
        qFatal("cp failed");
    return timer.nsecsElapsed() / 1e9;
}

double timeFlatten(const QString& tree, const QString& out) {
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
    if (result.filesCopied != kFolders * kFilesPerFolder || !result.errors.isEmpty())
        qFatal("flatten copied %lld files, %lld errors", result.filesCopied, qint64(result.errors.size()));
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::unique_ptr<QTemporaryDir> scratchFolder =
        makeScratchFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."), "bench_flatten");
    const QString scratch = scratchFolder->path();
    const QString tree = scratch + "/tree";
    makeTree(tree);
    QProcess::execute("sync", {});

    std::vector<double> cp;
    std::vector<double> flatten;
    for (int round = 0; round < 5; ++round) {
        // Alternate who goes first, so that neither always meets the other's write-back.
        for (int which = 0; which < 2; ++which) {
            if ((round + which) % 2 == 0) {
                cp.push_back(timeCp(tree, scratch + "/cp"));
                syncAndRemove(scratch + "/cp");
            } else {
                flatten.push_back(timeFlatten(tree, scratch + "/flat"));
                syncAndRemove(scratch + "/flat");
            }
        }
    }
    const double gb = kTotalBytes / 1e9;
    std::printf("1 GiB in %d files, %zu rounds each\n", kFolders * kFilesPerFolder, cp.size());
    std::printf("cp -r   : median %.3f s (%.2f GB/s), best %.3f s\n", median(cp), gb / median(cp),
                *std::min_element(cp.begin(), cp.end()));
    std::printf("flatten : median %.3f s (%.2f GB/s), best %.3f s\n", median(flatten), gb / median(flatten),
                *std::min_element(flatten.begin(), flatten.end()));
    std::printf("flatten speed / cp speed: %.2f (median)\n", median(cp) / median(flatten));
    return 0;
}
