// Whole-run driver of the tutorial panel: each topic's scene played to its end on the real clock, with the
// longest main-thread step (one event at the outermost level) and the 99th percentile, then the timer
// wake-ups of the panel left open with no topic open. Run offscreen or on a display:
//   QT_QPA_PLATFORM=offscreen bench_tutorial
#include "tutorial/Demonstration.h"
#include "tutorial/TutorialTopicPage.h"
#include "tutorial/TutorialView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class MeasuredApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer && receiver != m_driver) {
            ++m_timerEvents;
        }
        if (m_nested++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_nested;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        m_stepsNs.push_back(clock.nsecsElapsed());
        --m_nested;
        return handled;
    }
    void restart() {
        m_stepsNs.clear();
        m_timerEvents = 0;
    }
    double longestMs() const {
        return m_stepsNs.empty() ? 0 : double(*std::max_element(m_stepsNs.begin(), m_stepsNs.end())) / 1e6;
    }
    double percentile99Ms() {
        if (m_stepsNs.empty())
            return 0;
        std::sort(m_stepsNs.begin(), m_stepsNs.end());
        return double(m_stepsNs[m_stepsNs.size() * 99 / 100]) / 1e6;
    }
    int timerEvents() const { return m_timerEvents; }
    // The driver's own waits are not the panel's.
    void setDriver(QObject* driver) { m_driver = driver; }

private:
    int m_nested = 0;
    std::vector<qint64> m_stepsNs;
    int m_timerEvents = 0;
    QObject* m_driver = nullptr;
};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char** argv) {
    MeasuredApplication app(argc, argv);
    TutorialView view({});
    view.resize(700, 740);
    view.show();
    runFor(500);

    std::printf("%-14s %12s %12s\n", "topic", "longest ms", "p99 ms");
    bool withinFrame = true;
    for (const TutorialTopic& topic : TutorialTopic::allCases()) {
        view.selectTopic(topic);
        runFor(50);
        app.restart();
        // Every scene ends by 4.3 s; its last moves settle within a second after.
        runFor(5200);
        const double longest = app.longestMs();
        withinFrame = withinFrame && longest <= 16;
        std::printf("%-14s %12.2f %12.2f\n", qPrintable(QString::number(topic.id() + 1)), longest,
                    app.percentile99Ms());
        if (view.page() && view.page()->demonstration() && view.page()->demonstration()->isPlaying())
            std::printf("  still playing after 5.2 s\n");
    }

    view.collapse();
    runFor(500);
    app.restart();
    QEventLoop idle;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &idle, &QEventLoop::quit);
    app.setDriver(&end);
    end.start(3000);
    idle.exec();
    std::printf("timer wake-ups in 3 s with no topic open: %d\n", app.timerEvents());
    std::printf("%s\n", withinFrame && app.timerEvents() == 0 ? "within budget" : "OVER BUDGET");
    return 0;
}
