// The test environment itself: widgets are really shown and driven offscreen, in a private home.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

// Checks the surroundings the other widget tests rest on: first the platform, home and session
// bus, then that a synthetic click reaches a button that is really shown.
class TestOffscreenWidget final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOffscreenInAPrivateHome() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        const QString home = QDir::homePath();
        QVERIFY(home.contains(QStringLiteral("brimvale-test.")));
        // Section 0 to -2 drops the last path part, so with a home of /tmp/brimvale-test.X/home
        // the data folder need only lie under /tmp/brimvale-test.X.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                    .startsWith(home.section('/', 0, -2)));
        QVERIFY(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    }

    void clickReachesAShownButton() {
        QPushButton button(QStringLiteral("Go"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] { ++clicks; });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // A grab is measured in device pixels, hence the ratio.
        QCOMPARE(button.grab().size(), button.size() * button.devicePixelRatio());
    }
};

QTEST_MAIN(TestOffscreenWidget)
#include "tst_offscreen_widget.moc"
