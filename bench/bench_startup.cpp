// Start-up driver: how long Brimvale takes from launch to its icon sitting in the tray, with ten shelves
// to restore, beside a minimal Qt program that only shows a tray icon, alternating the two in one run;
// then Brimvale's memory (PSS) after 5 s of idling.
//
// usage: dbus-run-session -- bench_startup [RUNS]      (needs Xvfb and trayer; starts its own display)
#include "BenchX11.h"
#include "model/Shelf.h"
#include "platform/JsonCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int shelvesToRestore = 10;

QString instanceName(xcb_connection_t* c, xcb_window_t w) {
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || xcb_get_property_value_length(reply.get()) <= 0)
        return {};
    return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())));
}

// A viewable window of `instance` that is not a child of the root: its icon, embedded in the tray.
bool iconEmbedded(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, const QString& instance) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        if (window != root && instanceName(c, child) == instance) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr), &free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                return true;
        }
        if (iconEmbedded(c, child, root, instance))
            return true;
    }
    return false;
}

struct Display {
    QProcess xvfb;
    QProcess trayer;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;

    bool start() {
        name = BenchX11::freeDisplay(120);
        connection = BenchX11::startXvfb(xvfb, name);
        if (!connection) {
            std::fprintf(stderr, "bench_startup: no X server on %s\n", qPrintable(name));
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        trayer.setProcessEnvironment(env);
        trayer.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                      QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
                      QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                      QStringLiteral("--transparent"), QStringLiteral("false")});
        // trayer needs a moment to take the tray selection.
        trayer.waitForFinished(1000);
        if (trayer.state() != QProcess::Running)
            std::fprintf(stderr, "bench_startup: trayer did not start: %s\n",
                         qPrintable(trayer.errorString()));
        return trayer.state() == QProcess::Running;
    }
    ~Display() {
        if (connection)
            xcb_disconnect(connection);
        trayer.kill();
        trayer.waitForFinished();
        xvfb.kill();
        xvfb.waitForFinished();
    }
};

// A fresh profile whose ten shelves were open at the last quit.
QProcessEnvironment profile(const QTemporaryDir& dir, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QDir().mkpath(path);
        env.insert(QLatin1String(name), path);
    }
    qputenv("XDG_DATA_HOME", env.value(QStringLiteral("XDG_DATA_HOME")).toLocal8Bit());
    QJsonArray shelves;
    QJsonArray open;
    for (int i = 0; i < shelvesToRestore; ++i) {
        const Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(i),
                                          ShelfColorData::fromColor(Qt::blue), QStringLiteral("tray"));
        shelves.append(*shelf.toJson());
        open.append(JsonCodec::uuidString(shelf.id));
    }
    const QString support = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/BrimvaleApp/");
    QDir().mkpath(support);
    QFile shelvesFile(support + QStringLiteral("shelves.json"));
    QFile openFile(support + QStringLiteral("openShelves.json"));
    if (shelvesFile.open(QIODevice::WriteOnly))
        shelvesFile.write(QJsonDocument(shelves).toJson(QJsonDocument::Compact));
    if (openFile.open(QIODevice::WriteOnly))
        openFile.write(QJsonDocument(open).toJson(QJsonDocument::Compact));
    return env;
}

// Milliseconds from launch to the icon in the tray; the process is left running in `process`.
double launchToIcon(Display& display, QProcess& process, const QString& program,
                    const QProcessEnvironment& env) {
    const QString instance = QFileInfo(program).fileName();
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    while (timer.elapsed() < 30'000) {
        if (iconEmbedded(display.connection, display.root, display.root, instance))
            return double(timer.nsecsElapsed()) / 1e6;
        QThread::usleep(500);
    }
    return -1;
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10'000))
        process.kill();
    process.waitForFinished();
}

qint64 pssKiB(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = std::max(3, QCoreApplication::arguments().value(1, QStringLiteral("9")).toInt());
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString brimvale = binDir + QStringLiteral("/brimvale");
    const QString floor = binDir + QStringLiteral("/bench_tray_floor");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_startup: run it inside dbus-run-session\n");
        return 2;
    }
    Display display;
    if (!display.start()) {
        std::fprintf(stderr, "bench_startup: could not start Xvfb with trayer\n");
        return 2;
    }

    std::vector<double> floorTimes;
    std::vector<double> brimvaleTimes;
    for (int i = 0; i < runs; ++i) {
        for (const bool isBrimvale : {false, true}) {
            QTemporaryDir dir;
            const QProcessEnvironment env = isBrimvale ? profile(dir, display.name) : [&] {
                QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
                e.insert(QStringLiteral("DISPLAY"), display.name);
                e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                return e;
            }();
            QProcess process;
            const double ms = launchToIcon(display, process, isBrimvale ? brimvale : floor, env);
            stop(process);
            if (ms < 0) {
                std::fprintf(stderr, "bench_startup: no tray icon from %s\n",
                             isBrimvale ? "brimvale" : "floor");
                return 1;
            }
            (isBrimvale ? brimvaleTimes : floorTimes).push_back(ms);
        }
    }
    const double floorMedian = BenchX11::median(floorTimes);
    const double brimvaleMedian = BenchX11::median(brimvaleTimes);
    std::printf(
        "launch to tray icon, median of %d runs: floor %.1f ms, brimvale (%d shelves restored) %.1f ms, "
        "ratio %.2f (goal <= 1.5)\n",
        runs, floorMedian, shelvesToRestore, brimvaleMedian, brimvaleMedian / floorMedian);

    QTemporaryDir dir;
    QProcess process;
    if (launchToIcon(display, process, brimvale, profile(dir, display.name)) < 0)
        return 1;
    QThread::sleep(5);
    const qint64 pss = pssKiB(process.processId());
    stop(process);
    std::printf("brimvale PSS after 5 s idle: %.1f MiB (goal < 35 MiB)\n", double(pss) / 1024.0);
    return 0;
}
