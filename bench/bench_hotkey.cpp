// Hot-key driver: from a key press (xdotool) to the shelf window mapped, median of 20 presses, beside a
// bare Qt program that maps a window on the same press. Each program runs alone on its own display with
// the show/hide combination Ctrl+Alt+D; every measured press shows what the press before it hid.
//
// usage: dbus-run-session -- bench_hotkey [PRESSES]      (needs Xvfb and xdotool; starts its own display)
#include "BenchX11.h"
#include "model/Shelf.h"
#include "platform/JsonCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

// An X server of our own, watching the top-level windows come and go.
struct Display {
    // Owned here: start() launches the server and the destructor stops it.
    QProcess xvfb;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Stays 0 if the atom could not be had. No property can be read through it then, so pidOf()
    // answers -1 and no window matches.
    xcb_atom_t pidAtom = 0;

    bool start() {
        connection = BenchX11::startXvfb(xvfb, name);
        if (!connection)
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // On the root window this mask reports the mapping and unmapping of its direct children,
        // which are the top-level windows. Windows nested deeper are not reported.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        // 11 is the length of the name. The 0 before it has the server create the atom if no
        // client has used it yet, so the value is known before the measured program starts. XCB
        // replies are allocated with malloc, hence free as the deleter.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 11, "_NET_WM_PID"), nullptr),
            &free);
        pidAtom = atom ? atom->atom : 0;
        xcb_flush(connection);
        return true;
    }
    ~Display() {
        // The connection is closed while its server still runs; the server is stopped after that.
        if (connection)
            xcb_disconnect(connection);
        BenchX11::stop(xvfb);
    }

    // Asks for one 32-bit value. Answers -1 when the window has already gone or carries no such
    // property, which matches no process.
    qint64 pidOf(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return -1;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    }

    // Waits for a top-level window of `pid` to be mapped (or unmapped); false after `ms`.
    bool waitFor(bool mapped, qint64 pid, int ms) {
        QElapsedTimer timer;
        timer.start();
        // Events are taken off the queue in order, and those of the other kind or of another
        // process are dropped. Callers must therefore wait for map and unmap in the order they
        // cause them: an unmap read while waiting for a map cannot be waited for afterwards.
        while (timer.elapsed() < ms) {
            // Polling does not block, so the time limit holds even when nothing happens. The short
            // sleep keeps the delay it adds to a measured time small.
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(connection),
                                                                        &free);
            if (!event) {
                QThread::usleep(200);
                continue;
            }
            // The top bit marks an event sent by another client and is masked off: 0x93 and 0x13
            // both read as 19, a map notification.
            const int type = event->response_type & 0x7f;
            xcb_window_t window = 0;
            if (mapped && type == XCB_MAP_NOTIFY)
                window = reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
            else if (!mapped && type == XCB_UNMAP_NOTIFY)
                window = reinterpret_cast<xcb_unmap_notify_event_t*>(event.get())->window;
            if (window && pidOf(window) == pid)
                return true;
        }
        return false;
    }
};

void press(const QString& display) {
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for xdotool alone; the environment of this process stays as it is.
    env.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+d")});
    // A window change that comes before xdotool has ended is not lost: it stays queued on the
    // connection until waitFor() reads it.
    xdotool.waitForFinished();
}

// A fresh profile with one open shelf and Ctrl+Alt+D as the show/hide combination.
QProcessEnvironment profile(const QTemporaryDir& dir, const QString& display) {
    QProcessEnvironment env = BenchX11::freshProfile(dir, display);
    const Shelf shelf =
        Shelf::create(QStringLiteral("Bench"), ShelfColorData::fromColor(Qt::blue), QStringLiteral("tray"));
    // Both lists must be on disk before the program starts, as they are what it finds at launch.
    const QString support = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/BrimvaleApp/");
    QDir().mkpath(support);
    QFile shelves(support + QStringLiteral("shelves.json"));
    if (shelves.open(QIODevice::WriteOnly))
        shelves.write(QJsonDocument(QJsonArray{*shelf.toJson()}).toJson(QJsonDocument::Compact));
    // Names the shelf as open, so its window appears at launch; measure() waits for that before it
    // sends a key.
    QFile open(support + QStringLiteral("openShelves.json"));
    if (open.open(QIODevice::WriteOnly))
        open.write(QJsonDocument(QJsonArray{JsonCodec::uuidString(shelf.id)}).toJson(QJsonDocument::Compact));
    const QString config = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/BrimvaleApp/");
    QDir().mkpath(config);
    QFile defaults(config + QStringLiteral("defaults.json"));
    // The combination is a JSON object of its own, stored as base64 so that its quotes need no
    // escaping inside the outer one.
    if (defaults.open(QIODevice::WriteOnly))
        defaults.write("{\"hasSeenTutorial\":true,\"customGlobalCombos_json\":{\"$data\":\"" +
                       QByteArray(R"({"showAll":{"keyCode":2,"modifierFlags":786432}})").toBase64() + "\"}}");
    return env;
}

// Press to map, `presses` times; empty when the program never answered.
std::optional<std::vector<double>> measure(Display& display, const QString& program,
                                           const QProcessEnvironment& env, int presses) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started directly and not through a shell, because the windows are matched by this process
    // id.
    process.start(program, {});
    if (!process.waitForStarted() || !display.waitFor(true, process.processId(), 30'000))
        return std::nullopt;
    // Until the program has grabbed the key, a press does nothing.
    bool hidden = false;
    // Up to 60 tries of 500 ms, about 30 seconds. The try that succeeds leaves the window hidden,
    // the state the first measured press needs.
    for (int i = 0; i < 60 && !hidden; ++i) {
        press(display.name);
        hidden = display.waitFor(false, process.processId(), 500);
    }
    std::vector<double> times;
    // Each pass shows the window, which is timed, and hides it again, which is not. If the window
    // was never hidden the loop does not run and the list stays empty.
    for (int i = 0; hidden && i < presses; ++i) {
        // Runs from before xdotool is launched, so its start-up is in each figure. Both programs
        // bear that cost, which is why the difference printed at the end says more than either
        // median.
        QElapsedTimer timer;
        timer.start();
        press(display.name);
        if (!display.waitFor(true, process.processId(), 10'000))
            break;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        press(display.name);
        if (!display.waitFor(false, process.processId(), 10'000))
            break;
    }
    // Asks the program to quit first and kills it after 10 seconds. The last wait collects a
    // killed process and returns at once for one that has ended.
    process.terminate();
    if (!process.waitForFinished(10'000))
        process.kill();
    process.waitForFinished();
    // A series cut short by a missed press is dropped whole, so a median never stands for fewer
    // presses than were asked for.
    if (int(times.size()) != presses)
        return std::nullopt;
    return times;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least 3 presses: an argument of 1, or one that is not a number and so reads as 0, gives
    // 3.
    const int presses = std::max(3, QCoreApplication::arguments().value(1, QStringLiteral("20")).toInt());
    const QString binDir = QCoreApplication::applicationDirPath();
    // Exit code 2 means the surroundings are not ready, 1 that a program did not answer.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_hotkey: run it inside dbus-run-session\n");
        return 2;
    }
    // Index 0 is the bare Qt program and index 1 the real one, in both arrays.
    std::optional<std::vector<double>> results[2];
    const QString programs[2] = {binDir + QStringLiteral("/bench_hotkey_floor"),
                                 binDir + QStringLiteral("/brimvale")};
    for (int i = 0; i < 2; ++i) {
        // Made anew in each pass, as is the profile folder, so no window, key grab or setting of
        // the first program meets the second.
        Display display;
        if (!display.start()) {
            std::fprintf(stderr, "bench_hotkey: could not start Xvfb\n");
            return 2;
        }
        QTemporaryDir dir;
        // The profile needs the display name, which start() has filled in by now.
        results[i] = measure(display, programs[i], profile(dir, display.name), presses);
        if (!results[i]) {
            std::fprintf(stderr, "bench_hotkey: %s did not answer every press\n", qPrintable(programs[i]));
            return 1;
        }
    }
    // Both results hold a value here, since a failed measurement has already returned.
    const double floorMedian = BenchX11::median(*results[0]);
    const double brimvaleMedian = BenchX11::median(*results[1]);
    std::printf("key press (xdotool) to window mapped, median of %d presses: bare Qt program %.1f ms, "
                "brimvale shelf window %.1f ms, difference %.1f ms\n",
                presses, floorMedian, brimvaleMedian, brimvaleMedian - floorMedian);
    return 0;
}
