// The real program on an X display with a tray: Settings opens from the shelf list, every tab shows its
// own pane, and a new theme, shelf size and hot key take effect at once, without a restart.
#include "RunningBrimvale.h"
#include "app_ui/ShelfView.h"
#include "model/ShelfManager.h"
#include "settings_ui/AppearancePane.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/ThemeSwatch.h"

#include "X11Probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
using X11Probe::run;

// Tray icon, list, shelves and Settings share this class, so callers tell them apart by size or
// role. The ids are decimal text.
QStringList visibleWindows() {
    return X11Probe::search(
        {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")});
}

// The client area of the program's first visible window that `fits`.
QRect visibleWindow(const std::function<bool(QRect)>& fits) {
    // Geometry is read afresh on each call. When nothing fits, the empty rectangle lets a polling
    // caller test isEmpty() and try again.
    for (const QString& w : visibleWindows()) {
        const QRect r = X11Probe::clientGeometry(w.toULongLong());
        if (fits(r))
            return r;
    }
    return {};
}

// The client area of the one visible shelf window.
QRect shelfWindow() {
    // Found by role, not size, because the test changes the shelf's width. With no shelf the width
    // is 0, so a poll on it keeps waiting.
    for (const QString& w : visibleWindows()) {
        if (X11Probe::property(w.toULongLong(), QStringLiteral("WM_WINDOW_ROLE"))
                .contains(QStringLiteral("brimvale-shelf-")))
            return X11Probe::clientGeometry(w.toULongLong());
    }
    return {};
}

// Moves the real pointer to a screen position and presses the left button. It does not wait for
// the program to react, so callers poll for the result.
void click(QPoint at) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Window 0 means the whole screen, so the image holds whatever is on the display there,
// overlapping windows included.
QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Where a control sits in its window, measured on a copy built here: same code, fonts and style.
QPoint centreIn(QWidget* window, QWidget* control) {
    // The result is relative to the window's top left; adding the real window's topLeft() gives
    // the screen point to click.
    return control->mapTo(window, control->rect().center());
}
} // namespace

class TestSettingsWindowX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_profile;
    // Declared after m_profile and so destroyed before it: the process is gone when its profile
    // directory is removed.
    QProcess m_brimvale;

    QString configFile() const {
        return m_profile.filePath(QStringLiteral("XDG_CONFIG_HOME/BrimvaleApp/defaults.json"));
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
        // Starting from the system environment keeps values such as DISPLAY; just the five
        // directories below are replaced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // Each variable's name doubles as its directory name, so HOME becomes HOME inside the
            // temporary profile.
            const QString path = m_profile.filePath(QLatin1String(name));
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        QDir().mkpath(QFileInfo(configFile()).path());
        QFile defaults(configFile());
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        // The first-run tutorial would take the focus from the shelf list.
        defaults.write("{\"hasSeenTutorial\":true}");
        // Closing flushes the text to disk before the program starts and can read it.
        defaults.close();
        m_brimvale.setProcessEnvironment(env);
        m_brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(m_brimvale);
        m_brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(m_brimvale.waitForStarted());
    }
    void cleanupTestCase() {
        // Also the state of a process that never started, which leaves nothing to end.
        if (m_brimvale.state() == QProcess::NotRunning)
            return;
        m_brimvale.terminate();
        QVERIFY(RunningBrimvale::ended(m_brimvale));
    }

    // One scenario in a fixed order, each step using windows the earlier ones opened. The program
    // is a separate process, so results are polled, and the assignments inside the conditions keep
    // the last value read.
    void settingsFromTheTrayListTakeEffectAtOnce() {
        QRect icon;
        // The tray icon is recognised by being at most 64 by 64; the width check keeps out empty
        // rectangles, which would also pass those limits. The long limit covers program start.
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = visibleWindow([](QRect r) {
                                       return r.width() > 0 && r.width() <= 64 && r.height() <= 64;
                                   })).isEmpty(),
                                 20'000);
        auto isList = [](QRect r) { return r.width() == ShelfView::listWidth; };
        click(icon.center());
        QRect list;
        QTRY_VERIFY_WITH_TIMEOUT(!(list = visibleWindow(isList)).isEmpty(), 10'000);
        // A shelf to watch: "New shelf" at the right end of the list's header.
        click(list.topLeft() + QPoint(ShelfView::listWidth - 21, 16));
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles().size(), 1, 10'000);
        const QRect shelf = shelfWindow();
        QVERIFY(!shelf.isEmpty());
        // The width before any size change, which the large size must exceed.
        const int compactWidth = shelf.width();

        // The copies that tell where the controls are.
        ShelfManager manager;
        // WA_DontShowOnScreen lets show() lay the copy out without putting a window on the
        // display, so its controls have real positions to measure.
        ShelfView measureList(manager, {});
        measureList.setAttribute(Qt::WA_DontShowOnScreen);
        measureList.show();
        auto* settingsButton = measureList.findChild<QToolButton*>(QStringLiteral("settingsButton"));
        QVERIFY(settingsButton);
        SettingsView measureSettings(manager);
        measureSettings.setAttribute(Qt::WA_DontShowOnScreen);
        measureSettings.show();

        // Settings from the list.
        if ((list = visibleWindow(isList)).isEmpty()) {
            // The list may have closed since the shelf was made; the icon opens it again.
            click(icon.center());
            QTRY_VERIFY_WITH_TIMEOUT(!(list = visibleWindow(isList)).isEmpty(), 10'000);
        }
        // Measured from the bottom, so the copy and the real list may differ in height. A button
        // centred at y 580 in a copy 600 high gives -20; in a real list with top 100 and height
        // 400, bottom() is 499, so the click lands at 500 - 20 = 480.
        const QPoint fromBottom = centreIn(&measureList, settingsButton) - QPoint(0, measureList.height());
        click(QPoint(list.left(), list.bottom() + 1) + fromBottom);
        auto isSettings = [](QRect r) {
            return r.size() == QSize(SettingsView::windowWidth, SettingsView::windowHeight);
        };
        QRect settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = visibleWindow(isSettings)).isEmpty(), 10'000);

        // Every tab shows a pane of its own.
        QList<QImage> seen;
        const QList<QToolButton*> tabButtons =
            measureSettings.findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^tab-")));
        // Without this count, an empty list would skip the loop and pass.
        QCOMPARE(tabButtons.size(), 7);
        for (QToolButton* button : tabButtons) {
            click(settings.topLeft() + centreIn(&measureSettings, button));
            QImage shown;
            // Each poll grabs again until the image differs from every earlier pane's. The first
            // tab passes at once because seen is empty.
            QTRY_VERIFY_WITH_TIMEOUT(!seen.contains(shown = grab(settings)), 5'000);
            seen.append(shown);
        }

        // Appearance: the onyx tile and the large size, seen on the open shelf at once.
        QToolButton* appearanceTab =
            measureSettings.findChild<QToolButton*>(QStringLiteral("tab-paintbrush"));
        click(settings.topLeft() + centreIn(&measureSettings, appearanceTab));
        // The click changes just the real program; the copy must be switched too, so that this
        // pane is laid out when measured.
        measureSettings.tabs()->setCurrentIndex(2);
        auto* pane = qobject_cast<AppearancePane*>(measureSettings.pane(2));
        QVERIFY(pane);
        QCoreApplication::processEvents();
        // Taken before the swatch is clicked, or there would be no old look to compare with.
        const QImage shelfBefore = grab(shelf);
        click(settings.topLeft() + centreIn(&measureSettings, pane->swatches().at(3)));
        QTRY_VERIFY_WITH_TIMEOUT(grab(shelfWindow()) != shelfBefore, 5'000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Opened anew on each poll; a failed open counts as not saved yet. The match needs
                // the single space after the colon.
                QFile file(configFile());
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"theme\": \"onyx\"");
            }(),
            5'000);

        auto* large = pane->findChild<QRadioButton*>(QStringLiteral("shelfSize1"));
        QVERIFY(large);
        // Aims 8 pixels from the left edge, at the indicator, since the centre of a stretched
        // button can lie beyond its label.
        const QPoint largeAt = large->mapTo(&measureSettings, QPoint(8, large->height() / 2));
        click(settings.topLeft() + largeAt);
        QTRY_VERIFY_WITH_TIMEOUT(shelfWindow().width() > compactWidth, 5'000);
        // The shelf grows to the large width and back, its top edge where it was.
        QTRY_COMPARE_WITH_TIMEOUT(shelfWindow().width(), 260, 5'000);
        QCOMPARE(shelfWindow().top(), shelf.top());
        auto* compact = pane->findChild<QRadioButton*>(QStringLiteral("shelfSize0"));
        QVERIFY(compact);
        click(settings.topLeft() + compact->mapTo(&measureSettings, QPoint(8, compact->height() / 2)));
        QTRY_COMPARE_WITH_TIMEOUT(shelfWindow().width(), 220, 5'000);
        QCOMPARE(shelfWindow().top(), shelf.top());
        click(settings.topLeft() + largeAt);
        QTRY_COMPARE_WITH_TIMEOUT(shelfWindow().width(), 260, 5'000);

        // Shortcuts: a new-shelf key recorded in the pane works at once, from any program.
        QToolButton* shortcutsTab = measureSettings.findChild<QToolButton*>(QStringLiteral("tab-command"));
        QVERIFY(shortcutsTab);
        click(settings.topLeft() + centreIn(&measureSettings, shortcutsTab));
        measureSettings.tabs()->setCurrentIndex(3);
        QWidget* shortcuts = measureSettings.pane(3);
        QVERIFY(shortcuts);
        auto* recorder = shortcuts->findChild<QWidget*>(QStringLiteral("newShelfRecorder"));
        QVERIFY(recorder);
        // Searched inside this recorder, so a field of the same name elsewhere in the pane cannot
        // be picked.
        auto* field = recorder->findChild<QWidget*>(QStringLiteral("hotkeyRecorderField"));
        QVERIFY(field);
        QCoreApplication::processEvents();
        const QPoint fieldAt = settings.topLeft() + centreIn(&measureSettings, field);
        // Both clicks come from one xdotool run, close enough together to count as a double click.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(fieldAt.x()), QString::number(fieldAt.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
        // Gives the program time to handle the double click before the keys arrive.
        QTest::qWait(300);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+b")});
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Looks for the setting's name, not the combination, which the key press below
                // puts to use.
                QFile file(configFile());
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("customGlobalCombos_json");
            }(),
            5'000);
        // Away from the field, so the press reaches the global grab rather than the recorder.
        click(settings.topLeft() + centreIn(&measureSettings, shortcutsTab));
        const qsizetype before = X11Probe::visibleShelfWindowRoles().size();
        QVERIFY(RunningBrimvale::pressUntilNewShelf(
            [] {
                run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+b")});
            },
            [] { return X11Probe::visibleShelfWindowRoles().size(); }));
        // Exactly one more, so a press that opened two shelves would fail.
        QCOMPARE(X11Probe::visibleShelfWindowRoles().size(), before + 1);
    }
};

// Supplies the QApplication that the measuring copies need as widgets.
QTEST_MAIN(TestSettingsWindowX11)
#include "tst_settingswindow_x11.moc"
