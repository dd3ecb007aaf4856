/*
 * Checks that ShelfListJson writes a list of shelves byte for byte as QJsonDocument would write
 * the records made by Shelf::toJson. documentBytes() builds the expected text the slow way;
 * encode(), which returns the whole, and write(), which hands on pieces, are both held against it.
 * The first test feeds them odd texts, extreme numbers, records that cannot be stored and very
 * long lists. The second gives part of a shelf's files as raw stored text and expects the result
 * to look as if all had been decoded.
 */
#include "model/Shelf.h"
#include "model/ShelfListJson.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The list as the QJsonDocument of every shelf's record writes it, a record left out the same way.
QByteArray documentBytes(const QList<Shelf>& shelves) {
    QJsonArray array;
    for (const Shelf& shelf : shelves) {
        auto record = shelf.toJson();
        if (!record) {
            // The shelf is tried again without the files that have no record. If it still has
            // none, the fault lies elsewhere in it and the whole shelf is left out. The change is
            // made on a copy, as the caller's list goes to the tested writer too.
            Shelf storable = shelf;
            storable.files.removeIf([](const ShelfFile& file) { return !file.toJson(); });
            record = storable.toJson();
        }
        if (record)
            array.append(*record);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Builds text from single UTF-16 units, so that it can hold lone surrogates and null characters,
// which a plain string literal cannot carry reliably.
QString units(std::initializer_list<char16_t> codes) {
    QString text;
    for (const char16_t c : codes)
        text.append(QChar(c));
    return text;
}

ShelfFile file(const QString& path) {
    return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt};
}

// The list as ShelfListJson::write hands it on, its pieces joined; `pieces` gets their number.
QByteArray writtenInPieces(const QList<Shelf>& shelves, const QHash<QUuid, QByteArrayView>& unread = {},
                           int* pieces = nullptr) {
    QByteArray joined;
    int count = 0;
    ShelfListJson::write(shelves, unread, [&](QByteArrayView piece) {
        // Copies the bytes during the call, so nothing depends on how long the piece stays valid.
        joined.append(piece);
        ++count;
    });
    if (pieces)
        *pieces = count;
    return joined;
}

void compareBytes(const QByteArray& written, const QByteArray& expected) {
    if (written != expected) {
        qsizetype at = 0;
        // Stops at the first differing byte, or at the end of the shorter text if one is the
        // beginning of the other.
        while (at < written.size() && at < expected.size() && written[at] == expected[at])
            ++at;
        // Shows up to 100 bytes from 40 before the difference, so byte 1000 gives 960 to 1059;
        // near the start the window begins at 0. Percent-encoding makes control and non-ASCII
        // bytes readable in the log.
        qWarning(
            "first difference at byte %lld:\n written %s\nexpected %s", qlonglong(at),
            written.mid(std::max<qsizetype>(0, at - 40), 100).toPercentEncoding(" {}[]:,\"").constData(),
            expected.mid(std::max<qsizetype>(0, at - 40), 100).toPercentEncoding(" {}[]:,\"").constData());
    }
    // A failed check returns from this helper only, so callers must ask currentTestFailed() before
    // they go on.
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
}

Shelf shelf(const QString& name) {
    Shelf s;
    s.id = QUuid::createUuid();
    s.name = name;
    s.colorData = {0.25, 0.5, 0.75, 1.0};
    s.icon = QStringLiteral("tray");
    // The folder carries the shelf's own id in upper case without braces, so the id must be set
    // before this line.
    s.folderURL = QUrl::fromLocalFile(QStringLiteral("/home/u/.local/share/BrimvaleApp/Shelves/") +
                                      s.id.toString(QUuid::WithoutBraces).toUpper());
    return s;
}

// Sets only what every favourite here needs; scope, destination and label keep their defaults
// until a row changes them.
ShelfFavoriteAction favorite(ShelfFavoriteToolKind tool, const QString& presetName) {
    ShelfFavoriteAction f;
    f.id = QUuid::createUuid();
    f.tool = tool;
    f.presetID = QUuid::createUuid();
    f.presetName = presetName;
    return f;
}

} // namespace

class TestShelfListJson final : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsTheDocument_data();
    void sameBytesAsTheDocument();
    void unreadRecordsFollowTheShelfsFiles_data();
    void unreadRecordsFollowTheShelfsFiles();
};

void TestShelfListJson::sameBytesAsTheDocument_data() {
    QTest::addColumn<QList<Shelf>>("shelves");

    QTest::newRow("no shelves") << QList<Shelf>{};
    QTest::newRow("bare shelf") << QList<Shelf>{shelf(QStringLiteral("Inbox"))};

    // Covers quotes and backslashes, control characters, the borders of UTF-8 lengths (0x7f takes
    // one byte, 0x80 and 0x7ff two, 0x800 three), and surrogates in pairs and alone.
    const QStringList oddTexts{
        QString(),
        QStringLiteral("say \"hi\" \\ back\\slash / slash"),
        units({0x01, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x1f, 0x20, 0x7f}),
        units({0x00, u'a', 0x00}),
        units({0x80, 0xe9, 0x7ff, 0x800, 0x20ac, 0xfeff, 0xfffd, 0xfffe, 0xffff}),
        QStringLiteral("non-BMP \U0001F600 \U00010000 \U0010FFFF"),
        units({u'a', 0xd83d}),                         // a high surrogate at the end
        units({0xd83d, u'b', 0xd83d, 0xd83d, 0xde00}), // high before a non-low, then a pair
        units({0xde00, u'c', 0xdfff, 0xdc00}),         // lone low surrogates
    };
    for (qsizetype i = 0; i < oddTexts.size(); ++i) {
        const QString& text = oddTexts[i];
        // The same text goes into each string field of the shelf and its favourite, so a field
        // written without escaping shows up. In the file's URLs it also passes through URL
        // encoding.
        Shelf s = shelf(text);
        s.icon = text;
        s.tuckedEdge = TuckEdge::right;
        s.tuckedScreenID = text;
        s.tuckedScreenName = text;
        ShelfFavoriteAction f = favorite(ShelfFavoriteToolKind::rename, text);
        f.customLabel = text;
        f.destination = ShelfFavoriteDestination{text, std::nullopt};
        s.favorites = {f};
        ShelfFile named = file(QStringLiteral("/tmp/x/") + text + QStringLiteral(".txt"));
        named.sourceURL = QUrl::fromLocalFile(QStringLiteral("/src/") + text);
        s.files = {named};
        QTest::addRow("odd text %lld", qlonglong(i)) << QList<Shelf>{s};
    }

    {
        Shelf s = shelf(QStringLiteral("Everything"));
        s.favoriteButtonDisplayMode = ShelfFavoriteButtonDisplayMode::nameOnly;
        s.tuckedEdge = TuckEdge::left;
        s.tuckedScreenID = QStringLiteral("69733382");
        s.tuckedScreenName = QStringLiteral("Built-in Retina Display");
        ShelfFavoriteAction saved = favorite(ShelfFavoriteToolKind::archive, QStringLiteral("Zip"));
        saved.scope = ShelfFavoriteScope::allFiles;
        saved.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
        saved.destination = ShelfFavoriteDestination{QStringLiteral("/out"), QByteArray("\x01\x02\xff", 3)};
        saved.customLabel = QStringLiteral("Pack");
        ShelfFavoriteAction plain = favorite(ShelfFavoriteToolKind::convert, QStringLiteral("MP3"));
        plain.destinationMode = ShelfFavoriteDestinationMode::none;
        // One favourite with everything set, one with its destination mode set to none, and one
        // left at its defaults.
        s.favorites = {saved, plain, favorite(ShelfFavoriteToolKind::flatten, QStringLiteral("Flat"))};
        ShelfFile full = file(QStringLiteral("/tmp/a b/é#%?.txt"));
        full.sourceURL = QUrl(QStringLiteral("https://example.com/a b?q=\"x\"#frag"));
        full.bookmarkData = QByteArray(97, '\x7f');
        ShelfFile bookmarked = file(QStringLiteral("/tmp/!$&'()*+,:=@[]{}~;"));
        // Set but empty, which is not the same as having no bookmark: both writers must agree on
        // whether the field appears.
        bookmarked.bookmarkData = QByteArray();
        ShelfFile sourced = file(QStringLiteral("/tmp/c"));
        sourced.sourceURL = QUrl::fromLocalFile(QStringLiteral("/tmp/orig inal"));
        s.files = {full, bookmarked, sourced, file(QStringLiteral("/"))};
        Shelf second = shelf(QStringLiteral("Second"));
        // An empty folder URL on the second shelf, beside a full one on the first.
        second.folderURL = QUrl();
        QTest::newRow("every optional field, two shelves") << QList<Shelf>{s, second};
    }

    // Includes negative zero, the smallest and largest doubles, and the borders for whole numbers:
    // 2^53, above which not every integer has a double of its own, and 2^63 on both sides of zero.
    const double numbers[] = {0.0,
                              -0.0,
                              1.0,
                              -1.5,
                              0.1,
                              1.0 / 3.0,
                              5e-324,
                              2.2250738585072014e-308,
                              1e-7,
                              1e21,
                              1e300,
                              std::numeric_limits<double>::max(),
                              9007199254740992.0,
                              9007199254740994.0,
                              123456789012345678.0,
                              -9223372036854775808.0,
                              9223372036854775808.0,
                              1.7976931348623157e308 / 3};
    for (const double n : numbers) {
        Shelf s = shelf(QStringLiteral("Number"));
        // Each number yields four values, with the divisions adding long fractions. For 5e-324
        // both quotients round to zero; none can overflow, since dividing makes them smaller.
        s.colorData = {n, -n, n / 7, n / 3};
        QTest::addRow("number %.17g", n) << QList<Shelf>{s};
    }

    {
        Shelf s = shelf(QStringLiteral("Bad file"));
        ShelfFile relative{QUuid::createUuid(), QUrl(QStringLiteral("relative/path")), std::nullopt,
                           std::nullopt};
        ShelfFile badSource = file(QStringLiteral("/tmp/ok"));
        badSource.sourceURL = QUrl(QStringLiteral("no-scheme"));
        // The good file stands between two bad ones, so the commas must follow the records written
        // and not the positions in the list.
        s.files = {relative, file(QStringLiteral("/tmp/kept")), badSource};
        Shelf onlyBad = shelf(QStringLiteral("Only bad"));
        onlyBad.files = {relative};
        // JSON has no NaN. This shelf comes first in its row, so the one after it must start the
        // array without a comma.
        Shelf nan = shelf(QStringLiteral("NaN colour"));
        nan.colorData.g = std::nan("");
        Shelf badFolder = shelf(QStringLiteral("Bad folder"));
        badFolder.folderURL = QUrl(QStringLiteral("nowhere"));
        QTest::newRow("records left out")
            << QList<Shelf>{nan, s, badFolder, onlyBad, shelf(QStringLiteral("Z"))};
    }

    {
        Shelf s = shelf(QStringLiteral("Bookmarks"));
        // The bytes run down from 255 to 0, so even the shortest bookmarks hold high values:
        // length 2 gives 255 and 254.
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(255 - i));
        // Lengths 0 to 7 meet each remainder of a division by three at least twice, zero length
        // included.
        for (int length = 0; length <= 7; ++length) {
            ShelfFile f = file(QStringLiteral("/tmp/b%1").arg(length));
            f.bookmarkData = bytes.first(length);
            s.files.append(f);
        }
        ShelfFile all = file(QStringLiteral("/tmp/all"));
        all.bookmarkData = bytes;
        s.files.append(all);
        QTest::newRow("bookmarks of every length remainder and byte") << QList<Shelf>{s};
    }

    {
        // A long list of ASCII paths with the bookmarks the program makes, written in many pieces.
        Shelf s = shelf(QStringLiteral("Long"));
        for (int i = 0; i < 60'000; ++i) {
            ShelfFile f =
                file(QStringLiteral("/tmp/bench list/files-100000/file %1.txt").arg(i, 6, 10, QChar(u'0')));
            // The filler byte wraps around after 256 files, and the path follows it. It is taken
            // before the URL of file 31,337 is replaced, so that one has a bookmark but a relative
            // URL.
            f.bookmarkData = QByteArray(40, char(i)) + f.url.toLocalFile().toUtf8();
            if (i == 31'337)
                f.url = QUrl(QStringLiteral("relative/path"));
            s.files.append(f);
        }
        QTest::newRow("60,000 ASCII files, one left out") << QList<Shelf>{s, shelf(QStringLiteral("Next"))};
    }

    {
        Shelf s = shelf(QStringLiteral("Large"));
        s.files.reserve(100'000);
        // Every third file has a bookmark and every seventh a source, so file 21 has both and file
        // 1 neither. The ü keeps the paths from being pure ASCII.
        for (int i = 0; i < 100'000; ++i) {
            ShelfFile f = file(QStringLiteral("/home/u/Pictures/photo %1 ü.jpg").arg(i));
            if (i % 3 == 0)
                f.bookmarkData = QByteArray::number(i).repeated(9);
            if (i % 7 == 0)
                f.sourceURL = QUrl::fromLocalFile(QStringLiteral("/tmp/src/%1").arg(i));
            s.files.append(f);
        }
        QTest::newRow("100,000 files") << QList<Shelf>{shelf(QStringLiteral("Small")), s};
    }
}

void TestShelfListJson::sameBytesAsTheDocument() {
    QFETCH(const QList<Shelf>, shelves);
    const QByteArray expected = documentBytes(shelves);
    compareBytes(ShelfListJson::encode(shelves), expected);
    // Without this return a first difference would be reported twice, as write() is likely to fail
    // alike.
    if (QTest::currentTestFailed())
        return;
    // Short lists may come in one piece, so the number is only checked for more than 4 MiB.
    int pieces = 0;
    compareBytes(writtenInPieces(shelves, {}, &pieces), expected);
    // A long list goes on in many pieces, never whole.
    if (expected.size() > 4 * 1024 * 1024)
        QVERIFY2(pieces > 8, qPrintable(QString::number(pieces)));
}

void TestShelfListJson::unreadRecordsFollowTheShelfsFiles_data() {
    QTest::addColumn<int>("decoded");
    QTest::addColumn<int>("unread");
    // With no decoded file the stored records come first in the array and must not be preceded by
    // a comma.
    QTest::newRow("all unread") << 0 << 5;
    QTest::newRow("some read") << 3 << 4;
    QTest::newRow("long list, some read") << 20'000 << 30'000;
}

// Records not decoded yet are written as they were stored, after the shelf's files: the list reads as
// if every file were decoded.
void TestShelfListJson::unreadRecordsFollowTheShelfsFiles() {
    QFETCH(int, decoded);
    QFETCH(int, unread);
    Shelf whole = shelf(QStringLiteral("Stored"));
    for (int i = 0; i < decoded + unread; ++i) {
        ShelfFile f = file(QStringLiteral("/home/u/Downloads/report %1.pdf").arg(i));
        // The repeat count goes from 1 to 5, so neighbouring bookmarks differ in length as well as
        // content.
        f.bookmarkData = QByteArray::number(i * 7919).repeated(1 + i % 5);
        whole.files.append(f);
    }
    Shelf later = whole;
    later.files = whole.files.mid(decoded);
    // Gets the raw text of the later files by encoding a shelf that has only those and cutting out
    // what lies between the brackets of "files". The cut relies on "folderURL" following directly
    // after that array. What remains are records joined by commas, without brackets.
    const QByteArray laterBytes = ShelfListJson::encode({later});
    const QByteArray open = "\"files\":[";
    const qsizetype from = laterBytes.indexOf(open) + open.size();
    const QByteArray stored = laterBytes.mid(from, laterBytes.indexOf("],\"folderURL\"") - from);
    Shelf read = whole;
    read.files = whole.files.first(decoded);
    // Shelves without unread records stand on both sides, so the raw text must end up in the
    // middle one only.
    const QList<Shelf> shelves{shelf(QStringLiteral("Before")), read, shelf(QStringLiteral("After"))};
    // The map holds a view into "stored", which therefore has to outlive both calls below. The key
    // is the shelf's id, which "read" shares with "whole".
    const QHash<QUuid, QByteArrayView> records{{read.id, stored}};

    // With 3 decoded and 4 unread files, the expected text is that of one shelf with all seven.
    const QByteArray expected = documentBytes({shelves[0], whole, shelves[2]});
    compareBytes(ShelfListJson::encode(shelves, records), expected);
    if (QTest::currentTestFailed())
        return;
    compareBytes(writtenInPieces(shelves, records), expected);
}

QTEST_GUILESS_MAIN(TestShelfListJson)
#include "tst_shelflistjson.moc"
