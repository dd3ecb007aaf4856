// Whole-run driver for the shelf manager: adding 10,000 files to a shelf (the longest main-thread step
// and the time until all records are in), adding one file to a shelf of 10,000 whose files are in place or
// moved away (the longest main-thread step, to stay under 16 ms), and loading "shelves.json" with 100
// shelves and 100,000 files; and encoding the list of one shelf of 1,000, 10,000 and 100,000 files (what a
// save costs the writer thread), beside the same list made through QJsonDocument; and saving a shelf of
// 1,000, 10,000 and 100,000 files through the manager (the writer thread's CPU for the whole save: encoding,
// writing, replacing the old list). `bench_shelfmanager save` runs the last alone.
// Runs in a scratch XDG data and config folder of its own.
#include "WriterThread.h"
#include "model/ShelfListJson.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Bookmark.h"
#include "platform/StoredFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <malloc.h>

namespace {

struct AddTiming {
    double callMs = 0;
    double doneMs = 0;
    double longestStepMs = 0;
    qsizetype files = 0;
};

// Adds `urls` from the event loop and waits until the shelf holds `expected` files (at most 30 s). A 1 ms
// ticker runs meanwhile: the largest gap between its ticks is the longest the main thread was busy.
AddTiming timeAdd(ShelfManager& manager, const QUuid& shelfID, const QList<QUrl>& urls, qsizetype expected) {
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    qint64 callNs = 0;
    qint64 doneNs = 0;
    const auto connection = QObject::connect(&manager, &ShelfManager::shelvesChanged, [&] {
        if (manager.shelf(shelfID)->files.size() == expected && doneNs == 0) {
            doneNs = clock.nsecsElapsed();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, [&] {
        ticker.start();
        clock.start();
        lastTick = 0;
        manager.addFiles(urls, shelfID);
        callNs = clock.nsecsElapsed();
        // The step of the call itself counts even when no tick comes before the records.
        longestGap = std::max(longestGap, callNs);
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::quit(); });
    timeout.start(30000);
    QCoreApplication::exec();
    QObject::disconnect(connection);
    QThreadPool::globalInstance()->waitForDone();
    return AddTiming{callNs / 1e6, doneNs / 1e6, longestGap / 1e6, manager.shelf(shelfID)->files.size()};
}

QList<QUrl> makeFiles(const QString& folder, int count) {
    QDir().mkpath(folder);
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file-%1.dat").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

Shelf benchShelf() {
    return Shelf::create(QStringLiteral("Bench"), ShelfColorData{0, 0, 1, 1}, QStringLiteral("tray"));
}

void addTenThousand(const QString& scratch) {
    const QList<QUrl> urls = makeFiles(scratch + QStringLiteral("/files"), 10000);
    ShelfManager manager;
    const Shelf shelf = benchShelf();
    manager.setShelves({shelf});
    const AddTiming t = timeAdd(manager, shelf.id, urls, urls.size());
    std::printf("add 10000 files: addFiles call %.1f ms, all records in after %.1f ms, longest main-thread "
                "step %.1f ms (%lld files)\n",
                t.callMs, t.doneMs, t.longestStepMs, (long long)t.files);
}

// One file added to a shelf of 10,000 files, first with them in place, then after their folder was moved
// away and a new folder of 10,000 other files took its name (each old file must be looked for). Each case
// runs five times with a new manager (nothing cached); the median and the worst run are printed.
void addOneOverTenThousand(const QString& scratch) {
    constexpr int runs = 5;
    const QString downloads = scratch + QStringLiteral("/Downloads");
    const QList<QUrl> urls = makeFiles(downloads, 10000);
    Shelf shelf = benchShelf();
    for (const QUrl& url : urls)
        shelf.files.append(
            ShelfFile{QUuid::createUuid(), url, std::nullopt, Bookmark::create(url.toLocalFile())});
    const QList<QUrl> extra = makeFiles(scratch + QStringLiteral("/Incoming"), 2 * runs);

    for (const bool moved : {false, true}) {
        if (moved) {
            QDir().mkpath(scratch + QStringLiteral("/Pictures"));
            QDir().rename(downloads, scratch + QStringLiteral("/Pictures/2024"));
            makeFiles(downloads, 10000);
        }
        QList<double> steps;
        QList<double> calls;
        for (int run = 0; run < runs; ++run) {
            ShelfManager manager;
            manager.setShelves({shelf});
            manager.saveShelves(); // now, so that the debounced save of the list does not fall into the add
            const AddTiming t =
                timeAdd(manager, shelf.id, {extra[(moved ? runs : 0) + run]}, shelf.files.size() + 1);
            steps.append(t.longestStepMs);
            calls.append(t.callMs);
        }
        std::sort(steps.begin(), steps.end());
        std::sort(calls.begin(), calls.end());
        std::printf("add 1 file to 10000 %s: addFiles call median %.2f ms, longest main-thread step median "
                    "%.2f ms, worst %.2f ms\n",
                    moved ? "moved away, old folder refilled" : "in place", calls[runs / 2], steps[runs / 2],
                    steps.back());
    }
}

void loadHundredThousand(const QString& scratch) {
    const QString sample = scratch + QStringLiteral("/sample.dat");
    QFile(sample).open(QIODevice::WriteOnly);
    const QByteArray bookmark = Bookmark::create(sample).value_or(QByteArray(80, 'b'));
    QJsonArray shelves;
    for (int s = 0; s < 100; ++s) {
        Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(s), ShelfColorData{0.1, 0.2, 0.3, 1},
                                    QStringLiteral("tray"));
        for (int f = 0; f < 1000; ++f)
            shelf.files.append(ShelfFile{
                QUuid::createUuid(),
                QUrl::fromLocalFile(QStringLiteral("/home/user/Projects/%1/file %2.dat").arg(s).arg(f)),
                std::nullopt, bookmark});
        shelves.append(*shelf.toJson());
    }
    const QByteArray bytes = QJsonDocument(shelves).toJson(QJsonDocument::Compact);
    QFile out(AppPaths::applicationSupport() + QStringLiteral("/shelves.json"));
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.close();

    QList<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        ShelfManager manager;
        runs.append(timer.nsecsElapsed() / 1e6);
        if (manager.shelves().size() != 100)
            std::printf("load failed\n");
    }
    std::sort(runs.begin(), runs.end());
    std::printf("load 100 shelves / 100000 files (%.1f MB): best %.1f ms, median %.1f ms, worst %.1f ms\n",
                bytes.size() / 1e6, runs.front(), runs[2], runs.back());
}

} // namespace

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void encodeGrowth() {
    std::printf("encoding the list of one shelf, ms, median of 9 (ms per 1,000 files)\n");
    std::printf("%-8s %-22s %s\n", "files", "one pass", "QJsonDocument");
    for (const int count : {1'000, 10'000, 100'000}) {
        Shelf shelf;
        shelf.id = QUuid::createUuid();
        shelf.name = QStringLiteral("Large");
        shelf.icon = QStringLiteral("tray");
        shelf.folderURL = QUrl::fromLocalFile(Shelf::storageFolderPath(shelf.id));
        for (int i = 0; i < count; ++i) {
            const QString path =
                QStringLiteral("/home/user/Pictures/photo %1.jpg").arg(i, 6, 10, QLatin1Char('0'));
            shelf.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt,
                                         QByteArray(76, char('a' + i % 26))});
        }
        const QList<Shelf> shelves{shelf};
        std::vector<double> streamed;
        std::vector<double> document;
        qsizetype bytes = 0;
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            bytes += ShelfListJson::encode(shelves).size();
            streamed.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            QJsonArray array;
            array.append(*shelf.toJson());
            bytes -= QJsonDocument(array).toJson(QJsonDocument::Compact).size();
            document.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%-8d %7.1f (%.2f)          %7.1f (%.2f)%s\n", count, medianOf(streamed),
                    medianOf(streamed) * 1000 / count, medianOf(document), medianOf(document) * 1000 / count,
                    bytes == 0 ? "" : "  (the bytes differ!)");
    }
}

// CPU time the writer thread has spent, in ms; -1 when it is not found.
double writerCpuMs() {
    return WriterThread::cpuMs(QStringLiteral("/proc/self/task"));
}

// One shelf whose files, each with its bookmark, lie in the scratch folder, as a user's would; each size
// saved in turn, nine rounds, the old list replaced each time as in the program.
void saveGrowth(const QString& scratch) {
    std::vector<Shelf> shelves;
    for (const int count : {1'000, 10'000, 100'000}) {
        Shelf shelf = benchShelf();
        const QString folder = scratch + QStringLiteral("/save-%1").arg(count);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/file %2.txt").arg(folder).arg(i, 6, 10, QLatin1Char('0'));
            QFile(path).open(QIODevice::WriteOnly);
            shelf.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt,
                                         Bookmark::create(path)});
        }
        shelves.push_back(shelf);
    }
    std::vector<std::vector<double>> cpu(shelves.size());
    std::vector<std::vector<double>> call(shelves.size());
    std::vector<std::vector<double>> landed(shelves.size());
    // The program saves seldom, and each save of a long list meets fresh memory; here the allocator would
    // otherwise keep the first save's memory at hand for every later one (it raises its threshold for
    // mapping memory of its own after the first large block is freed).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ShelfManager manager;
    manager.flushPendingSave();
    for (int round = 0; round < 9; ++round) {
        for (std::size_t s = 0; s < shelves.size(); ++s) {
            const std::size_t at = (round + s) % shelves.size();
            manager.setShelves({shelves[at]});
            const double before = writerCpuMs();
            QElapsedTimer timer;
            timer.start();
            manager.saveShelves();
            call[at].push_back(double(timer.nsecsElapsed()) / 1e6);
            StoredFileWriter::shared().flush();
            landed[at].push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu[at].push_back(writerCpuMs() - before);
        }
    }
    std::printf("saving one shelf through the manager, median of 9 (ms per 1,000 files)\n");
    std::printf("%-8s %-22s %-16s %s\n", "files", "writer CPU ms", "landed after ms", "saveShelves call ms");
    for (std::size_t s = 0; s < shelves.size(); ++s) {
        const double files = double(shelves[s].files.size());
        std::printf("%-8lld %7.1f (%.2f)          %7.1f          %.3f\n", (long long)files, medianOf(cpu[s]),
                    medianOf(cpu[s]) * 1000 / files, medianOf(landed[s]), medianOf(call[s]));
    }
}

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "save") == 0) {
        saveGrowth(scratch.path());
        return 0;
    }
    addTenThousand(scratch.path());
    addOneOverTenThousand(scratch.path());
    loadHundredThousand(scratch.path());
    encodeGrowth();
    saveGrowth(scratch.path());
    return 0;
}
