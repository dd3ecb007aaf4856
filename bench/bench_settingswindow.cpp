// Opening driver: from the click on "Settings" in the shelf list to the settings window's first paint,
// beside the shelf list's own opening (made and shown to its first paint) in the same run. The first
// opening of each is cold; the rest make a new window each time, as reopening after the program's
// start would not, so they are the slower case of a warm process.
//
// usage: bench_settingswindow [RUNS]     (offscreen unless QT_QPA_PLATFORM says otherwise; runs in a
//                                        temporary home folder)
#include "ScratchFolder.h"
#include "app_ui/ShelfListPopup.h"
#include "app_ui/ShelfView.h"
#include "model/ShelfManager.h"
#include "platform/SecretStore.h"
#include "settings_ui/SettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
// Notes the first paint of `window` or of anything inside it.
class FirstPaint final : public QObject {
public:
    QPointer<QWidget> window;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && window && !painted) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == window || window->isAncestorOf(widget)))
                painted = true;
        }
        return false;
    }
};

bool spinUntil(const FirstPaint& paint, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!paint.painted && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return paint.painted;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    useOwnProfile(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 10);

    ShelfManager manager;
    for (int i = 0; i < 8; ++i)
        manager.appendShelf(Shelf::create(QStringLiteral("Shelf %1").arg(i + 1),
                                          ShelfColorData::fromColor(QColor(0, 120, 255)),
                                          QStringLiteral("tray")));
    FirstPaint paint;
    app.installEventFilter(&paint);

    std::vector<double> listMs;
    std::vector<double> settingsMs;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<SettingsView> settings;
        QElapsedTimer clock;
        ShelfView::Environment environment;
        environment.openSettings = [&] {
            settings = std::make_unique<SettingsView>(manager);
            paint.window = settings.get();
            paint.painted = false;
            settings->show();
        };
        // The list: made and shown, as the first click on the tray icon does.
        clock.start();
        auto* view = new ShelfView(manager, environment);
        ShelfListPopup popup(view);
        paint.window = &popup;
        paint.painted = false;
        popup.show();
        if (!spinUntil(paint, 10000))
            std::fprintf(stderr, "bench_settingswindow: the shelf list did not paint\n");
        listMs.push_back(double(clock.nsecsElapsed()) / 1e6);

        auto* button = view->findChild<QToolButton*>(QStringLiteral("settingsButton"));
        clock.restart();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!spinUntil(paint, 10000))
            std::fprintf(stderr, "bench_settingswindow: the settings window did not paint\n");
        settingsMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s first %8.1f ms   median of the rest %8.1f ms\n", "shelf list: open to first paint",
                listMs.front(),
                median(std::vector<double>(listMs.begin() + (runs > 1 ? 1 : 0), listMs.end())));
    std::printf("%-34s first %8.1f ms   median of the rest %8.1f ms   (goal 150 ms)\n",
                "settings: click to first paint", settingsMs.front(),
                median(std::vector<double>(settingsMs.begin() + (runs > 1 ? 1 : 0), settingsMs.end())));
    return 0;
}
