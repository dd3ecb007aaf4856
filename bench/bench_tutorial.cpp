// Whole-run driver of the tutorial panel: each topic's page opened and its scene played to its end on the
// real clock, with the longest main-thread step (one event at the outermost level: its wall time, the
// main thread's own CPU time in it, its receiver and event) and the 99th percentile, then the timer
// wake-ups of the panel left open with no topic open. A longest step whose CPU time is far below its wall
// time was the machine's (preemption), not ours. Run offscreen or on a display:
//   QT_QPA_PLATFORM=offscreen bench_tutorial
#include "TimedApplication.h"

#include "tutorial_ui/Demonstration.h"
#include "tutorial_ui/SpringProgress.h"
#include "tutorial_ui/TutorialTopicPage.h"
#include "tutorial_ui/TutorialView.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    TutorialView view({});
    view.resize(700, 740);
    view.show();
    runFor(500);

    std::printf("%-6s %-8s %11s %11s %9s  %s\n", "topic", "part", "longest ms", "its CPU ms", "p99 ms",
                "longest step");
    bool withinFrame = true;
    const auto report = [&](const TutorialTopic& topic, const char* part) {
        const double longest = app.longestMs();
        withinFrame = withinFrame && longest <= 16;
        std::printf("%-6d %-8s %11.2f %11.2f %9.2f  %s\n", topic.id() + 1, part, longest, app.longestCpuMs(),
                    app.percentile99Ms(), qPrintable(app.longestWhat()));
    };
    for (const TutorialTopic& topic : TutorialTopic::allCases()) {
        // From the click: the page's spring (settled by 0.55 s), then the scene (every scene ends by
        // 4.3 s, its last moves settle within a second after).
        app.reset();
        view.selectTopic(topic);
        runFor(600);
        report(topic, "opening");
        if (view.pageMotion()->isRunning())
            std::printf("  the page still moves 0.6 s after the click\n");
        app.reset();
        runFor(4650);
        report(topic, "scene");
        if (view.page() && view.page()->demonstration() && view.page()->demonstration()->isPlaying())
            std::printf("  still playing after 5.25 s\n");
    }

    view.collapse();
    runFor(500);
    if (view.pageMotion()->isRunning())
        std::printf("  the page still moves 0.5 s after closing\n");
    QEventLoop idle;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &idle, &QEventLoop::quit);
    app.setDriver(&end);
    app.reset();
    end.start(3000);
    idle.exec();
    std::printf("timer wake-ups in 3 s with no topic open: %d\n", app.timerEvents());
    std::printf("%s\n", withinFrame && app.timerEvents() == 0 ? "within budget" : "OVER BUDGET");
    return 0;
}
