// Whole-run driver for the shelf manager: adding 10,000 files to a shelf (the longest main-thread step
// and the time until all records are in) and loading "shelves.json" with 100 shelves and 100,000 files.
// Runs in a scratch XDG data and config folder of its own.
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Bookmark.h"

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

namespace {

void addTenThousand(const QString& scratch) {
    QDir().mkpath(scratch + QStringLiteral("/files"));
    QList<QUrl> urls;
    for (int i = 0; i < 10000; ++i) {
        const QString path = scratch + QStringLiteral("/files/file-%1.dat").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        urls.append(QUrl::fromLocalFile(path));
    }

    ShelfManager manager;
    const Shelf shelf =
        Shelf::create(QStringLiteral("Bench"), ShelfColorData{0, 0, 1, 1}, QStringLiteral("tray"));
    manager.setShelves({shelf});

    // A 1 ms ticker: the largest gap between its ticks is the longest the main thread was busy.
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
    QObject::connect(&manager, &ShelfManager::shelvesChanged, [&] {
        if (manager.shelves()[0].files.size() == urls.size() && doneNs == 0) {
            doneNs = clock.nsecsElapsed();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, [&] {
        ticker.start();
        clock.start();
        lastTick = 0;
        manager.addFiles(urls, shelf.id);
        callNs = clock.nsecsElapsed();
    });
    QTimer::singleShot(30000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    QThreadPool::globalInstance()->waitForDone();
    std::printf("add 10000 files: addFiles call %.1f ms, all records in after %.1f ms, longest main-thread "
                "step %.1f ms (%lld files)\n",
                callNs / 1e6, doneNs / 1e6, longestGap / 1e6, (long long)manager.shelves()[0].files.size());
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

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QCoreApplication app(argc, argv);
    addTenThousand(scratch.path());
    loadHundredThousand(scratch.path());
    return 0;
}
