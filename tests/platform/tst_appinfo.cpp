// The information file: the one built into the program, and other files given to the constructor.
#include "platform/AppInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAppInfo final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected values are macros of the build, so the same test holds for a build with feeds
    // and for one without.
    void builtInFileCarriesTheBuildsVersionAndFeeds() {
        const AppInfo& info = AppInfo::main();
        QVERIFY(info.isValid());
        QCOMPARE(info.shortVersion(), QStringLiteral(BRIMVALE_VERSION));
        QCOMPARE(info.version(), QStringLiteral(BRIMVALE_VERSION));
        // A feed is there exactly when the build was given one.
        QCOMPARE(info.feedURL().value_or(QString()), QStringLiteral(BRIMVALE_FEED_URL_VALUE));
        // The comparison above can't tell an absent feed from one stored as empty text, since
        // value_or turns both into an empty string. This line does: an empty macro must give no
        // value at all.
        QCOMPARE(info.feedURL().has_value(), !QStringLiteral(BRIMVALE_FEED_URL_VALUE).isEmpty());
        QCOMPARE(info.nightlyFeedURL().value_or(QString()), QStringLiteral(BRIMVALE_NIGHTLY_FEED_URL_VALUE));
    }

    void valuesKeepTheirKinds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<bool>("hasFeed");
        QTest::newRow("complete")
            << QByteArray("{\"CFBundleShortVersionString\":\"3.0.0-nightly.7\","
                          "\"CFBundleVersion\":\"301\",\"SUFeedURL\":\"https://example.org/a.xml\"}")
            << true << "3.0.0-nightly.7" << true;
        // A value of the wrong kind is dropped alone. The 5 is not turned into "5", and the
        // version beside it still reads as "1.0".
        QTest::newRow("number under the feed key")
            << QByteArray("{\"CFBundleShortVersionString\":\"1.0\",\"SUFeedURL\":5}") << true << "1.0"
            << false;
        // The number 2 does not become the text "2": shortVersion() is empty, yet the file still
        // counts as valid.
        QTest::newRow("number as version")
            << QByteArray("{\"CFBundleShortVersionString\":2}") << true << "" << false;
        QTest::newRow("not JSON") << QByteArray("CFBundleShortVersionString = 1.0") << false << "" << false;
        // Well-formed JSON is not enough for isValid(): the top level has to be an object.
        QTest::newRow("an array") << QByteArray("[\"1.0\"]") << false << "" << false;
    }
    void valuesKeepTheirKinds() {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QString, shortVersion);
        QFETCH(bool, hasFeed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Info.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // QFile buffers its writes, so the file is closed before AppInfo opens the same path;
        // otherwise it could read an empty file.
        file.close();

        const AppInfo info(path);
        QCOMPARE(info.isValid(), valid);
        QCOMPARE(info.shortVersion(), shortVersion);
        QCOMPARE(info.feedURL().has_value(), hasFeed);
    }

    // The constructor reports nothing itself. A path that can't be read gives an object whose
    // isValid() is false and whose values are empty.
    void missingFileHasNoValues() {
        const AppInfo info(QStringLiteral("/nonexistent/Info.json"));
        QVERIFY(!info.isValid());
        QVERIFY(info.shortVersion().isEmpty());
        QVERIFY(!info.feedURL());
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
