// Shelf-window driver: opens N stored shelves' windows at once, as a start restores them, in a fresh
// process each round (the first windows of a process pay for what later ones find ready), and prints the
// main thread's CPU time for the first window and the rest, CPU and wall time until all are made and
// shown (the wall time also holds the waits on the X server), and until every window is exposed. Pinned to the same cores, its medians show changes of a tenth of a millisecond per window that
// the whole-process start-up bench cannot.
//
// usage: bench_shelfwindows [ROUNDS] [SHELVES]     (on an Xvfb of its own, as the start-up bench; each
//                                                 round in a temporary home)
#include "BenchX11.h"
#include "ScratchFolder.h"
#include "TimedApplication.h"
#include "model/ShelfManager.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfWindowView.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
int runOnce(int shelves) {
    QList<QUuid> ids;
    {
        ShelfManager manager;
        for (int i = 0; i < shelves; ++i) {
            Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(i), ShelfColorData::fromColor(Qt::blue),
                                        QStringLiteral("tray"));
            manager.appendShelf(shelf);
            ids.append(shelf.id);
        }
        manager.saveShelves();
    }
    ShelfManager manager;
    // As a start does while the tray takes its icon in.
    QStringList names;
    for (const Shelf& shelf : manager.shelves())
        names.append(shelf.name);
    ShelfHeaderBar::prepare(names, false, qGuiApp->devicePixelRatio());
    QAccessible::isActive();
    QApplication::processEvents();

    QElapsedTimer wall;
    wall.start();
    const qint64 cpuStart = threadCpuNs();
    qint64 firstEnd = 0;
    QList<ShelfWindowView*> views;
    for (const QUuid& id : ids) {
        auto* view = new ShelfWindowView(id);
        view->show();
        views.append(view);
        if (views.size() == 1)
            firstEnd = threadCpuNs();
    }
    const qint64 cpuOpened = threadCpuNs();
    const double shownMs = double(wall.nsecsElapsed()) / 1e6;
    const auto allExposed = [&] {
        for (const ShelfWindowView* view : views) {
            if (!view->windowHandle() || !view->windowHandle()->isExposed())
                return false;
        }
        return true;
    };
    spinUntil(allExposed, 10000);
    const double exposedMs = double(wall.nsecsElapsed()) / 1e6;
    const qint64 cpuExposed = threadCpuNs();
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f\n", double(firstEnd - cpuStart) / 1e6,
                double(cpuOpened - firstEnd) / 1e6 / std::max(1, shelves - 1),
                double(cpuOpened - cpuStart) / 1e6, shownMs, double(cpuExposed - cpuStart) / 1e6, exposedMs);
    const bool exposed = allExposed();
    qDeleteAll(views);
    return exposed ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--once") {
        QTemporaryDir home;
        useOwnProfile(home.path());
        TimedApplication app(argc, argv);
        return runOnce(argc > 2 ? std::atoi(argv[2]) : 10);
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int shelves = argc > 2 ? std::atoi(argv[2]) : 10;
    QProcess xvfb;
    QString display;
    xcb_connection_t* connection = BenchX11::startXvfb(xvfb, display);
    if (!connection) {
        std::fprintf(stderr, "bench_shelfwindows: no X server\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    std::vector<double> first, each, cpuShown, shown, cpu, exposed;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--once"), QString::number(shelves)});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_shelfwindows: round %d failed\n", round);
            BenchX11::stop(xvfb);
            return 1;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 6) {
            BenchX11::stop(xvfb);
            return 1;
        }
        first.push_back(fields[0].toDouble());
        each.push_back(fields[1].toDouble());
        cpuShown.push_back(fields[2].toDouble());
        shown.push_back(fields[3].toDouble());
        cpu.push_back(fields[4].toDouble());
        exposed.push_back(fields[5].toDouble());
    }
    xcb_disconnect(connection);
    BenchX11::stop(xvfb);
    std::printf("%d shelf windows, %d rounds, median (lowest-highest):\n", shelves, rounds);
    std::printf("  main-thread CPU, first window     %s ms\n", qPrintable(BenchX11::spread(first)));
    std::printf("  main-thread CPU, each later one   %s ms\n", qPrintable(BenchX11::spread(each)));
    std::printf("  all made and shown: main-thread CPU %s ms, wall %s ms\n",
                qPrintable(BenchX11::spread(cpuShown)), qPrintable(BenchX11::spread(shown)));
    std::printf("  main-thread CPU until all exposed %s ms\n", qPrintable(BenchX11::spread(cpu)));
    std::printf("  wall time until all exposed       %s ms\n", qPrintable(BenchX11::spread(exposed)));
    return 0;
}
