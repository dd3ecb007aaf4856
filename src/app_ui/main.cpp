#include "app/ApplicationBus.h"
#include "app/TerminationSignals.h"
#include "app_ui/BrimvaleApp.h"
#include "inbound/SendToShelfService.h"
#include "model/ShelfManager.h"
#include "platform/HeapWarmup.h"
#include "platform/SecretStore.h"
#include "platform/StoredFileWriter.h"
#include "platform/ToolProcess.h"
#include "platform/UserDefaults.h"
#include "platform/WorkFolder.h"
#include "shelf_ui/ShelfFonts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <malloc.h>
#include <time.h>

namespace {
long long mainThreadCpuUs() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<long long>(cpu.tv_sec) * 1'000'000 + cpu.tv_nsec / 1000;
}

// For the benchmarks only, with BRIMVALE_STALL_LOG set: a 1 ms timer that writes to stderr every gap of
// 4 ms or more between its ticks (a main-thread step that long), stamped with the steady clock at its end,
// with the CPU time the main thread had in it (less than the gap where the thread waited or was not run).
void startStallLog() {
    if (qEnvironmentVariableIsEmpty("BRIMVALE_STALL_LOG"))
        return;
    using Clock = std::chrono::steady_clock;
    auto* timer = new QTimer(qApp);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(
        timer, &QTimer::timeout, timer, [last = Clock::now(), lastCpu = mainThreadCpuUs()]() mutable {
            const Clock::time_point now = Clock::now();
            const long long cpu = mainThreadCpuUs();
            const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
            if (gap >= 4000)
                std::fprintf(stderr, "brimvale-stall %lld us, ended at %lld us, cpu %lld us\n",
                             static_cast<long long>(gap),
                             static_cast<long long>(
                                 std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch())
                                     .count()),
                             cpu - lastCpu);
            last = now;
            lastCpu = cpu;
        });
    timer->start();
}

// Everything is saved by the time the event loop ends. Taking down each shelf window, each with its own
// backing store, kept the user waiting seconds with many shelves open; the end of the process frees
// them all at once.
[[noreturn]] void endNow(int code) {
    // A tool still at work is stopped, and what it was making goes with this process's work folder.
    ToolProcess::stopAll();
    // A rename or flatten stops at the quit and records what it did.
    QThreadPool::globalInstance()->waitForDone();
    if (ShelfManager* manager = ShelfManager::shared())
        manager->flushPendingSave();
    WorkFolder::removeOwn();
    // A keyring that waits for an unlock prompt must not hold up the end for long.
    if (!SecretStore::shared().finishWrites(700))
        std::fprintf(stderr, "brimvale: the keyring did not take the archive password in time\n");
    UserDefaults::standard().synchronize();
    StoredFileWriter::shared().flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

int runBrimvale(ApplicationBus& bus) {
    // One Brimvale per user session: a second start asks the first to reopen and leaves at once.
    switch (bus.claimOrHandOver()) {
    case ApplicationBus::Claim::HandedOver:
        return 0;
    case ApplicationBus::Claim::Failed:
        std::fprintf(stderr, "brimvale: another Brimvale holds the session bus name but does not answer\n");
        return 1;
    case ApplicationBus::Claim::NoBus:
        std::fprintf(stderr, "brimvale: no session bus; other programs cannot send files to Brimvale\n");
        break;
    case ApplicationBus::Claim::Owned:
        break;
    }

    // What an earlier Brimvale was doing when it ended (a partial archive, a staging folder) is of no use.
    QThreadPool::globalInstance()->start([] { WorkFolder::sweepStale(); });

    // Ending by SIGTERM or SIGINT is a quit like any other: open shelves stay recorded, saves are written.
    // Caught from here on; acted on once the event loop runs.
    TerminationSignals signals_;
    BrimvaleApp brimvale;
    QObject::connect(&bus, &ApplicationBus::reopenRequested, &brimvale, &BrimvaleApp::reopen);
    // Files sent by brimvale-send or a file-manager action; the shelf's window comes forward by itself.
    SendToShelfService finder;
    bus.setIntake([&finder](const QStringList& paths) { return finder.sendToShelf(paths); });
    QObject::connect(&signals_, &TerminationSignals::terminationRequested, &brimvale,
                     &BrimvaleApp::terminate);

    brimvale.start();
    startStallLog();
    const int code = QApplication::exec();
    endNow(code);
}
} // namespace

int main(int argc, char** argv) {
    // Each thread that allocates would otherwise get a heap of its own, which keeps pages after the
    // thread's work is done (the X event reader, the font loader, the writer, each worker): two in all.
    // The first thread after the main one gets the second; glibc hands each later one whichever of the
    // two is free at the time, the main thread's included.
    mallopt(M_ARENA_MAX, 2);
    // The session bus connection is made beside the toolkit's start instead of after it, and the name asked
    // for there too: their waits on the bus daemon then cost the start nothing. The bus object made there
    // belongs to this thread, which is the toolkit's main thread before the other one touches the toolkit.
    QThread* const mainThread = QThread::currentThread();
    std::promise<std::unique_ptr<ApplicationBus>> busMade;
    std::future<std::unique_ptr<ApplicationBus>> busObject = busMade.get_future();
    const auto connectToBus = [mainThread, made = &busMade] {
        auto bus = std::make_unique<ApplicationBus>();
        bus->moveToThread(mainThread);
        bus->requestName();
        made->set_value(std::move(bus));
    };
    std::thread busConnection;
    std::thread fontConfiguration;
    if (const qsizetype restoring = ShelfManager::storedOpenShelfCount(); restoring > 0) {
        // Shelf windows to restore draw text first thing, and the first text waits for the desktop's font
        // configuration to be read: read beside the toolkit's start, whose waits on the display server
        // leave a core free. By the thread that connects to the bus, once connected, and that first
        // readies the heap for about what the toolkit's start and each window take from it: each further
        // thread of ours running beside the toolkit's start slowed it more than it saved.
        fontConfiguration = ShelfFonts::readConfigurationEarly(
            [warmHeap = HeapWarmup::take(std::min<std::size_t>(std::size_t(restoring) + 2, 32) * 128 * 1024),
             connectToBus]() mutable {
                warmHeap();
                connectToBus();
            });
    } else {
        busConnection = std::thread(connectToBus);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimvale"));
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<ApplicationBus> bus = busObject.get();
    if (busConnection.joinable())
        busConnection.join();
    const int code = runBrimvale(*bus);
    if (fontConfiguration.joinable())
        fontConfiguration.join();
    return code;
}
