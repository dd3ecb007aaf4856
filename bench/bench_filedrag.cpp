// How long a drag out of a shelf takes to start: from ShelfFileDrag::start (the pointer has crossed the
// drag threshold) to the moment the drag runs, for one selected file and for 1,000 (the goal: under
// 50 ms). The files are real and bookmarked, as on a shelf. Then the same for 10,000 files that were all
// renamed in their folder after they were bookmarked (a drag needs their URLs at once), and the lookup
// of those 10,000 alone through one resolver. Runs offscreen unless a display is chosen.
#include "model/ShelfFile.h"
#include "platform/Bookmark.h"
#include "shelf_ui/ShelfFileDrag.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {
// With `moved`, each file is renamed after its bookmark was made.
QList<ShelfFile> makeFiles(const QTemporaryDir& dir, int count, bool moved = false) {
    QList<ShelfFile> files;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo %1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("jpeg");
        file.close();
        files.append({QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
        if (moved)
            QFile::rename(path,
                          dir.filePath(QStringLiteral("renamed %1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
    }
    return files;
}

// range(1): the files were renamed after they were bookmarked.
void dragStart(benchmark::State& state) {
    QTemporaryDir dir;
    const QList<ShelfFile> files = makeFiles(dir, int(state.range(0)), state.range(1) != 0);
    QWidget source;
    QElapsedTimer clock;
    qint64 startedNs = 0;
    ShelfFileDrag::setExecutor([&](QDrag&, Qt::DropActions, Qt::DropAction) {
        startedNs = clock.nsecsElapsed();
        return Qt::IgnoreAction;
    });
    for (auto _ : state) {
        clock.start();
        ShelfFileDrag::start(&source, files, DragMode::move, {});
        state.SetIterationTime(double(startedNs) / 1e9);
        QCoreApplication::processEvents();
    }
    ShelfFileDrag::setExecutor({});
    state.counters["files"] = double(files.size());
}

void resolveMoved(benchmark::State& state) {
    QTemporaryDir dir;
    const QList<ShelfFile> files = makeFiles(dir, int(state.range(0)), true);
    for (auto _ : state) {
        const QList<QUrl> urls = ShelfFile::resolvedURLs(files);
        if (urls.constLast().fileName() !=
            QStringLiteral("renamed %1.jpg").arg(files.size() - 1, 5, 10, QLatin1Char('0')))
            state.SkipWithError("a moved file was not found");
        benchmark::DoNotOptimize(urls);
    }
    state.counters["files"] = double(files.size());
}
} // namespace

BENCHMARK(dragStart)
    ->Args({1, 0})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->ArgNames({"files", "moved"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(resolveMoved)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
