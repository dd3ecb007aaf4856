// Large-shelf driver: the real program with one stored shelf of 1,000, 10,000 and 100,000 files, the sizes
// taking turns round after round. For each round: launch to the shelf window mapped (open); the memory
// (USS) once the start has settled; one file added with brimvale-send until the list is saved with it
// (add, the 300 ms save delay included), the CPU the writer thread spent on that save (save) and the
// longest main-thread step in the 2.5 s after the add; one file removed through its context menu until the
// list is saved without it (remove, the save delay included) and the longest main-thread step after it;
// then quit by SIGTERM with the shelf open (quit).
//
// The program reports its main-thread steps through its stall log (BRIMVALE_STALL_LOG: a 1 ms timer's
// gaps of 4 ms or more, stamped with the steady clock, which this process shares, each with the main
// thread's CPU time in it); the writer thread's CPU time is read from /proc (the thread is named
// "brimvale-write").
//
// usage: dbus-run-session -- bench_largeshelf [ROUNDS] [FOLDER for the shelf's files] [SIZES, e.g.
// 1000,10000] [MEASURES: rounds,start (both unless given)]
//        (needs Xvfb, openbox, trayer and xdotool; starts its own display)
#include "BenchX11.h"
#include "ScratchFolder.h"
#include "WriterThread.h"
#include "model/Shelf.h"
#include "model/ShelfListJson.h"
#include "platform/Bookmark.h"
#include "platform/JsonCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPoint>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>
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
        for (QProcess* p : {&trayer, &openbox, &xvfb})
            BenchX11::stop(*p);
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
    double longestStepSince(qint64 fromUs) { return mostSince(fromUs, &Stall::gapUs); }

    // The most CPU time the main thread had in one of those steps, in ms: a step much longer than its
    // CPU time waited, or was not given a core.
    double busiestStepSince(qint64 fromUs) { return mostSince(fromUs, &Stall::cpuUs); }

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
    struct Stall {
        qint64 gapUs;
        qint64 endUs;
        qint64 cpuUs;
    };

    double mostSince(qint64 fromUs, qint64 Stall::*field) {
        drain();
        qint64 most = 0;
        for (const Stall& stall : m_stalls) {
            if (stall.endUs >= fromUs)
                most = std::max(most, stall.*field);
        }
        return double(most) / 1000;
    }

    void drain() {
        static const QRegularExpression stall(
            QStringLiteral("^brimvale-stall (\\d+) us, ended at (\\d+) us, cpu (\\d+) us"));
        m_pending += m_process.readAllStandardError();
        qsizetype newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(newline));
            m_pending.remove(0, newline + 1);
            const QRegularExpressionMatch m = stall.match(line);
            if (m.hasMatch())
                m_stalls.push_back(
                    {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong()});
            else
                std::fprintf(stderr, "  brimvale: %s\n", qPrintable(line));
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    std::vector<Stall> m_stalls;
};

struct Figures {
    std::vector<double> openMs;
    std::vector<double> ussMiB;
    std::vector<double> addMs;
    std::vector<double> saveCpuMs;
    std::vector<double> addStep;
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
            QStringLiteral("%1/file %2.txt").arg(size.folder).arg(i, 6, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        size.shelfFiles.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
    }
}

// CPU time the program's writer thread has spent, in ms; -1 when it cannot be found.
double writerCpuMs(qint64 pid) {
    return WriterThread::cpuMs(QStringLiteral("/proc/%1/task").arg(pid));
}

double ussMiB(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    qint64 privateKiB = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            privateKiB += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    }
    return double(privateKiB) / 1024;
}

// Files in a saved list: "url" is a key of file records alone.
qsizetype fileCount(const QByteArray& list) {
    return list.count("\"url\":\"");
}

// Waits until the list is saved anew (a new file: every save replaces it) and `done` holds for its bytes;
// the time in ms from `start`, or -1.
template <typename Done>
double waitForSave(Program& program, const QString& path, const Done& done, const QElapsedTimer& start) {
    const auto inodeOf = [&path] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ino_t last = inodeOf();
    while (start.elapsed() < 60'000) {
        const ino_t now = inodeOf();
        if (now != 0 && now != last) {
            last = now;
            const double at = double(start.nsecsElapsed()) / 1e6;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && done(file.readAll()))
                return at;
        }
        program.wait(2);
    }
    return -1;
}

// --- Remove: one file through the context menu of a row ---

struct RemoveFigures {
    std::vector<double> removeMs;
    std::vector<double> removeStep;
    int missed = 0;
};
std::map<int, RemoveFigures> removeFigures;

// Whether a menu of the program is open: a viewable window of the program that no window manager frames.
bool menuOpen(Display& display) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(display.connection, xcb_query_tree(display.connection, display.root), nullptr),
        &free);
    if (!tree)
        return false;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(display.connection,
                                            xcb_get_window_attributes(display.connection, kids[i]), nullptr),
            &free);
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            textProperty(display.connection, kids[i], XCB_ATOM_WM_CLASS)
                .startsWith(QStringLiteral("brimvale")))
            return true;
    }
    return false;
}

// Opens the context menu of a row in the lower half of the shelf window, takes its last-but-one item
// ("Remove … from Shelf") by the keyboard and waits until the list is saved with `files` files. The time
// runs from the key press that removes; whether the file went.
bool measureRemove(Display& display, xcb_window_t window, Program& program, const QString& listPath,
                   int files) {
    RemoveFigures& f = removeFigures[files];
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(display.connection, xcb_get_geometry(display.connection, window), nullptr),
        &free);
    if (!geometry)
        return false;
    const QPoint at = display.topLeft(window) + QPoint(geometry->width / 2, geometry->height * 2 / 3);
    display.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("3")});
    QElapsedTimer menu;
    menu.start();
    while (!menuOpen(display)) {
        if (menu.elapsed() > 20'000) {
            std::fprintf(stderr, "bench_largeshelf: the context menu of a row did not open\n");
            ++f.missed;
            return false;
        }
        program.wait(5);
    }
    display.xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Up")});
    program.wait(200);
    // A small list is saved again before the key press has returned: the list read before the press is
    // the one to differ from.
    const auto inodeOf = [&listPath] {
        struct stat st {};
        return ::stat(QFile::encodeName(listPath).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ino_t last = inodeOf();
    const qint64 from = nowUs();
    QElapsedTimer remove;
    remove.start();
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    double removeMs = -1;
    while (removeMs < 0 && remove.elapsed() < 60'000) {
        const ino_t now = inodeOf();
        if (now != 0 && now != last) {
            last = now;
            const double at = double(remove.nsecsElapsed()) / 1e6;
            QFile list(listPath);
            if (list.open(QIODevice::ReadOnly) && fileCount(list.readAll()) == files)
                removeMs = at;
        }
        if (removeMs < 0)
            program.wait(2);
    }
    program.wait(settleMs);
    if (removeMs < 0) {
        ++f.missed;
        return false;
    }
    f.removeMs.push_back(removeMs);
    f.removeStep.push_back(program.longestStepSince(from));
    return true;
}

void printRemoveTable(const std::vector<int>& sizes) {
    std::printf("\n%-7s %-22s %-20s %s\n", "files", "remove: to saved, ms", "remove: longest step",
                "not removed");
    for (const int files : sizes) {
        const RemoveFigures& f = removeFigures[files];
        std::printf("%-7d %-22s %-20s %d\n", files, qPrintable(BenchX11::spread(f.removeMs)),
                    qPrintable(BenchX11::spread(f.removeStep)), f.missed);
    }
    std::printf(
        "remove runs from the key press that takes the menu item to the list saved without the file\n");
}

// A fresh profile in `dir` whose one shelf, stored as open, holds the size's files.
std::pair<QProcessEnvironment, Shelf> profileWithLargeShelf(const QTemporaryDir& dir, const Display& display,
                                                            const Size& size) {
    // Shelf::create makes the shelf's storage folder under this process's data folder.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("XDG_DATA_HOME")).toLocal8Bit());
    const QProcessEnvironment env = BenchX11::freshProfile(dir, display.name);
    Shelf shelf =
        Shelf::create(QStringLiteral("Large"), ShelfColorData::fromColor(Qt::blue), QStringLiteral("tray"));
    shelf.files = size.shelfFiles;
    BenchX11::storeShelves(env, {}, {JsonCodec::uuidString(shelf.id)});
    return {env, shelf};
}

bool runRound(Display& display, Size& size, int number, const QString& binDir, const QString& scratch) {
    QTemporaryDir dir;
    auto [env, shelf] = profileWithLargeShelf(dir, display, size);
    const QString listPath = BenchX11::supportFolder(env) + QStringLiteral("/shelves.json");
    {
        QFile list(listPath);
        if (!list.open(QIODevice::WriteOnly) || list.write(ShelfListJson::encode({shelf})) < 0)
            return false;
    }
    const QString added = QStringLiteral("%1/added %2-%3.txt").arg(scratch).arg(size.files).arg(number);
    QFile addedFile(added);
    if (!addedFile.open(QIODevice::WriteOnly) || addedFile.write("y") != 1)
        return false;
    addedFile.close();
    const QByteArray addedURL = *JsonCodec::urlBytes(QUrl::fromLocalFile(added));

    Program program(env);
    QElapsedTimer open;
    open.start();
    program.start(binDir + QStringLiteral("/brimvale"));
    const QString role = QStringLiteral("brimvale-shelf-") + JsonCodec::uuidString(shelf.id);
    const auto window = display.waitFor(
        display.role, [&](const QString& r) { return r == role; }, 60'000);
    if (!window) {
        std::fprintf(stderr, "bench_largeshelf: the shelf window did not appear\n");
        return false;
    }
    const double openMs = double(open.nsecsElapsed()) / 1e6;
    // Let the start settle: the restore, the first paint, the thumbnails of what shows.
    program.wait(3000);
    const qint64 pid = program.process().processId();
    const double uss = ussMiB(pid);

    // One file in through the session bus.
    const double cpuBefore = writerCpuMs(pid);
    qint64 from = nowUs();
    QElapsedTimer add;
    add.start();
    QProcess send;
    send.setProcessEnvironment(env);
    send.start(binDir + QStringLiteral("/brimvale-send"), {added});
    if (!send.waitForFinished(30'000) || send.exitCode() != 0) {
        std::fprintf(stderr, "bench_largeshelf: brimvale-send failed: %s\n",
                     send.readAllStandardError().constData());
        return false;
    }
    const double addMs = waitForSave(
        program, listPath, [&](const QByteArray& bytes) { return bytes.contains(addedURL); }, add);
    program.wait(settleMs);
    const double saveCpu = writerCpuMs(pid) - cpuBefore;
    const double addStep = program.longestStepSince(from);

    const bool removed = measureRemove(display, *window, program, listPath, size.files);

    QElapsedTimer quit;
    quit.start();
    program.process().terminate();
    if (!program.process().waitForFinished(60'000))
        return false;
    Figures& f = size.figures;
    f.openMs.push_back(openMs);
    f.ussMiB.push_back(uss);
    if (addMs >= 0) {
        f.addMs.push_back(addMs);
        f.saveCpuMs.push_back(saveCpu);
    }
    f.addStep.push_back(addStep);
    f.quitMs.push_back(double(quit.nsecsElapsed()) / 1e6);
    ++f.rounds;
    QFile list(listPath);
    if (list.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = list.readAll();
        if (fileCount(bytes) == size.files + (removed ? 0 : 1))
            ++f.saved;
    }
    return true;
}
// Start to window alone: the launch of each size and of a 10-file shelf, rounds interleaved, each time to
// the shelf window mapped, then the longest main-thread step in the 4 s after it (the stored files are
// read into the shown window meanwhile).
struct StartFigures {
    std::vector<double> windowMs;
    std::vector<double> stepAfter;
    std::vector<double> busiestAfter;
};

bool runStartRound(Display& display, const Size& size, const QString& binDir, StartFigures& figures) {
    QTemporaryDir dir;
    const auto [env, shelf] = profileWithLargeShelf(dir, display, size);
    QFile list(BenchX11::supportFolder(env) + QStringLiteral("/shelves.json"));
    if (!list.open(QIODevice::WriteOnly) || list.write(ShelfListJson::encode({shelf})) < 0)
        return false;
    list.close();

    Program program(env);
    QElapsedTimer open;
    open.start();
    program.start(binDir + QStringLiteral("/brimvale"));
    const QString role = QStringLiteral("brimvale-shelf-") + JsonCodec::uuidString(shelf.id);
    if (!display.waitFor(
            display.role, [&](const QString& r) { return r == role; }, 60'000)) {
        std::fprintf(stderr, "bench_largeshelf: the shelf window did not appear\n");
        return false;
    }
    figures.windowMs.push_back(double(open.nsecsElapsed()) / 1e6);
    const qint64 shown = nowUs();
    program.wait(4000);
    figures.stepAfter.push_back(program.longestStepSince(shown));
    figures.busiestAfter.push_back(program.busiestStepSince(shown));
    program.process().terminate();
    return program.process().waitForFinished(60'000);
}

bool measureStart(Display& display, std::vector<Size>& sizes, int rounds, const QString& binDir,
                  const QString& scratch) {
    std::vector<Size*> measured;
    // The 10-file shelf is the reference: measured once, also when it is one of the sizes asked for.
    constexpr int referenceFiles = 10;
    Size few{referenceFiles, {}, {}, {}};
    if (std::none_of(sizes.cbegin(), sizes.cend(),
                     [](const Size& size) { return size.files == referenceFiles; })) {
        makeFiles(few, scratch);
        measured.push_back(&few);
    }
    for (Size& size : sizes)
        measured.push_back(&size);
    std::vector<StartFigures> figures(measured.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t s = 0; s < measured.size(); ++s) {
            const std::size_t at = (r + s) % measured.size();
            if (!runStartRound(display, *measured[at], binDir, figures[at]))
                return false;
        }
    }
    std::printf("\nstart to window, %d rounds, sizes interleaved; median (lowest-highest)\n", rounds);
    std::printf("%-7s %-22s %-36s %s\n", "files", "start to window, ms", "longest step in the 4 s after, ms",
                "most main-thread CPU in one step, ms");
    for (std::size_t i = 0; i < measured.size(); ++i)
        std::printf("%-7d %-22s %-36s %s\n", measured[i]->files,
                    qPrintable(BenchX11::spread(figures[i].windowMs)),
                    qPrintable(BenchX11::spread(figures[i].stepAfter)),
                    qPrintable(BenchX11::spread(figures[i].busiestAfter)));
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, QCoreApplication::arguments().value(1, QStringLiteral("9")).toInt());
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
    std::vector<Size> sizes;
    for (const QString& n : QCoreApplication::arguments()
                                .value(3, QStringLiteral("1000,10000,100000"))
                                .split(u',', Qt::SkipEmptyParts))
        sizes.push_back(Size{n.toInt(), {}, {}, {}});
    for (Size& size : sizes)
        makeFiles(size, scratch);

    const QString binDir = QCoreApplication::applicationDirPath();
    const QStringList measures = QCoreApplication::arguments()
                                     .value(4, QStringLiteral("rounds,start"))
                                     .split(u',', Qt::SkipEmptyParts);
    if (measures.contains(QStringLiteral("start")) && !measureStart(display, sizes, rounds, binDir, scratch))
        return 1;
    if (!measures.contains(QStringLiteral("rounds")))
        return 0;
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            Size& size = sizes[(r + s) % sizes.size()];
            if (!runRound(display, size, r, binDir, scratch))
                return 1;
        }
    }
    std::printf("%d rounds, sizes interleaved; median (lowest-highest)\n", rounds);
    std::printf("%-7s %-20s %-20s %-20s %-18s %-18s %-20s %s\n", "files", "open: window, ms",
                "add: to saved, ms", "save: writer CPU ms", "add: longest step", "USS after open MiB",
                "quit (SIGTERM), ms", "saved as expected");
    for (const Size& size : sizes) {
        const Figures& f = size.figures;
        std::printf("%-7d %-20s %-20s %-20s %-18s %-18s %-20s %d of %d\n", size.files,
                    qPrintable(BenchX11::spread(f.openMs)), qPrintable(BenchX11::spread(f.addMs)),
                    qPrintable(BenchX11::spread(f.saveCpuMs)), qPrintable(BenchX11::spread(f.addStep)),
                    qPrintable(BenchX11::spread(f.ussMiB)), qPrintable(BenchX11::spread(f.quitMs)), f.saved,
                    f.rounds);
    }
    std::printf("add includes the program's 300 ms save delay; steps under 4 ms show as 0\n");
    std::vector<int> sizeFiles;
    for (const Size& size : sizes)
        sizeFiles.push_back(size.files);
    printRemoveTable(sizeFiles);
    return 0;
}
