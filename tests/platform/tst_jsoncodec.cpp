// The strict codecs under stored records: exact written forms, and readers that refuse near-misses.
#include "platform/JsonCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

// The parse and read functions return an empty optional for anything they refuse, so a refusal
// cannot be confused with a valid empty or zero value.
class TestJsonCodec final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uuidIsWrittenUpperCaseWithoutBraces() {
        // Starts from lower case with braces, so the test sees both the change to capitals and the
        // loss of the braces.
        const QUuid uuid = QUuid::fromString(QStringLiteral("{6f1c2e3a-9b4d-4c5e-8f70-a1b2c3d4e5f6}"));
        QCOMPARE(JsonCodec::uuidString(uuid), QStringLiteral("6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6"));
        QCOMPARE(JsonCodec::writeUuid(uuid),
                 QJsonValue(QStringLiteral("6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6")));
        QCOMPARE(JsonCodec::readUuid(JsonCodec::writeUuid(uuid)), uuid);
    }

    void uuidParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper") << "6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6" << true;
        QTest::newRow("lower") << "6f1c2e3a-9b4d-4c5e-8f70-a1b2c3d4e5f6" << true;
        QTest::newRow("mixed") << "6f1C2e3A-9b4D-4c5E-8f70-A1b2C3d4E5f6" << true;
        // The nil UUID is a value like any other, so a null QUuid could not serve as the sign of a
        // refusal.
        QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << true;
        // QUuid::fromString takes the braced form, so the reader needs a stricter check of its
        // own.
        QTest::newRow("braces") << "{6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6}" << false;
        QTest::newRow("no dashes") << "6F1C2E3A9B4D4C5E8F70A1B2C3D4E5F6" << false;
        // Still 36 characters with four dashes, so checking length and dash count alone would let
        // it through.
        QTest::newRow("one dash moved") << "6F1C2E3A9-B4D-4C5E-8F70-A1B2C3D4E5F6" << false;
        QTest::newRow("leading space") << " 6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6" << false;
        QTest::newRow("trailing newline") << "6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6\n" << false;
        QTest::newRow("not hex") << "6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5FG" << false;
        QTest::newRow("short") << "6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("urn") << "urn:uuid:6F1C2E3A-9B4D-4C5E-8F70-A1B2C3D4E5F6" << false;
    }
    void uuidParsing() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const auto parsed = JsonCodec::parseUuid(text);
        QCOMPARE(parsed.has_value(), accepted);
        // Input in any case comes out in the one written form, all capitals.
        if (accepted)
            QCOMPARE(JsonCodec::uuidString(*parsed), text.toUpper());
    }

    void readersRefuseOtherJsonTypes() {
        const QJsonValue number(42.0);
        QVERIFY(!JsonCodec::readUuid(number));
        QVERIFY(!JsonCodec::readData(number));
        QVERIFY(!JsonCodec::readUrl(number));
        QVERIFY(!JsonCodec::readUuid(QJsonValue()));
        // No conversion between JSON types: neither the text "1.5" nor true is read as a number.
        QVERIFY(!JsonCodec::readDouble(QJsonValue(QStringLiteral("1.5"))));
        QVERIFY(!JsonCodec::readDouble(QJsonValue(true)));
        QCOMPARE(JsonCodec::readDouble(QJsonValue(1.5)), 1.5);
    }

    void base64_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("accepted");
        // Empty text is valid and means no bytes. The refused rows expect empty data too, so only
        // the accepted column tells the two apart.
        QTest::newRow("empty") << "" << QByteArray() << true;
        QTest::newRow("one byte") << "QQ==" << QByteArray("A") << true;
        QTest::newRow("two bytes") << "QUI=" << QByteArray("AB") << true;
        QTest::newRow("three bytes") << "QUJD" << QByteArray("ABC") << true;
        // The length is given because the data begins with a zero byte, which would otherwise end
        // the literal at once.
        QTest::newRow("binary") << "AP/+gA==" << QByteArray("\x00\xff\xfe\x80", 4) << true;
        QTest::newRow("missing padding") << "QQ" << QByteArray() << false;
        QTest::newRow("half padding") << "QQ=" << QByteArray() << false;
        QTest::newRow("too much padding") << "Q===" << QByteArray() << false;
        QTest::newRow("padding inside") << "QQ==QUJD" << QByteArray() << false;
        QTest::newRow("url-safe alphabet") << "AP_-gA==" << QByteArray() << false;
        QTest::newRow("bad character") << "QU*D" << QByteArray() << false;
        QTest::newRow("space") << "QUJD QUJD" << QByteArray() << false;
        QTest::newRow("newline") << "QUJD\nQUJD" << QByteArray() << false;
        QTest::newRow("trailing newline") << "QUJD\n" << QByteArray() << false;
        // "QR==" carries the byte 01000001 ("A") followed by the unused bits 0001. A lenient
        // decoder would drop those bits and give "A", as for "QQ==", so the reader insists that
        // they are zero.
        QTest::newRow("stray bits") << "QR==" << QByteArray() << false;
        QTest::newRow("non-ASCII") << QStringLiteral("QUJ\u00e9") << QByteArray() << false;
    }
    void base64() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QFETCH(bool, accepted);
        const auto parsed = JsonCodec::parseBase64(text);
        QCOMPARE(parsed.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*parsed, expected);
            // Encoding again must give the very text that was read, so every accepted text is the
            // only one for its bytes.
            QCOMPARE(JsonCodec::base64String(expected), text);
            QCOMPARE(JsonCodec::readData(JsonCodec::writeData(expected)), expected);
        }
    }

    void fileUrlsAreWrittenAsMacOSWritesThem_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/home/ann/notes.txt"
                               << "file:///home/ann/notes.txt";
        QTest::newRow("spaces") << "/home/ann/My Files/a b.txt"
                                << "file:///home/ann/My%20Files/a%20b.txt";
        // Characters outside ASCII are escaped byte by byte in UTF-8: U+00E9 becomes %C3%A9.
        QTest::newRow("accents") << QStringLiteral("/tmp/caf\u00e9/\u00fcber.png")
                                 << "file:///tmp/caf%C3%A9/%C3%BCber.png";
        QTest::newRow("cjk and emoji") << QStringLiteral("/tmp/\u5199\u771f \U0001F600.jpg")
                                       << "file:///tmp/%E5%86%99%E7%9C%9F%20%F0%9F%98%80.jpg";
        // Unescaped, # and ? would end the path and % would start an escape. The = in the same
        // name stays as it is.
        QTest::newRow("delimiters") << "/tmp/50% #1?[draft];v=2.txt"
                                    << "file:///tmp/50%25%20%231%3F%5Bdraft%5D%3Bv=2.txt";
        QTest::newRow("kept as they are") << "/tmp/a!$&'()*+,:=@~_-.b"
                                          << "file:///tmp/a!$&'()*+,:=@~_-.b";
        // The final slash must survive in both directions.
        QTest::newRow("folder") << "/tmp/dir/"
                                << "file:///tmp/dir/";
    }
    void fileUrlsAreWrittenAsMacOSWritesThem() {
        QFETCH(QString, path);
        QFETCH(QString, written);
        const QUrl url = QUrl::fromLocalFile(path);
        QCOMPARE(JsonCodec::urlString(url), written);
        const auto back = JsonCodec::parseUrl(written);
        QVERIFY(back);
        QCOMPARE(back->toLocalFile(), path);
        // Writing the parsed URL again gives the same text, so a record that is loaded and saved
        // repeatedly does not drift.
        QCOMPARE(JsonCodec::urlString(*back), written);
    }

    // Every character a path can hold, alone and among others, is written as Qt's percent encoding with
    // the characters macOS kept: the one form, whichever way it is made.
    void everyCharacterOfAPathIsWrittenOneWay() {
        // Compares against Qt's own encoder, which leaves letters, digits and -._~ alone; the
        // second argument lists what else stays. A refused URL yields "none" and so shows up as a
        // mismatch.
        const auto check = [](const QString& path) {
            const QUrl url = QUrl::fromLocalFile(path);
            QCOMPARE(JsonCodec::urlBytes(url).value_or("none"),
                     "file://" + QUrl::toPercentEncoding(url.path(QUrl::FullyDecoded), "!$&'()*+,/:=@"));
        };
        QString all;
        // Starts at 1 because a path cannot hold a zero character, and runs through 0x7F. Each
        // character is tried between two letters and collected for the combined paths below.
        for (char16_t u = 1; u < 0x80; ++u) {
            all.append(QChar(u));
            check(QStringLiteral("/a") + QChar(u) + QStringLiteral("b"));
        }
        check(u'/' + all);
        // A character outside ASCII, at the end here and at the start in the next check, must not
        // change how the rest is written.
        check(u'/' + all + QStringLiteral("\u00e9"));
        check(QStringLiteral("/\u00e9/") + all);
    }

    void otherAbsoluteUrlsRoundTrip() {
        const QString text = QStringLiteral("https://example.org/a%20b/c?q=1%202#frag");
        const auto url = JsonCodec::parseUrl(text);
        QVERIFY(url);
        QCOMPARE(url->host(), QStringLiteral("example.org"));
        // Escapes in path and query stay escaped, and the ? and # that separate the parts stay
        // bare, so the text returns unchanged.
        QCOMPARE(JsonCodec::writeUrl(*url), QJsonValue(text));
        QCOMPARE(JsonCodec::readUrl(QJsonValue(text)), url);
    }

    void malformedOrRelativeUrlsAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("relative path") << "notes/a.txt";
        QTest::newRow("absolute path without scheme") << "/tmp/a.txt";
        // Having a scheme is not enough: the path of a file URL must begin with a slash.
        QTest::newRow("file with relative path") << "file:tmp/a.txt";
        // QUrl's tolerant parsing would repair this space, and the bad escape in the next row,
        // without complaint, so the reader must parse strictly.
        QTest::newRow("raw space") << "file:///tmp/a b.txt";
        QTest::newRow("bad escape") << "file:///tmp/a%zz.txt";
        QTest::newRow("leading space") << " file:///tmp/a.txt";
        QTest::newRow("trailing newline") << "https://example.org/\n";
        QTest::newRow("bad host") << "https://exa mple.org/";
    }
    void malformedOrRelativeUrlsAreRefused() {
        QFETCH(QString, text);
        QVERIFY(!JsonCodec::parseUrl(text));
    }

    // The writer refuses what the reader would not take back, including an empty URL.
    void relativeUrlsAreNotWritten() {
        QVERIFY(!JsonCodec::urlString(QUrl(QStringLiteral("notes/a.txt"))));
        QVERIFY(!JsonCodec::writeUrl(QUrl()));
    }

    void nonFiniteDoublesFailTheWrite() {
        // JSON has no form for NaN or the infinities, so the write fails and the caller has to
        // deal with it.
        QVERIFY(!JsonCodec::writeDouble(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!JsonCodec::writeDouble(std::numeric_limits<double>::infinity()));
        QVERIFY(!JsonCodec::writeDouble(-std::numeric_limits<double>::infinity()));
        // Finite values survive a trip through a JSON document bit for bit.
        const double value = 0.1 + 0.2;
        // The sum is 0.30000000000000004, not 0.3, so a writer that rounds to fewer than 17 digits
        // would change it.
        const auto written = JsonCodec::writeDouble(value);
        QVERIFY(written);
        // Goes through the document's text and back, since that is where digits could get lost.
        const QJsonDocument doc = QJsonDocument::fromJson(QJsonDocument(QJsonArray{*written}).toJson());
        QCOMPARE(JsonCodec::readDouble(doc.array().at(0)), value);
    }
};

QTEST_GUILESS_MAIN(TestJsonCodec)
#include "tst_jsoncodec.moc"
