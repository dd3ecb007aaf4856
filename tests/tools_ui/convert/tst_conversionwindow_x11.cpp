// The conversion panel on a real X server: opened for a shelf window's files, Convert pressed with the
// real pointer, the shelf's progress ring running and then showing completion.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"
#include "ScopedTestSettings.h"
#include "SheetTestPrompts.h"

#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "shelf_ui/ShelfProgressRingButton.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// Drives one whole conversion of a generated WAV and a generated MP4 through the shared conversion
// window, which reports into the progress state of an open shelf window. Clicks go out through the
// external xdotool program in screen coordinates, so they reach the panel by way of the X server
// instead of as events posted inside the process. While the event loop runs, a signal handler and
// a completion callback gather phases, ring pictures and output URLs in local variables, and the
// checks at the end read them. Settings, presets and prompt answers must stand before the panel
// opens, and the phase handler must be connected before Convert is pressed.
void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Takes screen coordinates, so callers map a widget's centre with mapToGlobal first. The wait
// keeps the event loop turning, which lets the window under the pointer handle its arrival before
// the button goes down.
void clickAt(QPoint global) {
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(100);
    xdotool({"click", "1"});
}

} // namespace

class TestConversionWindowX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void convertsTwoFilesWithTheShelfRingShowingIt() {
        // xdotool can only reach windows of an X server, so under another platform plugin the
        // clicks below would hit nothing.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_dir.isValid());
        ScopedTestSettings settings(m_dir.filePath("defaults.json"));
        UserDefaults presetDefaults(m_dir.filePath("presets.json"));
        PresetStore presets(presetDefaults);
        PresetStore::setShared(&presets);
        SheetTestPrompts prompts;
        // The folder button's click is answered from this list and the request is recorded in
        // folderPanels, so no real folder dialog has to be operated.
        prompts.folderAnswers = {m_dir.filePath("Converted")};

        QDir().mkpath(m_dir.filePath("in"));
        fixtures::AudioSpec audio;
        audio.seconds = 2.0;
        QVERIFY(fixtures::writeAudio(m_dir.filePath("in/voice.wav"), audio));
        fixtures::VideoSpec video;
        video.frames = 60;
        QVERIFY(fixtures::writeVideo(m_dir.filePath("in/walk.mp4"), video));

        ShelfManager manager;
        Shelf shelf = Shelf::create(QStringLiteral("Clips"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        const QList<ShelfFile> files =
            shelfFiles({m_dir.filePath("in/voice.wav"), m_dir.filePath("in/walk.mp4")});
        shelf.files = files;
        manager.appendShelf(shelf);
        // The window is given only the shelf's id, which is why the files are set and the shelf is
        // appended to the manager before this.
        auto* window = new ShelfWindowView(shelf.id);
        // A failing check returns from the function at once; the owner still deletes the window
        // then.
        std::unique_ptr<ShelfWindowView> owner(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* ring = window->findChild<ShelfProgressRingButton*>(QStringLiteral("progressRingButton"));
        QVERIFY(ring);

        ShelfProgressState* progress = window->shelfProgress();
        QList<ShelfProgressState::Phase> phases;
        QImage runningRing;
        QImage doneRing;
        // The pictures have to be taken inside the handler: by the end of the test the state is
        // back at idle, so a later grab could show neither running nor done.
        connect(progress, &ShelfProgressState::phaseChanged, this, [&] {
            phases.append(progress->phase());
            const auto phase = progress->phase();
            // The percentage is optional and is tested before it is read. Only the first fraction
            // above zero is kept: with no value, then 0, then 0.3, then 0.6, the picture is taken
            // at 0.3.
            if (phase.isRunning() && phase.percent() && *phase.percent() > 0 && runningRing.isNull())
                runningRing = ring->grab().toImage();
            if (phase.kind() == ShelfProgressState::Phase::Case::done)
                doneRing = ring->grab().toImage();
        });

        int completions = 0;
        QList<QUrl> outputs;
        auto& controller = ConversionOptionsWindowController::shared();
        controller.show(
            files, shelf.name, progress,
            [&](const QList<QUrl>& placed, const QList<QUrl>&, ConversionOutputMode,
                const std::optional<QUrl>&) {
                ++completions;
                outputs = placed;
            },
            std::nullopt);
        QWidget* panel = controller.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // The panel can be on screen before its view exists, so view() is polled until it is
        // non-null and only then stored.
        QTRY_VERIFY_WITH_TIMEOUT(controller.view(), 60000);
        ConversionOptionsView* view = controller.view();
        QCOMPARE(view->findChild<QPushButton*>("convertButton")->text(), QStringLiteral("Convert 2 Files"));

        auto* choose = view->findChild<QPushButton*>("chooseFolder");
        QTRY_VERIFY_WITH_TIMEOUT(choose->isVisible(), 5000);
        QTest::qWait(300); // let the window manager settle the panel where it wants it
        // The sheet is taller than its panel: scroll to the folder row as a user would.
        view->findChild<QScrollArea*>("optionsArea")->ensureWidgetVisible(choose);
        QTest::qWait(100);
        // The position is mapped after the scroll, because scrolling moves the button on the
        // screen.
        clickAt(choose->mapToGlobal(choose->rect().center()));
        QTRY_COMPARE_WITH_TIMEOUT(prompts.folderPanels.size(), 1, 5000);
        auto* convert = view->findChild<QPushButton*>("convertButton");
        QTRY_VERIFY_WITH_TIMEOUT(convert->isEnabled(), 5000);
        clickAt(convert->mapToGlobal(convert->rect().center()));

        // The panel hides soon after the click, while the conversion itself may go on much longer;
        // hence 5 seconds here and up to 180 for the completion callback.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 180000);
        QCOMPARE(outputs.size(), 2);
        for (const QUrl& output : std::as_const(outputs))
            QVERIFY(QFileInfo(output.toLocalFile()).isFile());

        QVERIFY(!phases.isEmpty());
        QVERIFY(phases.first().isRunning());
        QVERIFY2(!runningRing.isNull(), "the ring never showed a fraction");
        QVERIFY2(!doneRing.isNull(), "the ring never showed completion");
        QCOMPARE(progress->phase().kind(), ShelfProgressState::Phase::Case::idle);
        // The ring's picture changed between running and done.
        QVERIFY(runningRing != doneRing);
        if (const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS"); !folder.isEmpty()) {
            runningRing.save(folder + QStringLiteral("/convert-ring-running.png"));
            doneRing.save(folder + QStringLiteral("/convert-ring-done.png"));
        }
        // The shared pointer refers to a store on this function's stack, so it is cleared before
        // that store goes out of scope.
        PresetStore::setShared(nullptr);
        delete panel;
    }
};

QTEST_MAIN(TestConversionWindowX11)
#include "tst_conversionwindow_x11.moc"
