// The updater against real HTTP served from inside the test on 127.0.0.1.
#include "platform/Updater.h"

#include "FeedServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
// feedWith() declares the prefix once on the root element, so the output of item() is only valid
// XML inside such a feed.
const QByteArray sparkleNs = "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"";

QByteArray feedWith(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" " + sparkleNs +
           "><channel><title>Brimvale</title>" + items + "</channel></rss>\n";
}

// The texts are inserted without escaping. Notes go into a CDATA section, so markup and entities
// in them reach the parser as plain characters, but they must not contain the sequence that closes
// the section.
QByteArray item(const QByteArray& version, const QByteArray& shortVersion, const QByteArray& url,
                const QByteArray& notes = {}) {
    return "<item><title>Brimvale " + shortVersion + "</title><sparkle:version>" + version +
           "</sparkle:version><sparkle:shortVersionString>" + shortVersion +
           "</sparkle:shortVersionString><description><![CDATA[" + notes +
           "]]></description><enclosure url=\"" + url +
           "\" length=\"10\" type=\"application/octet-stream\"/></item>";
}

// Signals of one updater, and the one report a check ends in.
struct Reports {
    // The spies connect here, so a Reports has to be built before the check whose signals it is to
    // count.
    explicit Reports(Updater& u)
        : found(&u, &Updater::updateFound)
        , upToDate(&u, &Updater::noUpdateFound)
        , aborted(&u, &Updater::updateAborted) {}
    // Adds up the three possible endings, so a check that wrongly ended in two different ways
    // would count as 2.
    int count() const { return int(found.size() + upToDate.size() + aborted.size()); }
    // Returns at once if a report is already there. A test that waits for a second one must wait
    // for count() to reach 2 instead.
    bool waitForOne() {
        return QTest::qWaitFor([this] { return count() > 0; }, 10'000);
    }
    // The message is the first argument of the first abort; it is empty if no check was aborted.
    QString error() const { return aborted.isEmpty() ? QString() : aborted.first().first().toString(); }

    QSignalSpy found;
    QSignalSpy upToDate;
    QSignalSpy aborted;
};

// Uses one version for both version keys. With an empty feed the SUFeedURL key is left out
// altogether, which is how a build without a feed is imitated.
AppInfo infoWithVersion(const QString& version, const QString& feed = {}) {
    QByteArray json = "{\"CFBundleShortVersionString\":\"" + version.toUtf8() + "\",\"CFBundleVersion\":\"" +
                      version.toUtf8() + "\"";
    if (!feed.isEmpty())
        json += ",\"SUFeedURL\":\"" + feed.toUtf8() + "\"";
    return InfoFile(json + "}").info();
}
} // namespace

class TestUpdater final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionsCompareByNumericComponents_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("equal") << "1.2.3"
                               << "1.2.3" << 0;
        QTest::newRow("ten after nine") << "1.10"
                                        << "1.9" << 1;
        // The absent third component of "1.2" is taken as 0, so the two are equal rather than the
        // longer one being newer.
        QTest::newRow("missing counts as zero") << "1.2"
                                                << "1.2.0" << 0;
        QTest::newRow("longer and newer") << "1.2.1"
                                          << "1.2" << 1;
        QTest::newRow("major wins") << "2"
                                    << "1.99.99" << 1;
        // 9 is less than 10 as a number, though as text "9" would sort after "10".
        QTest::newRow("older") << "0.9.9"
                               << "0.10.0" << -1;
        QTest::newRow("build numbers") << "112"
                                       << "98" << 1;
    }
    void versionsCompareByNumericComponents() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = compareVersions(a, b);
        // Reduces the result to -1, 0 or 1, since its sign is what counts and not its size.
        QCOMPARE((result > 0) - (result < 0), sign);
        // Swapping the arguments must flip the sign. For "1.10" and "1.9" the swapped call is
        // negative, and negating it gives 1 again.
        QCOMPARE((-compareVersions(b, a) > 0) - (-compareVersions(b, a) < 0), sign);
    }

    void appcastKeepsItemsThatNameAVersionAndADownload() {
        // Five items go in and three come out, in feed order: the second has no enclosure and the
        // fourth has no version, so both are dropped without failing the whole feed.
        const QByteArray feed =
            feedWith(item("5", "1.5", "https://example.org/a.tar.gz", "<p>One &amp; two</p>") +
                     "<item><sparkle:version>9</sparkle:version><title>no download</title></item>"
                     "<item><enclosure url=\"https://example.org/b.tar.gz\" sparkle:version=\"7\" "
                     "sparkle:shortVersionString=\"1.7\"/></item>"
                     "<item><enclosure url=\"https://example.org/c.tar.gz\"/><title>no version</title></item>"
                     "<item><other:version xmlns:other=\"urn:x\">99</other:version>"
                     "<enclosure url=\"https://example.org/d.tar.gz\" sparkle:version=\"8\"/></item>");
        QString error;
        const auto items = parseAppcast(feed, &error);
        // The result is optional and has to be checked before it is dereferenced below; on failure
        // the parser's own message is shown.
        QVERIFY2(items, qPrintable(error));
        QCOMPARE(items->size(), 3);
        QCOMPARE(items->at(0).version, QStringLiteral("5"));
        QCOMPARE(items->at(0).displayVersion(), QStringLiteral("1.5"));
        QCOMPARE(items->at(0).downloadURL, QUrl(QStringLiteral("https://example.org/a.tar.gz")));
        // The entity stays undecoded because it stood inside CDATA, where XML does not expand it.
        QCOMPARE(items->at(0).releaseNotes, QStringLiteral("<p>One &amp; two</p>"));
        // Versions given only as attributes of the enclosure count too.
        QCOMPARE(items->at(1).version, QStringLiteral("7"));
        QCOMPARE(items->at(1).displayVersion(), QStringLiteral("1.7"));
        // An element of another namespace is not the version.
        QCOMPARE(items->at(2).version, QStringLiteral("8"));
        // Without a short version string the plain version is displayed.
        QCOMPARE(items->at(2).displayVersion(), QStringLiteral("8"));
    }

    void checkReportsExactlyOnce_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // For "found" this is the displayed version, for "error" the beginning of the message; for
        // "upToDate" it is not looked at.
        QTest::addColumn<QString>("detail");

        const QByteArray two =
            item("0.2.0", "0.2.0", "https://example.org/brimvale-0.2.0.tar.gz", "Faster shelves.");
        // The version and the displayed version differ here, so the row that uses this item shows
        // that 0.3.0 is compared but "0.3 beta" is reported.
        const QByteArray three = item("0.3.0", "0.3 beta", "https://example.org/brimvale-0.3.0.tar.gz");
        const QByteArray old = item("0.0.9", "0.0.9", "https://example.org/old.tar.gz");
        QTest::newRow("found") << QByteArray("200 OK") << feedWith(old + two) << "found"
                               << "0.2.0";
        QTest::newRow("the newest item wins, wherever it stands")
            << QByteArray("200 OK") << feedWith(two + three + old) << "found"
            << "0.3 beta";
        // The installed version is 0.1.0 and the feed offers 0.1. The missing component counts as
        // zero, so this is no update.
        QTest::newRow("same version")
            << QByteArray("200 OK") << feedWith(item("0.1", "0.1", "https://example.org/x.tar.gz"))
            << "upToDate"
            << "";
        QTest::newRow("only older") << QByteArray("200 OK") << feedWith(old) << "upToDate"
                                    << "";
        // A feed without items is a valid answer and not an error.
        QTest::newRow("no items") << QByteArray("200 OK") << feedWith({}) << "upToDate"
                                  << "";
        QTest::newRow("malformed XML")
            << QByteArray("200 OK") << QByteArray("<rss><channel><item></channel>") << "error"
            << "The update feed could not be parsed";
        // This is well-formed XML, so it is the missing feed structure that has to be noticed.
        QTest::newRow("not a feed") << QByteArray("200 OK") << QByteArray("<html><body>hello</body></html>")
                                    << "error"
                                    << "The update feed could not be parsed";
        // The body would be a good feed with a newer version, so the row fails if the status is
        // not looked at before the body.
        QTest::newRow("server error") << QByteArray("500 Internal Server Error") << feedWith(two) << "error"
                                      << "The update feed returned HTTP 500.";
        QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("gone") << "error"
                                   << "The update feed returned HTTP 404.";
    }
    void checkReportsExactlyOnce() {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(QString, detail);

        FeedServer server;
        server.status = status;
        server.body = body;
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), server.url()));
        Reports reports(updater);
        updater.checkForUpdates();
        updater.checkForUpdates(); // folded into the running check
        // Signals must not be sent from inside checkForUpdates(), so that a caller can finish its
        // own work first.
        QCOMPARE(reports.count(), 0);
        QVERIFY(updater.isChecking());
        QVERIFY(reports.waitForOne());
        // Keeps the event loop running a little longer, so that a surplus report or connection
        // would show in the counts below.
        QTest::qWait(50);
        QCOMPARE(reports.count(), 1);
        // Two calls but one connection: the second call did not start a request of its own.
        QCOMPARE(server.connections, 1);
        QVERIFY(!updater.isChecking());
        QVERIFY(server.lastRequest.startsWith("GET /appcast.xml HTTP/1.1\r\n"));

        if (outcome == QLatin1StringView("found")) {
            QCOMPARE(reports.found.size(), 1);
            const auto found = reports.found.first().first().value<AppcastItem>();
            QCOMPARE(found.displayVersion(), detail);
            QCOMPARE(reports.found.first().at(1).toBool(), true); // the user asked
        } else if (outcome == QLatin1StringView("upToDate")) {
            QCOMPARE(reports.upToDate.size(), 1);
        } else {
            // Only the beginning is compared, because a parse error may go on with details of the
            // parser.
            QVERIFY2(reports.error().startsWith(detail), qPrintable(reports.error()));
        }
    }

    void oversizedFeedIsAbandoned_data() {
        QTest::addColumn<bool>("declareLength");
        // A declared length can be judged from the header, while an undeclared one shows only as
        // the bytes arrive. Both ways must end in the same message.
        QTest::newRow("declared length") << true;
        QTest::newRow("undeclared length") << false;
    }
    void oversizedFeedIsAbandoned() {
        QFETCH(bool, declareLength);
        FeedServer server;
        server.declareLength = declareLength;
        // 64 KiB of spaces is four times the limit set below. Blanks between elements are harmless
        // in XML, so without the limit this feed would be read and version 9 reported as found.
        server.body = feedWith(QByteArray(64 * 1024, ' ') + item("9", "9", "https://example.org/x"));
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), server.url()));
        updater.setMaximumFeedSize(16 * 1024);
        Reports reports(updater);
        updater.checkForUpdates();
        QVERIFY(reports.waitForOne());
        QTest::qWait(50);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.error(), QStringLiteral("The update feed is too large."));
    }

    void silentServerHitsTheTimeout() {
        // Time stands still for the updater until advance() is called. Declared first, the clock
        // is destroyed last, after the updater that uses it.
        ScopedManualScheduler clock;
        FeedServer server;
        server.silent = true;
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), server.url()));
        updater.setTimeoutMs(10'000);
        Reports reports(updater);
        updater.checkForUpdates();
        // Network traffic runs in real time and not on the manual clock, so the request must have
        // reached the server before the clock is moved.
        QTRY_VERIFY(!server.lastRequest.isEmpty());
        // One millisecond short of the limit nothing may be reported; the next step makes it
        // exactly 10,000.
        clock->advance(9'999);
        QCOMPARE(reports.count(), 0);
        clock->advance(1);
        // The event loop does not run between the step and this check, so the report has to come
        // straight from the timer.
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.error(), QStringLiteral("The update feed did not answer in time."));
        QVERIFY(!updater.isChecking());
        // The finished check must leave no timer behind.
        QCOMPARE(clock->pendingCount(), 0);
    }

    void feedsThatMayNotBeReadAreRefusedWithoutConnecting_data() {
        QTest::addColumn<QString>("feed"); // %1 is the test server's port
        QTest::addColumn<QString>("error");
        // Plain http is accepted for the loopback address the test server uses, but not for a host
        // name, even one that normally leads to the same machine.
        QTest::newRow("http by name") << "http://localhost:%1/appcast.xml"
                                      << "The update feed must be read over https.";
        QTest::newRow("http elsewhere") << "http://192.0.2.7:%1/appcast.xml"
                                        << "The update feed must be read over https.";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "The update feed must be read over https.";
        // The space in the host makes the address invalid, which is reported before the scheme
        // matters.
        QTest::newRow("not a URL") << "https://exa mple.org:%1/"
                                   << "The update feed URL is invalid.";
        // Without a scheme and a host this counts as no valid address, rather than as one with the
        // wrong scheme.
        QTest::newRow("relative") << "appcast.xml"
                                  << "The update feed URL is invalid.";
    }
    void feedsThatMayNotBeReadAreRefusedWithoutConnecting() {
        QFETCH(QString, feed);
        QFETCH(QString, error);
        FeedServer server;
        // Version 9 would be an update, so a feed read by mistake would show up as found instead
        // of as an error.
        server.body = feedWith(item("9", "9", "https://example.org/x"));
        // A row without %1 comes out of arg() unchanged; Qt merely logs a warning about it.
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), feed.arg(server.port())));
        Reports reports(updater);
        updater.checkForUpdates();
        QCOMPARE(reports.count(), 0); // never from inside the call
        QVERIFY(reports.waitForOne());
        QCOMPARE(reports.error(), error);
        QTest::qWait(50);
        QCOMPARE(reports.count(), 1);
        // The refusal must come before a socket is opened, not after the answer.
        QCOMPARE(server.connections, 0);
    }

    void redirectAwayFromHttpsIsNotFollowed() {
        // The target offers a newer version, so following the redirect would show both as a found
        // update and as a connection.
        FeedServer target;
        target.body = feedWith(item("9", "9", "https://example.org/x"));
        FeedServer server;
        server.status = "302 Found";
        server.extraHeaders =
            "Location: http://localhost:" + QByteArray::number(target.port()) + "/appcast.xml\r\n";
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), server.url()));
        Reports reports(updater);
        updater.checkForUpdates();
        QVERIFY(reports.waitForOne());
        QCOMPARE(reports.error(),
                 QStringLiteral("The update feed redirected to an address that is not https."));
        QCOMPARE(target.connections, 0);
    }

    void buildWithoutFeedSaysSo() {
        // No feed is passed, so the app info holds no address at all, which has its own message.
        Updater updater(infoWithVersion(QStringLiteral("0.1.0")));
        Reports reports(updater);
        updater.checkForUpdates();
        QVERIFY(reports.waitForOne());
        QCOMPARE(reports.error(), QStringLiteral("The update feed is missing from this build."));
    }

    void providerChoosesTheFeedAtEachCheck() {
        FeedServer stable;
        stable.body = feedWith({});
        FeedServer nightly;
        nightly.body = feedWith(item("0.2", "0.2-nightly.1", "https://example.org/n"));
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), stable.url()));
        bool useNightly = true;
        // An address from the provider takes precedence, and std::nullopt falls back to the one in
        // the app info. The flag is captured by reference, so changing it between two checks
        // changes the next answer.
        updater.setFeedAddressProvider([&]() -> std::optional<QString> {
            return useNightly ? std::optional(nightly.url(QStringLiteral("/appcast-dev.xml"))) : std::nullopt;
        });
        Reports reports(updater);
        updater.checkForUpdates();
        QVERIFY(reports.waitForOne());
        QCOMPARE(reports.found.size(), 1);
        QVERIFY(nightly.lastRequest.startsWith("GET /appcast-dev.xml "));

        useNightly = false;
        updater.checkForUpdates();
        // The first report is still counted, so waitForOne() would return at once here.
        QVERIFY(QTest::qWaitFor([&] { return reports.count() == 2; }, 10'000));
        QCOMPARE(reports.upToDate.size(), 1);
        // Exactly one connection: the stable feed was not asked during the first check.
        QCOMPARE(stable.connections, 1);
    }

    void automaticChecksRunDailyUntilSwitchedOff() {
        ScopedManualScheduler clock;
        FeedServer server;
        server.body = feedWith({});
        Updater updater(infoWithVersion(QStringLiteral("0.1.0"), server.url()));
        Reports reports(updater);
        QSignalSpy switched(&updater, &Updater::automaticallyChecksForUpdatesChanged);

        updater.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(switched.size(), 1);
        // Switching on schedules the first check without delay, but it still needs a turn of the
        // scheduler to run.
        clock->advance(0);
        QVERIFY(reports.waitForOne());
        QCOMPARE(reports.upToDate.size(), 1);
        QCOMPARE(reports.upToDate.first().first().toBool(), false); // not started by the user

        // The clock stood still during the first check, so the next one is due exactly one
        // interval later. One millisecond before that the server must not have been asked again.
        clock->advance(Updater::automaticCheckIntervalMs - 1);
        QTest::qWait(50);
        QCOMPARE(server.connections, 1);
        clock->advance(1);
        QVERIFY(QTest::qWaitFor([&] { return reports.count() == 2; }, 10'000));
        QCOMPARE(server.connections, 2);

        updater.setAutomaticallyChecksForUpdates(false);
        QCOMPARE(switched.size(), 2);
        // Passes the times of two further checks. The cast makes the product 64 bits wide.
        clock->advance(2 * qint64(Updater::automaticCheckIntervalMs));
        QTest::qWait(50);
        QCOMPARE(server.connections, 2);
        QCOMPARE(clock->pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
