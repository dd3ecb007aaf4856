// Start-up driver: how long Brimvale takes from launch to its icon sitting in the tray, with ten shelves
// to restore and with none, beside a minimal Qt program that only shows a tray icon, the three taking
// turns in one run; the time until all ten shelf windows are mapped (seen as the server's map events come,
// so that the bench does not keep the server busy while the windows open), and until each shows its header
// (looked at when the server reports drawing in it, for the same reason);
// and each one's memory and the shared libraries it has mapped 5 s after launch (USS: its private pages,
// what it alone costs; RSS and PSS beside it). USS counts a library's pages only while no other process
// maps them: run it with no other Qt program running.
//
// usage: dbus-run-session -- bench_startup [RUNS]      (needs Xvfb and trayer; starts its own display)
//        bench_startup profile FOLDER [FILES]         (only writes the 10-shelf profile into FOLDER, whose
//                                                      HOME and XDG folders then serve a profiler's run;
//                                                      with FILES, each shelf holds that many files)
#include "BenchX11.h"
#include "model/Shelf.h"
#include "platform/Bookmark.h"
#include "platform/JsonCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int shelvesToRestore = 10;
constexpr int memoryAfterMs = 5000;

QString stringProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    auto cookie = xcb_get_property(c, 0, w, property, XCB_ATOM_STRING, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || xcb_get_property_value_length(reply.get()) <= 0)
        return {};
    return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

struct Display {
    QProcess xvfb;
    QProcess trayer;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t roleAtom = 0;
    uint8_t damageEvent = 0;

    bool start() {
        connection = BenchX11::startXvfb(xvfb, name);
        if (!connection) {
            std::fprintf(stderr, "bench_startup: no X server on %s\n", qPrintable(name));
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 14, "WM_WINDOW_ROLE"), nullptr),
            &free);
        roleAtom = atom ? atom->atom : 0;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fprintf(stderr, "bench_startup: the X server has no DAMAGE extension\n");
            return false;
        }
        damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&free)> version(
            xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr),
            &free);
        if (!version) {
            std::fprintf(stderr, "bench_startup: the X server's DAMAGE extension did not answer\n");
            return false;
        }
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection);
        BenchX11::startTrayer(trayer, name);
        // trayer needs a moment to take the tray selection.
        trayer.waitForFinished(1000);
        if (trayer.state() != QProcess::Running)
            std::fprintf(stderr, "bench_startup: trayer did not start: %s\n",
                         qPrintable(trayer.errorString()));
        return trayer.state() == QProcess::Running;
    }

    bool isShelfWindow(xcb_window_t window) const {
        return stringProperty(connection, window, roleAtom).startsWith(QLatin1String("brimvale-shelf-"));
    }

    // Takes the events that have come: each shelf window mapped joins `mapped`, and is watched for
    // drawing from then on; each one drawn in since the last look joins `drawn`; a window of `instance`
    // that leaves the root for another parent (the tray taking its icon in) becomes `icon`.
    void takeEvents(QSet<xcb_window_t>* mapped, QSet<xcb_window_t>* drawn, const QString& instance = {},
                    xcb_window_t* icon = nullptr) const {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY && icon && !*icon) {
                const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
                // WM_CLASS starts with the instance name and its terminating zero.
                if (reparent->event == root && reparent->parent != root &&
                    stringProperty(connection, reparent->window, XCB_ATOM_WM_CLASS).section(QChar(0), 0, 0) ==
                        instance)
                    *icon = reparent->window;
            } else if (type == XCB_MAP_NOTIFY && mapped) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (map->event == root && !mapped->contains(map->window) && isShelfWindow(map->window)) {
                    // With no window manager every window opens in the same corner, and the covered parts
                    // of an opaque window hold nothing to look at: each goes to a place of its own, as a
                    // window manager would put it.
                    const auto slot = uint32_t(mapped->size());
                    const std::array<uint32_t, 2> place{20 + slot % 5 * 320, 20 + slot / 5 * 320};
                    xcb_configure_window(connection, map->window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                         place.data());
                    mapped->insert(map->window);
                    xcb_damage_create(connection, xcb_generate_id(connection), map->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection);
                    // What it drew before the watch began is looked at once.
                    if (drawn)
                        drawn->insert(map->window);
                }
            } else if (type == damageEvent && drawn) {
                const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                drawn->insert(damage->drawable);
                // Reported again at the next drawing.
                xcb_damage_subtract(connection, damage->damage, XCB_NONE, XCB_NONE);
                xcb_flush(connection);
            }
            free(event);
        }
    }

    // Waits at most `ms` for the server to send something.
    void waitForEvents(int ms) const {
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&fd, 1, ms);
    }

    // One pixel in the middle of the header: the shelves here are blue, an unpainted window is not.
    bool headerPainted(xcb_window_t window) const {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &free);
        if (!geometry || geometry->width < 2 || geometry->height < 12)
            return false;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                              int16_t(geometry->width / 2), 10, 1, 1, ~0u),
                                nullptr),
            &free);
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return false;
        const uint8_t* bgr = xcb_get_image_data(image.get());
        return bgr[0] > 80 && bgr[0] > 2 * std::max(bgr[1], bgr[2]);
    }

    ~Display() {
        if (connection)
            xcb_disconnect(connection);
        BenchX11::stop(trayer);
        BenchX11::stop(xvfb);
    }
};

// A fresh profile with `shelfCount` shelves, all of them open at the last quit.
// With `filesEach`, each shelf holds that many files of a few kinds, made in `dir`.
QProcessEnvironment profile(const QTemporaryDir& dir, const QString& display, int shelfCount,
                            int filesEach = 0) {
    const QProcessEnvironment env = BenchX11::freshProfile(dir, display);
    QJsonArray shelves;
    QJsonArray open;
    const QString filesFolder = dir.filePath(QStringLiteral("files"));
    if (filesEach > 0)
        QDir().mkpath(filesFolder);
    for (int i = 0; i < shelfCount; ++i) {
        Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(i), ShelfColorData::fromColor(Qt::blue),
                                    QStringLiteral("tray"));
        for (int f = 0; f < filesEach; ++f) {
            static const char* const kinds[] = {"txt", "png", "pdf", "zip", "mp3"};
            const QString path = QStringLiteral("%1/shelf %2 file %3.%4")
                                     .arg(filesFolder)
                                     .arg(i)
                                     .arg(f)
                                     .arg(QLatin1String(kinds[f % 5]));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
                qFatal("cannot write %s", qPrintable(path));
            file.close();
            shelf.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt,
                                         Bookmark::create(path)});
        }
        shelves.append(*shelf.toJson());
        open.append(JsonCodec::uuidString(shelf.id));
    }
    // Shelf::create makes each shelf's storage folder where this process's XDG_DATA_HOME says.
    if (shelfCount > 0)
        BenchX11::storeShelves(env, shelves, open);
    return env;
}

struct Memory {
    double ussMiB = -1;
    double rssMiB = -1;
    double pssMiB = -1;
    int libraries = -1;
};

// The shared libraries the process has mapped.
int librariesOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) >= 0)
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

Memory memoryOf(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory memory;
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    qint64 privateKiB = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const qint64 kiB = line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            privateKiB += kiB;
        else if (line.startsWith("Rss:"))
            memory.rssMiB = double(kiB) / 1024;
        else if (line.startsWith("Pss:"))
            memory.pssMiB = double(kiB) / 1024;
    }
    memory.ussMiB = double(privateKiB) / 1024;
    memory.libraries = librariesOf(pid);
    return memory;
}

struct Kind {
    const char* label;
    bool brimvale;
    int shelves;
    std::vector<double> iconMs;
    std::vector<double> allShelvesMs;
    std::vector<double> allPaintedMs;
    std::vector<double> uss;
    std::vector<double> rss;
    std::vector<double> pss;
    std::vector<double> libraries;
};

// One launch: to the icon, to every restored shelf window mapped, to memory after idling.
bool launch(Display& display, Kind& kind, const QString& program) {
    const QString instance = QFileInfo(program).fileName();
    QTemporaryDir dir;
    QProcess process;
    if (kind.brimvale) {
        // Shelf::create makes the storage folders under this process's own data folder.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("XDG_DATA_HOME")).toLocal8Bit());
        process.setProcessEnvironment(profile(dir, display.name, kind.shelves));
    } else {
        process.setProcessEnvironment(BenchX11::freshProfile(dir, display.name));
    }
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // What the last launch left is not this one's.
    display.takeEvents(nullptr, nullptr);
    xcb_window_t iconWindow = 0;
    QSet<xcb_window_t> mapped;
    QSet<xcb_window_t> drawn;
    double allShelves = kind.shelves > 0 ? -1 : 0;
    QElapsedTimer timer;
    const auto countMapped = [&] {
        display.takeEvents(&mapped, &drawn, instance, &iconWindow);
        if (allShelves < 0 && mapped.size() >= kind.shelves)
            allShelves = double(timer.nsecsElapsed()) / 1e6;
    };
    timer.start();
    process.start(program, {});
    // The server is asked nothing until the tray has taken a window of the program in; then only
    // whether that one window is on screen, so that asking does not take the cores the program starts on.
    double icon = -1;
    while (timer.elapsed() < 30'000 && icon < 0) {
        countMapped();
        if (iconWindow && viewable(display.connection, iconWindow))
            icon = double(timer.nsecsElapsed()) / 1e6;
        else if (iconWindow)
            QThread::usleep(500);
        else
            display.waitForEvents(1);
    }
    // A window is looked at only when the server reports drawing in it, so the server is not kept busy
    // answering while the program opens and paints its windows.
    double allPainted = kind.shelves > 0 ? -1 : 0;
    QSet<xcb_window_t> painted;
    while (timer.elapsed() < 30'000 && (allShelves < 0 || allPainted < 0)) {
        display.waitForEvents(100);
        countMapped();
        for (const xcb_window_t window : std::as_const(drawn)) {
            if (!painted.contains(window) && display.headerPainted(window))
                painted.insert(window);
        }
        drawn.clear();
        if (allPainted < 0 && painted.size() >= kind.shelves)
            allPainted = double(timer.nsecsElapsed()) / 1e6;
    }
    if (timer.elapsed() < memoryAfterMs)
        QThread::msleep(memoryAfterMs - timer.elapsed());
    const Memory memory = memoryOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(10'000))
        process.kill();
    process.waitForFinished();
    if (icon < 0 || allShelves < 0 || allPainted < 0) {
        std::fprintf(stderr, "bench_startup: %s: %s\n", kind.label,
                     icon < 0         ? "no tray icon"
                     : allShelves < 0 ? "not every shelf window was mapped"
                                      : "not every shelf window was painted");
        return false;
    }
    kind.iconMs.push_back(icon);
    if (kind.shelves > 0) {
        kind.allShelvesMs.push_back(allShelves);
        kind.allPaintedMs.push_back(allPainted);
    }
    kind.uss.push_back(memory.ussMiB);
    kind.rss.push_back(memory.rssMiB);
    kind.pss.push_back(memory.pssMiB);
    kind.libraries.push_back(memory.libraries);
    return true;
}

// The range that holds the ratio of the two medians 95 times in 100, from the rounds drawn again at random
// (a round keeps its pair together): the reference's spread alone moves a ratio of medians from one run to
// the next, more so in a short run.
QString ratioInterval(const std::vector<double>& ours, const std::vector<double>& reference) {
    const std::size_t n = std::min(ours.size(), reference.size());
    if (n < 2)
        return QStringLiteral("-");
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    std::vector<double> ratios;
    std::vector<double> a(n);
    std::vector<double> b(n);
    for (int draw = 0; draw < 2000; ++draw) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t round = pick(random);
            a[i] = ours[round];
            b[i] = reference[round];
        }
        ratios.push_back(BenchX11::median(a) / BenchX11::median(b));
    }
    std::sort(ratios.begin(), ratios.end());
    return QStringLiteral("%1-%2")
        .arg(ratios[std::size_t(0.025 * double(ratios.size()))], 0, 'f', 2)
        .arg(ratios[std::size_t(0.975 * double(ratios.size()))], 0, 'f', 2);
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toDouble() : -1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().value(1) == QLatin1String("profile")) {
        const QString folder = QCoreApplication::arguments().value(2);
        QTemporaryDir dir(folder + QStringLiteral("/XXXXXX"));
        if (folder.isEmpty() || !dir.isValid())
            return 2;
        dir.setAutoRemove(false);
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("XDG_DATA_HOME")).toLocal8Bit());
        profile(dir, QString(), shelvesToRestore, QCoreApplication::arguments().value(3).toInt());
        std::printf("%s\n", qPrintable(dir.path()));
        return 0;
    }
    const int runs = std::max(5, QCoreApplication::arguments().value(1, QStringLiteral("9")).toInt());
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

    std::array<Kind, 3> kinds{
        Kind{"bare Qt tray program", false, 0, {}, {}, {}, {}, {}, {}, {}},
        Kind{"brimvale, 10 shelves restored", true, shelvesToRestore, {}, {}, {}, {}, {}, {}, {}},
        Kind{"brimvale, no shelves", true, 0, {}, {}, {}, {}, {}, {}, {}}};
    std::vector<double> loads;
    for (int i = 0; i < runs; ++i) {
        // Each takes every place in the order in turn, so none always follows the same one.
        for (int k = 0; k < 3; ++k) {
            Kind& kind = kinds[std::size_t((i + k) % 3)];
            loads.push_back(loadAverage());
            if (!launch(display, kind, kind.brimvale ? brimvale : floor))
                return 1;
        }
    }
    std::printf("%d runs each, interleaved; 1-minute load average during the runs %s\n", runs,
                qPrintable(BenchX11::spread(loads)));
    std::printf("launch to tray icon, ms: median (lowest-highest)\n");
    for (const Kind& kind : kinds)
        std::printf("  %-30s %s\n", kind.label, qPrintable(BenchX11::spread(kind.iconMs)));
    const double floorIcon = BenchX11::median(kinds[0].iconMs);
    // Each round's own ratio as well, which a drift of the machine's speed across the run leaves alone.
    const auto roundRatios = [&](const std::vector<double>& ours) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size() && i < kinds[0].iconMs.size(); ++i)
            ratios.push_back(ours[i] / kinds[0].iconMs[i]);
        return BenchX11::median(ratios);
    };
    std::printf(
        "  ratio to the bare program: %.2f with 10 shelves, %.2f with none (goal <= 1.5); median of the "
        "rounds' ratios %.2f and %.2f; 95%% interval %s and %s\n",
        BenchX11::median(kinds[1].iconMs) / floorIcon, BenchX11::median(kinds[2].iconMs) / floorIcon,
        roundRatios(kinds[1].iconMs), roundRatios(kinds[2].iconMs),
        qPrintable(ratioInterval(kinds[1].iconMs, kinds[0].iconMs)),
        qPrintable(ratioInterval(kinds[2].iconMs, kinds[0].iconMs)));
    std::printf("launch to all %d shelf windows mapped, ms: %s; ratio to the bare program's icon: %.2f (goal "
                "<= 1.6); median of the rounds' ratios %.2f; 95%% interval %s\n",
                shelvesToRestore, qPrintable(BenchX11::spread(kinds[1].allShelvesMs)),
                BenchX11::median(kinds[1].allShelvesMs) / floorIcon, roundRatios(kinds[1].allShelvesMs),
                qPrintable(ratioInterval(kinds[1].allShelvesMs, kinds[0].iconMs)));
    std::printf("launch to all %d shelf windows painted, ms: %s; ratio to the bare program's icon: %.2f\n",
                shelvesToRestore, qPrintable(BenchX11::spread(kinds[1].allPaintedMs)),
                BenchX11::median(kinds[1].allPaintedMs) / floorIcon);
    std::printf("memory %d s after launch, MiB: USS / RSS / PSS, median (lowest-highest)\n",
                memoryAfterMs / 1000);
    for (const Kind& kind : kinds)
        std::printf("  %-30s %s / %s / %s\n", kind.label, qPrintable(BenchX11::spread(kind.uss)),
                    qPrintable(BenchX11::spread(kind.rss)), qPrintable(BenchX11::spread(kind.pss)));
    std::printf("  USS ratio to the bare program: %.2f with 10 shelves (goal <= 2), %.2f with none\n",
                BenchX11::median(kinds[1].uss) / BenchX11::median(kinds[0].uss),
                BenchX11::median(kinds[2].uss) / BenchX11::median(kinds[0].uss));
    std::printf("shared libraries mapped %d s after launch: median (lowest-highest)\n", memoryAfterMs / 1000);
    for (const Kind& kind : kinds)
        std::printf("  %-30s %s\n", kind.label, qPrintable(BenchX11::spread(kind.libraries)));
    return 0;
}
