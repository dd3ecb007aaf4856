// Large-shelf driver: the real program with one stored shelf of 10,000 files open, beside the same with
// 10 files. For each: one file added with brimvale-send, then the shelf renamed through its "Rename
// Shelf" alert (clicked and typed with xdotool), each followed by the longest main-thread step in the
// 2.5 s after it; then quit by SIGTERM with the shelf open: the time to exit, and whether the list was
// saved with the added file and the new name.
//
// The program reports its main-thread steps through its stall log (BRIMVALE_STALL_LOG: a 1 ms timer's
// gaps of 4 ms or more, stamped with the steady clock, which this process shares).
//
// usage: dbus-run-session -- bench_largeshelf [ROUNDS] [FOLDER for the shelf's files]
//        (needs Xvfb, openbox, trayer and xdotool; starts its own display)
#include "BenchX11.h"
#include "ScratchFolder.h"
#include "model/Shelf.h"
#include "platform/Bookmark.h"
#include "platform/JsonCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPoint>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {
constexpr int settleMs = 2500;
using Clock = std::chrono::steady_clock;

qint64 nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : 0;
}

QString textProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                               nullptr),
        &free);
    if (!reply || xcb_get_property_value_length(reply.get()) <= 0)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

struct Display {
    QProcess xvfb;
    QProcess openbox;
    QProcess trayer;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t role = 0;
    xcb_atom_t netName = 0;

    bool start() {
        name = BenchX11::freeDisplay(170);
        connection = BenchX11::startXvfb(xvfb, name);
        if (!connection)
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        role = atom(connection, "WM_WINDOW_ROLE");
        netName = atom(connection, "_NET_WM_NAME");
        // The alert takes the keyboard focus from a window manager.
        BenchX11::startOn(openbox, name, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        BenchX11::startTrayer(trayer, name);
        QThread::msleep(1000);
        return openbox.state() == QProcess::Running && trayer.state() == QProcess::Running;
    }

    // The first viewable window below `from` whose `property` satisfies `match`.
    template <typename Match>
    std::optional<xcb_window_t> find(xcb_window_t from, xcb_atom_t property, const Match& match) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, from), nullptr), &free);
        if (!tree)
            return std::nullopt;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (match(textProperty(connection, kids[i], property))) {
                std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                    xcb_get_window_attributes_reply(connection,
                                                    xcb_get_window_attributes(connection, kids[i]), nullptr),
                    &free);
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                    return kids[i];
            }
            if (const auto found = find(kids[i], property, match))
                return found;
        }
        return std::nullopt;
    }

    template <typename Match>
    std::optional<xcb_window_t> waitFor(xcb_atom_t property, const Match& match, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (const auto found = find(root, property, match))
                return found;
            QThread::msleep(5);
        }
        return std::nullopt;
    }

    QPoint topLeft(xcb_window_t window) {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> reply(
            xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr),
            &free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    }

    bool xdotool(const QStringList& arguments) {
        QProcess process;
        BenchX11::startOn(process, name, QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(10'000) && process.exitCode() == 0;
    }

    ~Display() {
        if (connection)
            xcb_disconnect(connection);
        for (QProcess* p : {&trayer, &openbox, &xvfb}) {
            p->kill();
            p->waitForFinished();
        }
    }
};

// The program under measure, with its stall log read as it comes.
class Program {
public:
    explicit Program(const QProcessEnvironment& env) {
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("BRIMVALE_STALL_LOG"), QStringLiteral("1"));
        m_process.setProcessEnvironment(e);
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    void start(const QString& program) { m_process.start(program, {}); }
    QProcess& process() { return m_process; }

    // Reads the log and answers the longest step that ended from `fromUs` on, in ms (0: none of 4 ms).
    double longestStepSince(qint64 fromUs) {
        drain();
        double longest = 0;
        for (const auto& [gapUs, endUs] : m_stalls) {
            if (endUs >= fromUs)
                longest = std::max(longest, double(gapUs) / 1000);
        }
        return longest;
    }

    // Waits `ms` while reading the log.
    void wait(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            m_process.waitForReadyRead(int(std::max<qint64>(1, ms - timer.elapsed())));
            drain();
        }
    }

private:
    void drain() {
        static const QRegularExpression stall(
            QStringLiteral("^brimvale-stall (\\d+) us, ended at (\\d+) us"));
        m_pending += m_process.readAllStandardError();
        qsizetype newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(newline));
            m_pending.remove(0, newline + 1);
            const QRegularExpressionMatch m = stall.match(line);
            if (m.hasMatch())
                m_stalls.emplace_back(m.captured(1).toLongLong(), m.captured(2).toLongLong());
            else
                std::fprintf(stderr, "  brimvale: %s\n", qPrintable(line));
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    std::vector<std::pair<qint64, qint64>> m_stalls;
};

struct Figures {
    std::vector<double> sendStep;
    std::vector<double> renameStep;
    std::vector<double> quitMs;
    int saved = 0;
    int rounds = 0;
};

struct Size {
    int files;
    QString folder;
    QList<ShelfFile> shelfFiles;
    Figures figures;
};

void makeFiles(Size& size, const QString& scratch) {
    size.folder = QStringLiteral("%1/files-%2").arg(scratch).arg(size.files);
    QDir().mkpath(size.folder);
    for (int i = 0; i < size.files; ++i) {
        const QString path =
            QStringLiteral("%1/file %2.txt").arg(size.folder).arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        size.shelfFiles.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
    }
}

// The shelf in the list saved at quit, if its name and file count are as expected.
bool savedAsExpected(const QProcessEnvironment& env, const QString& name, int files, const QString& added) {
    QFile file(BenchX11::supportFolder(env) + QStringLiteral("/shelves.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray shelves = QJsonDocument::fromJson(file.readAll()).array();
    if (shelves.size() != 1)
        return false;
    const std::optional<Shelf> shelf = Shelf::fromJson(shelves.first());
    return shelf && shelf->name == name && shelf->files.size() == files &&
           std::any_of(shelf->files.begin(), shelf->files.end(),
                       [&](const ShelfFile& f) { return f.url == QUrl::fromLocalFile(added); });
}

bool runRound(Display& display, Size& size, int number, const QString& binDir, const QString& scratch) {
    QTemporaryDir dir;
    // Shelf::create makes the shelf's storage folder under this process's data folder.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("XDG_DATA_HOME")).toLocal8Bit());
    const QProcessEnvironment env = BenchX11::freshProfile(dir, display.name);
    Shelf shelf =
        Shelf::create(QStringLiteral("Large"), ShelfColorData::fromColor(Qt::blue), QStringLiteral("tray"));
    shelf.files = size.shelfFiles;
    BenchX11::storeShelves(env, {*shelf.toJson()}, {JsonCodec::uuidString(shelf.id)});
    const QString added = QStringLiteral("%1/added %2-%3.txt").arg(scratch).arg(size.files).arg(number);
    QFile addedFile(added);
    if (!addedFile.open(QIODevice::WriteOnly) || addedFile.write("y") != 1)
        return false;
    addedFile.close();

    Program program(env);
    program.start(binDir + QStringLiteral("/brimvale"));
    const QString role = QStringLiteral("brimvale-shelf-") + JsonCodec::uuidString(shelf.id);
    const auto window = display.waitFor(
        display.role, [&](const QString& r) { return r == role; }, 30'000);
    if (!window) {
        std::fprintf(stderr, "bench_largeshelf: the shelf window did not appear\n");
        return false;
    }
    // Let the start settle: the restore, the first paint, the thumbnails of what shows.
    program.wait(3000);

    // One file in through the session bus.
    qint64 from = nowUs();
    QProcess send;
    send.setProcessEnvironment(env);
    send.start(binDir + QStringLiteral("/brimvale-send"), {added});
    if (!send.waitForFinished(30'000) || send.exitCode() != 0) {
        std::fprintf(stderr, "bench_largeshelf: brimvale-send failed: %s\n",
                     send.readAllStandardError().constData());
        return false;
    }
    program.wait(settleMs);
    size.figures.sendStep.push_back(program.longestStepSince(from));

    // The rename: a click on the shelf's name opens the alert; the measure starts at the Return that
    // applies it.
    // The pointer rests on the name first: the header's hover buttons come in and the layout settles.
    std::optional<xcb_window_t> alert;
    for (int attempt = 0; attempt < 5 && !alert; ++attempt) {
        const QPoint origin = display.topLeft(*window);
        display.xdotool({QStringLiteral("mousemove"), QString::number(origin.x() + 60),
                         QString::number(origin.y() + 20)});
        program.wait(500);
        display.xdotool({QStringLiteral("click"), QStringLiteral("1")});
        alert = display.waitFor(
            display.netName, [](const QString& title) { return title == QLatin1String("Rename Shelf"); },
            4000);
    }
    if (!alert) {
        std::fprintf(stderr, "bench_largeshelf: the rename alert did not open\n");
        return false;
    }
    const QString newName = QStringLiteral("Renamed %1").arg(number);
    display.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(*alert)});
    display.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), newName});
    program.wait(500);
    from = nowUs();
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    program.wait(settleMs);
    size.figures.renameStep.push_back(program.longestStepSince(from));

    QElapsedTimer quit;
    quit.start();
    program.process().terminate();
    if (!program.process().waitForFinished(30'000))
        return false;
    size.figures.quitMs.push_back(double(quit.nsecsElapsed()) / 1e6);
    ++size.figures.rounds;
    if (savedAsExpected(env, newName, size.files + 1, added))
        ++size.figures.saved;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, QCoreApplication::arguments().value(1, QStringLiteral("5")).toInt());
    const std::unique_ptr<QTemporaryDir> scratchFolder =
        makeScratchFolder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath(), "bench_largeshelf");
    const QString scratch = scratchFolder->path();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_largeshelf: run it inside dbus-run-session\n");
        return 2;
    }
    Display display;
    if (!display.start()) {
        std::fprintf(stderr, "bench_largeshelf: could not start Xvfb with openbox and trayer\n");
        return 2;
    }
    std::vector<Size> sizes{Size{10, {}, {}, {}}, Size{10'000, {}, {}, {}}};
    for (Size& size : sizes)
        makeFiles(size, scratch);

    const QString binDir = QCoreApplication::applicationDirPath();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            Size& size = sizes[(r + s) % sizes.size()];
            if (!runRound(display, size, r, binDir, scratch))
                return 1;
        }
    }
    std::printf("%d rounds, sizes interleaved; longest main-thread step in the %.1f s after each action, "
                "ms (steps under 4 ms show as 0): median (lowest-highest)\n",
                rounds, settleMs / 1000.0);
    std::printf("%-8s %-22s %-22s %-22s %s\n", "files", "add (brimvale-send)", "rename", "quit (SIGTERM)",
                "saved with both changes");
    for (const Size& size : sizes)
        std::printf("%-8d %-22s %-22s %-22s %d of %d\n", size.files,
                    qPrintable(BenchX11::spread(size.figures.sendStep)),
                    qPrintable(BenchX11::spread(size.figures.renameStep)),
                    qPrintable(BenchX11::spread(size.figures.quitMs)), size.figures.saved,
                    size.figures.rounds);
    std::printf("goal with 10,000 files: longest step < 16 ms, quit < 1 s with the list saved\n");
    return 0;
}
