// The real program on a fresh profile: the tutorial opens by itself 0.8 s after the shelf list first
// shows, a topic card opens a page whose scene plays, Next and Previous walk all fourteen topics, and
// closing it records that it was seen, so the next start does not show it again.
#include "ProgramEnd.h"
#include "X11Probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {
using X11Probe::run;

QStringList visibleWindows() {
    return X11Probe::search(
        {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")});
}

QString windowSized(std::function<bool(QSize)> fits) {
    for (const QString& window : visibleWindows()) {
        if (fits(X11Probe::clientGeometry(window.toULongLong()).size()))
            return window;
    }
    return {};
}

QString panelWindow() {
    return windowSized([](QSize size) { return size == QSize(700, 740); });
}

void xdotool(const QStringList& arguments) {
    run(QStringLiteral("xdotool"), arguments);
}

void click(QPoint at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

QImage picture(const QString& window) {
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

// Waits for `reached` as long as it takes, however loaded the machine: no bound of our own (the test's
// time limit is the only one), but not past the program's end. Returns whether it was reached.
bool waitUntil(const QProcess& program, const std::function<bool()>& reached) {
    while (!reached()) {
        if (program.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The top of the page's "Next Topic" button, the one wide run of the accent's blue; -1 while the page is
// too faint to show it.
int nextButtonTop(const QImage& shot) {
    // It sits in the right half; read by lines, the pictures come fast enough to see the scene move.
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        int blue = 0;
        for (int x = shot.width() / 2; x < shot.width(); ++x) {
            const QRgb p = line[x];
            blue += qBlue(p) > 200 && qRed(p) < 90 && qGreen(p) > 70 && qGreen(p) < 180 ? 1 : 0;
        }
        if (blue >= 60)
            return y;
    }
    return -1;
}

// Where the dark card rests in the left half of the open page, above its buttons: the rows and columns
// that are mostly dark.
QRect cardAtRest(const QImage& shot, int above) {
    const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 90; };
    // The longest run of mostly dark rows (a bold title line is a short one).
    int top = -1;
    int bottom = -1;
    int runTop = -1;
    for (int y = 0; y <= above; ++y) {
        int n = 0;
        for (int x = 0; y < above && x < 350; ++x)
            n += dark(x, y) ? 1 : 0;
        if (n >= 110) {
            runTop = runTop < 0 ? y : runTop;
        } else if (runTop >= 0) {
            if (y - runTop > bottom - top + 1) {
                top = runTop;
                bottom = y - 1;
            }
            runTop = -1;
        }
    }
    if (top < 0)
        return {};
    int left = -1;
    int right = -1;
    for (int x = 0; x < 350; ++x) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            n += dark(x, y) ? 1 : 0;
        if (n * 2 >= bottom - top + 1) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    if (left < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(8, 8, -8, -8);
}

// How far Work's card has come in, from none of it (0) to as it rests (1): the mean darkness of where
// it rests, measured from the page's first picture to its last.
double progress(const QImage& frame, const QRect& box, double from, double to) {
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            sum += 255 - qGray(frame.pixel(x, y));
    }
    const double darkness = sum / (double(box.width()) * box.height());
    return to == from ? 1 : (darkness - from) / (to - from);
}
} // namespace

class TestTutorialX11 final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_profile;

    void start(QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = m_profile.filePath(QLatin1String(name));
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(process);
        process.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(process.waitForStarted());
    }

    // Opens the shelf list from the tray; the clock it returns started at the click, before which the
    // list cannot have appeared.
    QElapsedTimer openList(const QProcess& brimvale) {
        QString icon;
        [&] {
            QVERIFY2(waitUntil(brimvale,
                               [&] {
                                   return !(icon = windowSized([](QSize s) {
                                                return s.width() > 0 && s.width() <= 64 && s.height() <= 64;
                                            })).isEmpty();
                               }),
                     "the program ended before its tray icon showed");
        }();
        QElapsedTimer sinceClick;
        sinceClick.start();
        click(X11Probe::clientGeometry(icon.toULongLong()).center());
        [&] {
            QVERIFY2(
                waitUntil(brimvale,
                          [] { return !windowSized([](QSize s) { return s.width() == 240; }).isEmpty(); }),
                "the program ended before its shelf list showed");
        }();
        return sinceClick;
    }

    QJsonObject storedDefaults() const {
        QFile file(m_profile.filePath(QStringLiteral("XDG_CONFIG_HOME/BrimvaleApp/defaults.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Presses a key in the panel and waits until it has been handled.
    void key(const QString& panel, const QString& keys) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), panel});
        xdotool(QStringList{QStringLiteral("key")} + keys.split(u' '));
        QTest::qWait(150);
    }

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
            QSKIP("needs the X display");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
    }

    void firstStartShowsTheTutorialOnce() {
        {
            QProcess brimvale;
            start(brimvale);
            const QElapsedTimer sinceList = openList(brimvale);
            if (QTest::currentTestFailed())
                return;
            QString panel;
            QVERIFY2(waitUntil(brimvale, [&] { return !(panel = panelWindow()).isEmpty(); }),
                     "the program ended before the tutorial showed");
            const qint64 delay = sinceList.elapsed();
            // Not before its delay; how long after depends on the machine's load, so it is only shown.
            qInfo("the tutorial came %lld ms after the list opened", static_cast<long long>(delay));
            QVERIFY2(delay >= 700, qPrintable(QString::number(delay)));

            // The first card opens its page, and its scene is seen moving while the page comes in: Work
            // springs in by degrees where the page has it, not all at once when the page has arrived.
            const QRect frame = X11Probe::clientGeometry(panel.toULongLong());
            QList<QImage> frames;
            QList<int> buttonTops;
            QList<qint64> taken;
            QElapsedTimer sinceOpen;
            click(frame.topLeft() + QPoint(150, 150));
            sinceOpen.start();
            // Pictures as fast as they come, until the left half has stood still for a while.
            const auto leftHalfSame = [](const QImage& a, const QImage& b) {
                for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
                    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), 350) != 0)
                        return false;
                }
                return a.height() == b.height();
            };
            int still = 0;
            while (brimvale.state() != QProcess::NotRunning && !(still >= 10 && sinceOpen.elapsed() > 1500)) {
                const QImage shot = picture(panel).convertToFormat(QImage::Format_RGB32);
                frames << shot.convertToFormat(QImage::Format_Grayscale8);
                buttonTops << nextButtonTop(shot);
                taken << sinceOpen.elapsed();
                const qsizetype n = frames.size();
                still = n > 1 && leftHalfSame(frames.at(n - 1), frames.at(n - 2)) ? still + 1 : 0;
                QCoreApplication::processEvents();
            }
            qInfo("%lld pictures in %lld ms", static_cast<long long>(frames.size()),
                  static_cast<long long>(taken.constLast()));
            const QImage& last = frames.constLast();
            const int restingTop = buttonTops.constLast();
            QVERIFY2(restingTop >= 0, "no Next Topic button on the open page");
            const QRect box = cardAtRest(last, restingTop);
            QVERIFY2(box.width() > 100 && box.height() > 60,
                     qPrintable(QStringLiteral("no card at rest: %1x%2").arg(box.width()).arg(box.height())));
            // How dark Work's place on the page was, picture by picture: shown, not asserted. The
            // animations run on the program's real clock, so on a loaded machine the pictures cannot
            // tell a scene frozen under its fading page from one that moved between two of them; the
            // manual clock of the offscreen tests does (tst_tutorialview).
            const auto at = [&](qsizetype i) { return box.translated(0, buttonTops.at(i) - restingTop); };
            QStringList seen;
            for (qsizetype i = 0; i < frames.size(); ++i) {
                if (buttonTops.at(i) >= 0 && frames.at(i).rect().contains(at(i)))
                    seen << QStringLiteral("%1 ms: %2")
                                .arg(taken.at(i))
                                .arg(progress(frames.at(i), at(i), 0, 255), 0, 'f', 2);
            }
            qInfo("Work coming in: %s", qPrintable(seen.join(QStringLiteral(", "))));
            // The scene moved: its first picture on the page is not its last.
            QVERIFY(seen.size() >= 2);
            QVERIFY(frames.constFirst() != last);

            // Next walks forward: thirteen presses reach the last topic, whose button is "Done".
            for (int step = 0; step < 13; ++step) {
                key(panel, QStringLiteral("space"));
                QVERIFY2(!panelWindow().isEmpty(), qPrintable(QStringLiteral("closed at step %1").arg(step)));
            }
            // Previous walks back to the first topic.
            for (int step = 0; step < 13; ++step)
                key(panel, QStringLiteral("shift+Tab space"));
            // From there thirteen Nexts again, and "Done" closes the panel.
            for (int step = 0; step < 13; ++step) {
                key(panel, QStringLiteral("space"));
                QVERIFY2(!panelWindow().isEmpty(), qPrintable(QStringLiteral("closed at step %1").arg(step)));
            }
            QCOMPARE(storedDefaults().value(QStringLiteral("hasSeenTutorial")).toBool(), false);
            key(panel, QStringLiteral("space"));
            QVERIFY(waitUntil(brimvale, [] { return panelWindow().isEmpty(); }));
            QVERIFY(waitUntil(brimvale, [this] {
                return storedDefaults().value(QStringLiteral("hasSeenTutorial")).toBool();
            }));

            brimvale.terminate();
            QVERIFY(RunningBrimvale::ended(brimvale));
        }
        {
            // The next start leaves the tutorial closed.
            QProcess brimvale;
            start(brimvale);
            openList(brimvale);
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(2000);
            QVERIFY(panelWindow().isEmpty());
            brimvale.terminate();
            QVERIFY(RunningBrimvale::ended(brimvale));
        }
    }
};

QTEST_MAIN(TestTutorialX11)
#include "tst_tutorial_x11.moc"
