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

namespace {
using X11Probe::run;

QStringList visibleWindows() {
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--class"), QStringLiteral("brimvale")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
        process.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(process.waitForStarted());
    }

    // Opens the shelf list from the tray; the clock it returns started at the click, before which the
    // list cannot have appeared.
    QElapsedTimer openList() {
        QString icon;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!(icon = windowSized([](QSize s) {
                                           return s.width() > 0 && s.width() <= 64 && s.height() <= 64;
                                       })).isEmpty(),
                                     20'000);
        }();
        QElapsedTimer sinceClick;
        sinceClick.start();
        click(X11Probe::clientGeometry(icon.toULongLong()).center());
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!windowSized([](QSize s) { return s.width() == 240; }).isEmpty(),
                                     10'000);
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
            const QElapsedTimer sinceList = openList();
            if (QTest::currentTestFailed())
                return;
            QString panel;
            QTRY_VERIFY_WITH_TIMEOUT(!(panel = panelWindow()).isEmpty(), 10'000);
            const qint64 delay = sinceList.elapsed();
            // Not before its delay; how long after depends on the machine's load, so it is only shown.
            qInfo("the tutorial came %lld ms after the list opened", static_cast<long long>(delay));
            QVERIFY2(delay >= 700, qPrintable(QString::number(delay)));

            // The first card opens its page; its scene moves.
            const QRect frame = X11Probe::clientGeometry(panel.toULongLong());
            click(frame.topLeft() + QPoint(150, 150));
            QTest::qWait(100);
            const QImage early = picture(panel);
            QTest::qWait(400);
            QVERIFY(picture(panel) != early);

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
            QTRY_VERIFY_WITH_TIMEOUT(panelWindow().isEmpty(), 5'000);
            QTRY_COMPARE_WITH_TIMEOUT(storedDefaults().value(QStringLiteral("hasSeenTutorial")).toBool(),
                                      true, 5'000);

            brimvale.terminate();
            QVERIFY(RunningBrimvale::ended(brimvale));
        }
        {
            // The next start leaves the tutorial closed.
            QProcess brimvale;
            start(brimvale);
            openList();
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
