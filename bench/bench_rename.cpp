// New names for a shelf of 10,000 files, as the rename window's preview and Apply ask for them.
#include "tools/rename/RenameEngine.h"

#include <benchmark/benchmark.h>

namespace {
// The five-digit index keeps every name distinct although the last number repeats every 37 files:
// entry 37 is "IMG_00037-holiday photo 0.JPG".
QList<ShelfFile> shelf() {
    QList<ShelfFile> files;
    files.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const QString name =
            QStringLiteral("IMG_%1-holiday photo %2.JPG").arg(i, 5, 10, QLatin1Char('0')).arg(i % 37);
        files.append({QUuid::createUuid(), QUrl::fromLocalFile("/home/user/Pictures/" + name), std::nullopt,
                      std::nullopt});
    }
    return files;
}

RenamePreset base() {
    RenamePreset p;
    p.caseSensitive = true;
    p.caseMode = "unchanged";
    p.counterPosition = "suffix";
    p.counterSep = "_";
    p.counterStart = 1;
    p.counterStep = 1;
    // Counting from 1 in steps of 1, the 10,000th file gets 10000, which just fills five digits.
    p.counterPad = 5;
    p.keepExt = true;
    return p;
}

void run(benchmark::State& state, const RenamePreset& preset) {
    // Built before the timed loop, so that making the ids and URLs does not count.
    const QList<ShelfFile> files = shelf();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenameEngine::previewNames(preset, files));
    // One iteration names the whole shelf; multiplying by its size makes the reported rate names
    // per second.
    state.SetItemsProcessed(state.iterations() * files.size());
}

void simpleMode(benchmark::State& state) {
    RenamePreset p = base();
    // Four characters is the length of "IMG_".
    p.trimHead = 4;
    p.prefix = "Trip ";
    p.findText = "holiday";
    p.replaceWith = "summer";
    p.useCounter = true;
    run(state, p);
}

void advancedRegex(benchmark::State& state) {
    RenamePreset p = base();
    p.isAdvanced = true;
    p.useRegex = true;
    p.caseSensitive = false;
    // Matches the upper-case "IMG_" only because case is ignored here. \w+ stops at the space, so
    // "IMG_00037-holiday" gives "holiday 00037".
    p.findText = R"(img_(\d+)-(\w+))";
    p.replaceWith = "$2 $1";
    p.caseMode = "title";
    p.useCounter = true;
    run(state, p);
}

void advancedLiteralIgnoringCase(benchmark::State& state) {
    RenamePreset p = base();
    p.isAdvanced = true;
    p.findText = "PHOTO";
    p.replaceWith = "picture";
    p.caseMode = "lower";
    p.trimTail = 2;
    run(state, p);
}
} // namespace

// Times are per pass over all 10,000 files, hence milliseconds.
BENCHMARK(simpleMode)->Unit(benchmark::kMillisecond);
BENCHMARK(advancedRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(advancedLiteralIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
