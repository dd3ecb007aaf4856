/*
 * Checks how settings values are turned into JSON text and back without changing their kind. A
 * value first passes storable(), which widens it to one of the kinds the file can hold or refuses
 * it; encodeValue() and encodeFile() then write it, and decodeFile() reads a whole file into a
 * map. The data tables cover three outcomes of reading: a value that comes back equal, a value
 * that is left out while its neighbours stay, and a text refused as a whole. sameStored does the
 * strict comparison that the round trips need.
 */
#include "platform/DefaultsJsonCodec.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Same kind and same value, all the way down.
bool sameStored(const QVariant& a, const QVariant& b) {
    // The types are compared first because QVariant's own comparison converts between numbers: the
    // integer 1 equals the double 1.0 there, and a lost kind would go unnoticed.
    if (a.metaType() != b.metaType())
        return false;
    switch (a.metaType().id()) {
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        // The sizes are compared first because std::equal in this form reads as many elements from
        // y as x has, and would run past the end of a shorter list.
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameStored);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // A QVariantMap keeps its keys sorted, so equal key lists mean the same members, whatever
        // the order they were inserted in. After that, y has each key looked up.
        return x.keys() == y.keys() && std::all_of(x.keyBegin(), x.keyEnd(),
                                                   [&](const QString& k) { return sameStored(x[k], y[k]); });
    }
    default:
        return a == b;
    }
}

} // namespace

class TestDefaultsJsonCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachKindRoundTrips_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("text"); // the value's JSON text
        QTest::newRow("true") << QVariant(true) << QByteArray("true");
        QTest::newRow("false") << QVariant(false) << QByteArray("false");
        QTest::newRow("integer") << QVariant(qint64(-42)) << QByteArray("-42");
        // The two limits of qint64 have more digits than a double can hold exactly, so they come
        // back unchanged only if integers never pass through a double.
        QTest::newRow("largest integer")
            << QVariant(std::numeric_limits<qint64>::max()) << QByteArray("9223372036854775807");
        QTest::newRow("smallest integer")
            << QVariant(std::numeric_limits<qint64>::min()) << QByteArray("-9223372036854775808");
        // The ".0" is what keeps the kind: written as 3, the value would read back as an integer.
        QTest::newRow("whole double") << QVariant(3.0) << QByteArray("3.0");
        // The sign is lost in the text, but -0.0 equals 0.0, so sameStored accepts the value that
        // is read back.
        QTest::newRow("negative zero double, written as zero") << QVariant(-0.0) << QByteArray("0.0");
        QTest::newRow("fraction") << QVariant(0.1) << QByteArray("0.1");
        QTest::newRow("tiny double") << QVariant(1e-300) << QByteArray("1e-300");
        QTest::newRow("large double") << QVariant(1.5e300) << QByteArray("1.5e+300");
        // A stored "YES" stays text, never a Boolean.
        QTest::newRow("text") << QVariant(QStringLiteral("YES")) << QByteArray("\"YES\"");
        QTest::newRow("empty text") << QVariant(QString()) << QByteArray("\"\"");
        QTest::newRow("escaped text") << QVariant(QStringLiteral("a\"b\\c\nd\re\tf\x01g"))
                                      << QByteArray("\"a\\\"b\\\\c\\nd\\re\\tf\\u0001g\"");
        QTest::newRow("text beyond ASCII")
            << QVariant(QString::fromUtf8("é😀/")) << QByteArray("\"\xC3\xA9\xF0\x9F\x98\x80/\"");
        // JSON has no kind for bytes, so they are written as an object with the single member
        // $data, holding Base64: the bytes 00 FF become AP8=. The length is given because the data
        // begins with a zero byte.
        QTest::newRow("data") << QVariant(QByteArray("\x00\xff", 2)) << QByteArray(R"({"$data":"AP8="})");
        QTest::newRow("empty data") << QVariant(QByteArray("")) << QByteArray(R"({"$data":""})");
        QTest::newRow("list") << QVariant(QVariantList{qint64(1), 2.0, QStringLiteral("x"), QByteArray("b")})
                              << QByteArray(R"([1,2.0,"x",{"$data":"Yg=="}])");
        QTest::newRow("empty list") << QVariant(QVariantList{}) << QByteArray("[]");
        // The members are given as b, a but written as a, b, since the map sorts its keys. The
        // same settings thus give the same text.
        QTest::newRow("dictionary") << QVariant(QVariantMap{{"b", QVariantList{false}},
                                                            {"a", QVariantMap{{"n", qint64(1)}}}})
                                    << QByteArray(R"({"a":{"n":1},"b":[false]})");
        // Only an object with $data as its sole member stands for bytes. With x beside it, it
        // stays a dictionary and "QUI=" stays text.
        QTest::newRow("dictionary with $data beside another member")
            << QVariant(QVariantMap{{"$data", QStringLiteral("QUI=")}, {"x", qint64(1)}})
            << QByteArray(R"({"$data":"QUI=","x":1})");
        QTest::newRow("empty dictionary") << QVariant(QVariantMap{}) << QByteArray("{}");
    }

    // What is written reads back as the same kind and value, alone and inside a file.
    void eachKindRoundTrips() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, text);
        const std::optional<QVariant> stored = DefaultsJsonCodec::storable(value);
        QVERIFY(stored.has_value());
        // storable() must leave a value that already has one of the stored kinds as it is.
        QVERIFY(sameStored(*stored, value));
        QCOMPARE(DefaultsJsonCodec::encodeValue(value), text);

        const QVariantMap file{{QStringLiteral("k"), value}, {QStringLiteral("other"), qint64(7)}};
        const QByteArray encoded = DefaultsJsonCodec::encodeFile(file);
        // A file has one member to a line, indented by four spaces, and the value's text in it is
        // the same as encodeValue() gives.
        QVERIFY(encoded.contains("\n    \"k\": " + text));
        const std::optional<QVariantMap> back = DefaultsJsonCodec::decodeFile(encoded);
        QVERIFY(back.has_value());
        QCOMPARE(back->keys(), file.keys());
        QVERIFY2(sameStored(back->value(QStringLiteral("k")), value), encoded.constData());
    }

    void narrowerKindsAreWidened() {
        QCOMPARE(DefaultsJsonCodec::storable(int(5))->metaType().id(), QMetaType::LongLong);
        QCOMPARE(DefaultsJsonCodec::storable(uint(5))->metaType().id(), QMetaType::LongLong);
        QCOMPARE(DefaultsJsonCodec::storable(float(0.5))->metaType().id(), QMetaType::Double);
        // The largest quint64, 18446744073709551615, does not fit in a qint64. It becomes a
        // double, at the cost of exactness: the nearest one is 18446744073709551616.
        QCOMPARE(*DefaultsJsonCodec::storable(std::numeric_limits<quint64>::max()),
                 QVariant(double(std::numeric_limits<quint64>::max())));
        QCOMPARE(DefaultsJsonCodec::storable(QStringList{"a"})->metaType().id(), QMetaType::QVariantList);
    }

    void valuesOfNoStorableKind_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("NaN") << QVariant(std::nan(""));
        QTest::newRow("infinity") << QVariant(HUGE_VAL);
        // One element that can't be stored makes the whole container unstorable, at any depth, so
        // no list is saved with an item silently missing.
        QTest::newRow("infinity in a list") << QVariant(QVariantList{1, -HUGE_VAL});
        QTest::newRow("infinity in a dictionary")
            << QVariant(QVariantMap{{"a", QVariantMap{{"b", HUGE_VAL}}}});
        QTest::newRow("date") << QVariant(QDateTime::currentDateTime());
        QTest::newRow("invalid") << QVariant();
        // Written out, this dictionary would look just like encoded bytes and read back as a
        // QByteArray. It is refused so that its kind can't change.
        QTest::newRow("dictionary that reads back as data") << QVariant(QVariantMap{{"$data", "AA=="}});
    }

    void valuesOfNoStorableKind() {
        QFETCH(QVariant, value);
        QCOMPARE(DefaultsJsonCodec::storable(value), std::nullopt);
    }

    void unstorableFormIsAbsentForItsKeyAlone_data() {
        QTest::addColumn<QByteArray>("value"); // the JSON text stored under "k", beside "other": 7
        QTest::newRow("null") << QByteArray("null");
        // The largest double is about 1.8e308, so 1e400 has no finite value. It is correct JSON
        // all the same, so this one key is dropped and the file is still read.
        QTest::newRow("beyond a double") << QByteArray("1e400");
        QTest::newRow("below a double") << QByteArray("-1e400");
        QTest::newRow("lone high surrogate") << QByteArray(R"("\ud800")");
        QTest::newRow("lone low surrogate") << QByteArray(R"("a\udc00")");
        // The list is not shortened to [1]: a part that can't be stored makes the whole value
        // under k absent.
        QTest::newRow("null in a list") << QByteArray("[1, null]");
        QTest::newRow("beyond a double, deep") << QByteArray(R"({"a": [{"b": 1e400}]})");
        // Base64 comes in groups of four characters, and "abc" has three. Such an object does not
        // fall back to being a dictionary either.
        QTest::newRow("Base64 of a wrong length") << QByteArray(R"({"$data": "abc"})");
        QTest::newRow("Base64 with a wrong letter") << QByteArray(R"({"$data": "ab!="})");
        QTest::newRow("data of no text") << QByteArray(R"({"$data": 1})");
        // Nesting this deep is not kept as a value, but the reader still has to find where it ends
        // in order to reach the member that follows.
        QTest::newRow("lists nested 300 deep") << QByteArray(300, '[') + QByteArray(300, ']');
        QTest::newRow("objects nested 300 deep")
            << QByteArray("{\"a\": ").repeated(300) + "1" + QByteArray(300, '}');
        // The brackets inside the text must not count as nesting, and the escaped quote must not
        // end the text. Otherwise the end of the value would be looked for in the wrong place.
        QTest::newRow("text with brackets nested 300 deep")
            << QByteArray(300, '[') + "\"]}[{\\\"\"" + QByteArray(300, ']');
    }

    // The other members of the file keep their values.
    void unstorableFormIsAbsentForItsKeyAlone() {
        QFETCH(QByteArray, value);
        // The value stands before its neighbour, after it, and as the second of two members named
        // k. In the last case the later member decides, so k is absent and does not fall back to
        // the earlier 1.
        for (const QByteArray& text :
             {"{\"k\": " + value + ", \"other\": 7}", "{\"other\": 7, \"k\": " + value + "}",
              "{\"k\": 1, \"k\": " + value + ", \"other\": 7}"}) {
            const std::optional<QVariantMap> back = DefaultsJsonCodec::decodeFile(text);
            QVERIFY2(back.has_value(), text.constData());
            QCOMPARE(back->keys(), QStringList{QStringLiteral("other")});
            QCOMPARE(back->value(QStringLiteral("other")), QVariant(qint64(7)));
        }
    }

    // Here the text itself breaks the JSON rules or holds no object at the top, so the result is
    // nullopt for the whole file and not one missing key.
    void textWithNoReadableObject_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("settings=1");
        QTest::newRow("list at the top") << QByteArray("[1, 2]");
        QTest::newRow("text at the top") << QByteArray(R"("k")");
        QTest::newRow("truncated") << QByteArray(R"({"a": 1)");
        QTest::newRow("unknown escape") << QByteArray(R"({"a": "\q"})");
        QTest::newRow("control character in text") << QByteArray("{\"a\": \"x\ny\"}");
        QTest::newRow("leading zero") << QByteArray(R"({"a": 01})");
        QTest::newRow("trailing comma") << QByteArray(R"({"a": 1,})");
        QTest::newRow("single quotes") << QByteArray("{'a': 1}");
        // Text before the object is refused, while text after it is ignored, as
        // leniencyThatLosesNothing() shows.
        QTest::newRow("text before the object") << QByteArray(R"(x {"a": 1})");
    }

    // The caller keeps such a file aside instead of writing over it.
    void textWithNoReadableObject() {
        QFETCH(QByteArray, text);
        QCOMPARE(DefaultsJsonCodec::decodeFile(text), std::nullopt);
    }

    void leniencyThatLosesNothing() {
        const std::optional<QVariantMap> expected = QVariantMap{{QStringLiteral("a"), qint64(1)}};
        // The three bytes in front are the UTF-8 byte order mark, which some editors put at the
        // start of a file.
        QCOMPARE(DefaultsJsonCodec::decodeFile("\xEF\xBB\xBF{\"a\": 1}"), expected);
        QCOMPARE(DefaultsJsonCodec::decodeFile(" {\"a\":1} trailing"), expected);
        // Reading stops at the end of the first object, so a is 1 and the second object has no
        // effect.
        QCOMPARE(DefaultsJsonCodec::decodeFile("{\"a\": 1}{\"a\": 2}"), expected);
        // An empty object is a readable file without settings. It gives an empty map, which
        // callers must keep apart from nullopt.
        QCOMPARE(DefaultsJsonCodec::decodeFile("{}"), std::optional<QVariantMap>(QVariantMap{}));
    }
};

QTEST_GUILESS_MAIN(TestDefaultsJsonCodec)
#include "tst_defaultsjsoncodec.moc"
