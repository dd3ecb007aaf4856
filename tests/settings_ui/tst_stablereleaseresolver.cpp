// The stable release resolver: which item of a feed it picks, and how each failure reads, with the
// feed served over real HTTP on 127.0.0.1.
#include "platform/Scheduler.h"
#include "settings_ui/StableReleaseResolver.h"

#include "FeedServer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
// Binds the sparkle prefix. It has to be on the root element of each document that uses the
// prefix, or the reader meets an undeclared one.
const QByteArray sparkleNs = "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"";
// The one good download address; a test expecting success expects exactly this text after the
// version.
const QByteArray download = "https://downloads.example.org/Brimvale-2.4.1.tar.gz";

// Wraps the content in a complete feed and declares both prefixes on the root, so rows can use
// sparkle: and other: freely. The content goes in as it is, unescaped, which lets a row pass any
// markup.
QByteArray feed(const QByteArray& channelContent) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" " + sparkleNs +
           " xmlns:other=\"urn:other\"><channel><title>Brimvale</title>" + channelContent +
           "</channel></rss>\n";
}

QByteArray shortVersion(const QByteArray& text) {
    return "<sparkle:shortVersionString>" + text + "</sparkle:shortVersionString>";
}

// The address is not escaped, so a caller must not pass a bare ampersand or quote.
QByteArray enclosure(const QByteArray& url) {
    return "<enclosure url=\"" + url + "\" length=\"10\" type=\"application/octet-stream\"/>";
}

// Each item also carries a sparkle:version of 500. It appears in no expected text, so a resolver
// that mistook it for the display version would fail the rows.
QByteArray item(const QByteArray& content) {
    return "<item><title>Release</title><sparkle:version>500</sparkle:version>" + content + "</item>";
}

// The outcome of one resolution as the pane would show it: "version url" or the error text.
QString outcome(StableReleaseResolver& resolver) {
    // Both spies are attached before the start, so an answer given during the call itself, as may
    // happen for a bad address, is caught too.
    QSignalSpy resolved(&resolver, &StableReleaseResolver::resolved);
    QSignalSpy failed(&resolver, &StableReleaseResolver::failed);
    resolver.resolveLatestStableRelease();
    if (!QTest::qWaitFor([&] { return resolved.size() + failed.size() > 0; }, 10'000))
        return QStringLiteral("<no answer>");
    // Keeps the event loop running a little longer, so that a second signal after the first answer
    // is noticed by the count below.
    QTest::qWait(20);
    if (resolved.size() + failed.size() != 1)
        return QStringLiteral("<more than one answer>");
    if (!failed.isEmpty())
        return failed.first().first().value<StableReleaseResolver::Error>().description();
    const auto release = resolved.first().first().value<StableReleaseInfo>();
    return release.displayVersion + u' ' + release.downloadURL.toString();
}

// The argument is a raw JSON value, not a text: empty leaves the key out, 42 gives a number, and a
// string has to bring its own quotes.
AppInfo infoWithFeed(const QByteArray& feedEntry) {
    QByteArray json = "{\"CFBundleShortVersionString\":\"3.0.0-nightly.7\",\"CFBundleVersion\":\"301\"";
    if (!feedEntry.isEmpty())
        json += ",\"SUFeedURL\":" + feedEntry;
    // Keeps every information file made here until the process ends, so it outlives the AppInfo
    // returned from it.
    static QList<std::shared_ptr<InfoFile>> files;
    files.append(std::make_shared<InfoFile>(json + "}"));
    return files.last()->info();
}
} // namespace

// Lets a QVariant carry these types, which is how the spies hand out signal arguments. The macro
// has to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(StableReleaseInfo)
Q_DECLARE_METATYPE(StableReleaseResolver::Error)

class TestStableReleaseResolver final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests, so the types are registered by the time the first spy has to
    // record them.
    void initTestCase() {
        qRegisterMetaType<StableReleaseInfo>();
        qRegisterMetaType<StableReleaseResolver::Error>();
    }

    void picksTheFirstQualifyingItem_data() {
        QTest::addColumn<QByteArray>("document");
        // Either "version url" or the error text, the same form that outcome() returns.
        QTest::addColumn<QString>("expected");
        const QString found = QStringLiteral("2.4.1 ") + QString::fromLatin1(download);
        const QString none = QStringLiteral("No stable download was found in the update feed.");
        QTest::newRow("one item") << feed(item(shortVersion("2.4.1") + enclosure(download))) << found;
        // The parts of an item count in either order.
        QTest::newRow("enclosure before the version")
            << feed(item(enclosure(download) + shortVersion("2.4.1"))) << found;
        // The higher version 9.9 does not help: an item without an enclosure does not qualify, and
        // the search goes on to the next.
        QTest::newRow("first item without enclosure is passed over")
            << feed(item(shortVersion("9.9")) + item(shortVersion("2.4.1") + enclosure(download))) << found;
        // Spaces, a line break and a tab are nothing once trimmed. This item's enclosure is fine,
        // so the blank version alone rules it out.
        QTest::newRow("blank version is passed over")
            << feed(item(shortVersion(" \n\t") + enclosure("https://x.example/1")) +
                    item(shortVersion("2.4.1") + enclosure(download)))
            << found;
        QTest::newRow("enclosure without url is passed over")
            << feed(item(shortVersion("9.9") + "<enclosure length=\"3\"/>") +
                    item(shortVersion("2.4.1") + enclosure(download)))
            << found;
        QTest::newRow("version trimmed")
            << feed(item(shortVersion("   2.4.1\n") + enclosure(download))) << found;
        QTest::newRow("unprefixed version")
            << feed(item("<shortVersionString>2.4.1</shortVersionString>" + enclosure(download))) << found;
        // Same local name but in another namespace, so it does not count, while the unprefixed
        // form in the row above does.
        QTest::newRow("another prefix is not the version")
            << feed(item("<other:shortVersionString>2.4.1</other:shortVersionString>" + enclosure(download)))
            << none;
        // Only the element gives the version; the attribute of the same name is not read.
        QTest::newRow("version as an enclosure attribute only")
            << feed(item("<enclosure url=\"" + download + "\" sparkle:shortVersionString=\"2.4.1\"/>"))
            << none;
        // The version stands in the channel, before the item, and must not be carried into it.
        QTest::newRow("version outside any item is ignored")
            << feed(shortVersion("7.0") + item(enclosure(download))) << none;
        // The second address replaces the first, but the empty one at the end replaces nothing, so
        // the download in the middle stays.
        QTest::newRow("last usable enclosure wins")
            << feed(item(shortVersion("2.4.1") + enclosure("https://old.example/a") + enclosure(download) +
                         "<enclosure url=\"\"/>"))
            << found;
        QTest::newRow("two qualifying items: the first")
            << feed(item(shortVersion("2.4.1") + enclosure(download)) +
                    item(shortVersion("2.3.0") + enclosure("https://downloads.example.org/old")))
            << found;
        // No rss or channel here, just an item two levels down. The replace adds the namespace to
        // the opening tag only, as the closing tag does not match the pattern.
        QTest::newRow("items at any depth") << QByteArray("<feed><group><item>" + shortVersion("2.4.1") +
                                                          enclosure(download) + "</item></group></feed>")
                                                   .replace("<feed>", "<feed " + sparkleNs + ">")
                                            << found;
        // The outer item collects 1.0, then the inner start tag drops it. The inner item has an
        // enclosure but no version, and the outer one has nothing left when it ends, so neither
        // qualifies.
        QTest::newRow("a nested item restarts the collection")
            << feed("<item>" + shortVersion("1.0") + "<item>" + enclosure(download) + "</item></item>")
            << none;
        QTest::newRow("well-formed, nothing usable") << feed("<item><title>Notes</title></item>") << none;
        // A separate text for a feed that has complete releases, none of them over https, as
        // opposed to a feed with nothing usable at all.
        const QString noHttps = QStringLiteral("No stable download in the update feed has an https address.");
        QTest::newRow("download not over https")
            << feed(item(shortVersion("2.4.1") + enclosure("http://downloads.example.org/a.tar.gz")))
            << noHttps;
        // The http address only rules out 2.5.0; the search goes on and takes 2.4.1.
        QTest::newRow("first release not over https: the next")
            << feed(item(shortVersion("2.5.0") + enclosure("http://downloads.example.org/b.tar.gz")) +
                    item(shortVersion("2.4.1") + enclosure(download)))
            << found;
        // Schemes other than http are refused as well: the rule asks for https.
        QTest::newRow("no release over https")
            << feed(item(shortVersion("2.5.0") + enclosure("ftp://downloads.example.org/b.tar.gz")) +
                    item(shortVersion("2.4.1") + enclosure("file:///tmp/a.tar.gz")))
            << noHttps;
    }
    // Calls the parser directly, without network or event loop. The error is read only when no
    // release came back.
    void picksTheFirstQualifyingItem() {
        QFETCH(QByteArray, document);
        QFETCH(QString, expected);
        StableReleaseResolver::Error error;
        const auto release = StableReleaseResolver::releaseFromFeed(document, &error);
        const QString got =
            release ? release->displayVersion + u' ' + release->downloadURL.toString() : error.description();
        QCOMPARE(got, expected);
    }

    // The document ends with three elements still open. Only the start of the message is compared,
    // since the rest is the XML reader's own wording.
    void aDocumentThatIsNotXmlFailsWithTheReadersText() {
        StableReleaseResolver::Error error;
        QVERIFY(!StableReleaseResolver::releaseFromFeed("<rss><channel><item>", &error));
        QCOMPARE(error.kind, StableReleaseResolver::ErrorKind::other);
        QVERIFY2(error.description().startsWith(QStringLiteral("The update feed is not well-formed XML: ")),
                 qPrintable(error.description()));
    }

    void feedAddressFromTheInformationFile_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("expected");
        // An absent entry and one that is not a string both read as missing; a string that is
        // present but unusable, even an empty one, reads as invalid.
        QTest::newRow("missing") << QByteArray() << "The stable update feed is missing from this build.";
        QTest::newRow("a number") << QByteArray("42") << "The stable update feed is missing from this build.";
        QTest::newRow("empty") << QByteArray("\"\"") << "The stable update feed URL is invalid.";
        // The bracket opens an IPv6 host that is never closed, so this cannot be parsed as a URL.
        QTest::newRow("not a URL") << QByteArray("\"http://[broken\"")
                                   << "The stable update feed URL is invalid.";
        QTest::newRow("plain http") << QByteArray("\"http://feeds.example.org/appcast.xml\"")
                                    << "The stable update feed URL is invalid.";
        QTest::newRow("a local file")
            << QByteArray("\"file:///tmp/appcast.xml\"") << "The stable update feed URL is invalid.";
    }
    // No server is started, because each of these entries must fail on the address itself.
    void feedAddressFromTheInformationFile() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, expected);
        StableReleaseResolver resolver(infoWithFeed(entry));
        QCOMPARE(outcome(resolver), expected);
    }

    void httpStatusOfTheFeed_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("expected");
        const QString found = QStringLiteral("2.4.1 ") + QString::fromLatin1(download);
        QTest::newRow("200") << QByteArray("200 OK") << found;
        // The edges of the accepted range: 299 is still a success and 300 is the first status
        // reported as an error.
        QTest::newRow("299") << QByteArray("299 Fine") << found;
        QTest::newRow("300") << QByteArray("300 Multiple Choices")
                             << "The stable update feed returned HTTP 300.";
        QTest::newRow("404") << QByteArray("404 Not Found") << "The stable update feed returned HTTP 404.";
        QTest::newRow("500") << QByteArray("500 Internal Server Error")
                             << "The stable update feed returned HTTP 500.";
    }
    void httpStatusOfTheFeed() {
        QFETCH(QByteArray, status);
        QFETCH(QString, expected);
        FeedServer server;
        server.status = status;
        // The body is a good feed in every row, so the status alone makes the difference: a 404
        // fails although its content would give a release.
        server.body = feed(item(shortVersion("2.4.1") + enclosure(download)));
        StableReleaseResolver resolver(infoWithFeed('"' + server.url().toUtf8() + '"'));
        QCOMPARE(outcome(resolver), expected);
        // The resolver must be idle again after success and failure alike.
        QVERIFY(!resolver.isResolving());
    }

    void aFeedThatNeverAnswersEndsAtTheTimeLimit() {
        // Replaces the clock before the resolver starts, so the time limit runs on manual time and
        // the test does not wait five real seconds.
        ScopedManualScheduler clock;
        FeedServer server;
        server.silent = true;
        StableReleaseResolver resolver(infoWithFeed('"' + server.url().toUtf8() + '"'));
        resolver.setTimeoutMs(5'000);
        QSignalSpy failed(&resolver, &StableReleaseResolver::failed);
        resolver.resolveLatestStableRelease();
        // Waits in real time until the request has reached the server, so the limit strikes a
        // request that is truly under way.
        QTRY_VERIFY(!server.lastRequest.isEmpty());
        // One millisecond short of the limit nothing may have failed; the next step makes it 5000
        // and the failure must come at once.
        clock->advance(4'999);
        QVERIFY(failed.isEmpty());
        clock->advance(1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<StableReleaseResolver::Error>().description(),
                 QStringLiteral("The stable update feed did not answer in time."));
        QVERIFY(!resolver.isResolving());
    }

    void aFeedOverTheSizeCapIsRefused() {
        FeedServer server;
        // The feed is valid, and spaces after the root element keep it so. The 4096 added bytes
        // exceed the cap of 1024, which leaves size as the only reason to refuse it.
        server.body = feed(item(shortVersion("2.4.1") + enclosure(download)) + QByteArray(4096, ' '));
        StableReleaseResolver resolver(infoWithFeed('"' + server.url().toUtf8() + '"'));
        resolver.setMaximumFeedSize(1024);
        QCOMPARE(outcome(resolver), QStringLiteral("The stable update feed is too large."));
    }

    // The first address is accepted, but the target of the redirect is plain http on a named host.
    // It is held to the same rule as a configured address and fails with the same text.
    void aRedirectAwayFromHttpsIsRefused() {
        FeedServer server;
        server.status = "302 Found";
        server.extraHeaders = "Location: http://feeds.example.org/appcast.xml\r\n";
        StableReleaseResolver resolver(infoWithFeed('"' + server.url().toUtf8() + '"'));
        QCOMPARE(outcome(resolver), QStringLiteral("The stable update feed URL is invalid."));
    }
};

QTEST_GUILESS_MAIN(TestStableReleaseResolver)
#include "tst_stablereleaseresolver.moc"
