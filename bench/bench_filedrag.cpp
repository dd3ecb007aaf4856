// How long a drag out of a shelf takes to start: from ShelfFileDrag::start (the pointer has crossed the
// drag threshold) to the moment the drag runs, for one selected file and for 1,000 (the goal: under
// 50 ms). The files are real and bookmarked, as on a shelf. Runs offscreen unless a display is chosen.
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
QList<ShelfFile> makeFiles(const QTemporaryDir& dir, int count) {
    QList<ShelfFile> files;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("jpeg");
        file.close();
        files.append({QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
    }
    return files;
}

void dragStart(benchmark::State& state) {
    QTemporaryDir dir;
    const QList<ShelfFile> files = makeFiles(dir, int(state.range(0)));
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
} // namespace

BENCHMARK(dragStart)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
