/*
 * Checks how shelf records are read from JSON, written back and compared, mostly against entries
 * of one fixture file. Entry 0 is the inbox shelf and entry 1 the tools shelf; a test reads them
 * afresh and may alter its own copy. The tests pass either a tolerated entry or one spoiled
 * through withPath() to Shelf::fromJson(), then look at the record, at its toJson() output or at
 * the disk. Reading a shelf also creates its storage folder, so the tests share the application
 * support directory, which init() deletes before each test function and each data row.
 */
#include "model/Shelf.h"
#include "platform/AppPaths.h"
#include "platform/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The macro has to expand to a string literal, because it is joined to "/model/" at compile time.
const QString kData = QStringLiteral(BRIMVALE_TEST_DATA "/model/");
const QUuid kInbox = QUuid::fromString(QStringLiteral("AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA"));
const QUuid kTools = QUuid::fromString(QStringLiteral("DDDDDDDD-4444-4444-8444-DDDDDDDDDDDD"));

// A file that cannot be opened aborts the whole run through qFatal(), while text that does not
// parse comes back as an empty array.
QJsonArray readFixture(const QString& name) {
    QFile file(kData + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Sets (or, for an undefined value, removes) the member at a path such as "files/0/url".
QJsonValue withPath(const QJsonValue& root, QStringList path, const QJsonValue& value) {
    // With the path used up, the value itself takes the place of whatever stood here, which ends
    // the recursion.
    if (path.isEmpty())
        return value;
    // The path is passed by value, so taking its head shortens only this call's list.
    const QString head = path.takeFirst();
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        const int i = head.toInt();
        // The index has to exist already, since this operator does not append. Array and objects
        // are copies, rebuilt on the way out: for "files/0/url" the new file object goes into a
        // copy of the list, and that list into a copy of the shelf, leaving the fixture as it was.
        array[i] = withPath(array[i], path, value);
        return array;
    }
    QJsonObject object = root.toObject();
    // Removal happens one step early, in the object that holds the key. A member missing earlier
    // on the path counts as an empty object and is thereby created.
    if (path.isEmpty() && value.isUndefined())
        object.remove(head);
    else
        object[head] = withPath(object.value(head), path, value);
    return object;
}

// Builds the expected folder without asking Shelf: the id in upper case and without braces. The
// case matters on file systems that tell "aaaa" from "AAAA".
QString storagePath(const QUuid& id) {
    return AppPaths::applicationSupport() + QStringLiteral("/Shelves/") +
           id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Qt Test finds the tests as private slots and runs them in this order. The _data suffix ties
// unreadable_data() to unreadable(), which runs once for each of its rows.
class TestShelfRecords final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void tolerantReading();
    void writingBack();
    void unreadable_data();
    void unreadable();
    void storageFolderFollowsTheId();
    void folderCreationFailureIsIgnored();
    void nonFiniteColourFailsTheWrite();
    void equality();
    void colourFromColor();
    void destinationResolvedURL();
    void enumRawValues();
};

// Cleaning comes before a test and not after it, so leftovers of an earlier or aborted run do not
// count, and the last test's files stay on disk.
void TestShelfRecords::init() {
    QDir(AppPaths::applicationSupport()).removeRecursively();
}

// Covers the input that is forgiven. An unusable tucked value becomes absent and the shelf still
// reads, whereas the members spoiled in unreadable_data() make the whole shelf fail.
void TestShelfRecords::tolerantReading() {
    const QJsonArray fixture = readFixture(QStringLiteral("shelves-tolerant.json"));
    const auto inbox = Shelf::fromJson(fixture[0]);
    const auto tools = Shelf::fromJson(fixture[1]);
    // QVERIFY leaves the function on failure, so the dereferences below are reached only with both
    // shelves read.
    QVERIFY(inbox);
    QVERIFY(tools);

    QCOMPARE(inbox->id, kInbox);                                       // lower case read
    // The extra parentheses keep the preprocessor from splitting the braced list into macro
    // arguments at its commas.
    QCOMPARE(inbox->colorData, (ShelfColorData{-0.25, 0.5, 1.25, 1})); // outside sRGB, unchanged
    QVERIFY(inbox->favorites.isEmpty());
    QCOMPARE(inbox->favoriteButtonDisplayMode, ShelfFavoriteButtonDisplayMode::iconAndName);
    QCOMPARE(inbox->tuckedEdge, std::nullopt);       // "top"
    QCOMPARE(inbox->tuckedScreenID, std::nullopt);   // 42
    QCOMPARE(inbox->tuckedScreenName, std::nullopt); // null
    QCOMPARE(inbox->files.size(), 2);
    QCOMPARE(inbox->files[0].url.toLocalFile(), QStringLiteral("/home/someone/Documents/café menu.pdf"));
    QCOMPARE(inbox->files[0].sourceURL, QUrl(QStringLiteral("file:///tmp/source.pdf")));
    // The length has to be given because the first byte is zero; as a plain C string this literal
    // would end at once and give an empty array.
    QCOMPARE(inbox->files[0].bookmarkData, QByteArray("\x00\x01\x02", 3));
    QCOMPARE(inbox->files[1].sourceURL, std::nullopt);
    QCOMPARE(inbox->files[1].bookmarkData, std::nullopt);

    QCOMPARE(tools->tuckedEdge, TuckEdge::right);
    QCOMPARE(tools->tuckedScreenID, QStringLiteral("1"));
    QCOMPARE(tools->favoriteButtonDisplayMode, ShelfFavoriteButtonDisplayMode::iconOnly);
    const QList<ShelfFavoriteAction>& f = tools->favorites;
    QCOMPARE(f.size(), 6);
    QVERIFY(!f[0].id.isNull());
    QCOMPARE(f[0].scope, ShelfFavoriteScope::selectionOrAll);
    // A missing mode is filled in according to the tool: a rename gets none, an archive asks each
    // time.
    QCOMPARE(f[0].destinationMode, ShelfFavoriteDestinationMode::none);        // rename, no mode
    QCOMPARE(f[1].destinationMode, ShelfFavoriteDestinationMode::askEachTime); // archive, no mode
    QCOMPARE(f[1].destination, (ShelfFavoriteDestination{QStringLiteral("/home/someone/Out"), std::nullopt}));
    QCOMPARE(f[1].customLabel, QStringLiteral("Pack"));
    // A text that is no known mode falls back to asking. The match is case-sensitive, so
    // "SavedFolder" is as unknown as "usePresetFolder".
    QCOMPARE(f[2].destinationMode, ShelfFavoriteDestinationMode::askEachTime); // "usePresetFolder"
    QCOMPARE(f[3].destinationMode, ShelfFavoriteDestinationMode::askEachTime); // "SavedFolder"
    QCOMPARE(f[4].destinationMode, ShelfFavoriteDestinationMode::savedFolder);
    QCOMPARE(f[4].destination->bookmarkData, QByteArray("\x01\x02\x03", 3));
    QCOMPARE(f[5].scope, ShelfFavoriteScope::selectionOrAll); // null scope
    QCOMPARE(f[5].customLabel, std::nullopt);

    // A favourite without an id gets a new one at every reading.
    QVERIFY(Shelf::fromJson(fixture[1])->favorites[0].id != f[0].id);
}

void TestShelfRecords::writingBack() {
    const QJsonArray fixture = readFixture(QStringLiteral("shelves-tolerant.json"));
    // Each record and its JSON must come from one reading. Favourite 0 of the tools shelf gets its
    // id while being read, so a second reading of the fixture would not match the first.
    const Shelf inboxRecord = *Shelf::fromJson(fixture[0]);
    const Shelf toolsRecord = *Shelf::fromJson(fixture[1]);
    const QJsonObject inbox = *inboxRecord.toJson();
    const QJsonObject tools = *toolsRecord.toJson();

    QCOMPARE(inbox.value("id").toString(), QStringLiteral("AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA"));
    QCOMPARE(inbox.value("files").toArray()[0].toObject().value("id").toString(),
             QStringLiteral("BBBBBBBB-2222-4222-8222-BBBBBBBBBBBB"));
    // The path is written percent-encoded as UTF-8: é becomes %C3%A9 and the space %20.
    QCOMPARE(inbox.value("files").toArray()[0].toObject().value("url").toString(),
             QStringLiteral("file:///home/someone/Documents/caf%C3%A9%20menu.pdf"));
    QCOMPARE(inbox.value("files").toArray()[0].toObject().value("bookmarkData").toString(),
             QStringLiteral("AAEC"));
    // An absent optional leaves no key at all, not even one holding null.
    QVERIFY(!inbox.value("files").toArray()[1].toObject().contains("sourceURL"));
    QVERIFY(!inbox.value("files").toArray()[1].toObject().contains("bookmarkData"));
    // Compared as a value, not through toArray(), because a missing key would also turn into an
    // empty array there and go unnoticed.
    QCOMPARE(inbox.value("favorites"), QJsonValue(QJsonArray()));
    QCOMPARE(inbox.value("favoriteButtonDisplayMode").toString(), QStringLiteral("iconAndName"));
    QVERIFY(!inbox.contains("tuckedEdge"));
    QVERIFY(!inbox.contains("tuckedScreenID"));
    QVERIFY(!inbox.contains("tuckedScreenName"));
    QVERIFY(!inbox.contains("extra"));
    QCOMPARE(inbox.value("colorData").toObject().value("b").toDouble(), 1.25);
    // The storage folder is this user's, whatever the file held.
    QCOMPARE(inbox.value("folderURL").toString(),
             QUrl::fromLocalFile(storagePath(kInbox)).toString(QUrl::FullyEncoded));

    QCOMPARE(tools.value("tuckedEdge").toString(), QStringLiteral("right"));
    QCOMPARE(tools.value("tuckedScreenName").toString(), QStringLiteral("Built-in Display"));
    const QJsonArray favorites = tools.value("favorites").toArray();
    // The modes settled at reading, in fixture order. The two that were missing and the two
    // unknown texts are now written out as proper values.
    const QStringList modes{"none", "askEachTime", "askEachTime", "askEachTime", "savedFolder", "none"};
    for (int i = 0; i < favorites.size(); ++i) {
        const QJsonObject fav = favorites[i].toObject();
        QCOMPARE(fav.value("destinationMode").toString(), modes[i]);
        // Holds also for favourite 0, which came without an id, and for favourite 5, whose scope
        // was null.
        QVERIFY(fav.contains("id") && fav.contains("scope"));
        QCOMPARE(fav.value("presetID").toString(), QStringLiteral("EEEEEEEE-5555-4555-8555-EEEEEEEEEEEE"));
    }
    QVERIFY(!favorites[0].toObject().contains("destination"));
    QVERIFY(!favorites[0].toObject().contains("customLabel"));
    // Comparing the whole object also shows that no bookmarkData key is written when there is no
    // bookmark.
    QCOMPARE(favorites[1].toObject().value("destination").toObject(),
             (QJsonObject{{"path", "/home/someone/Out"}}));

    // What was written reads back as the same records.
    QCOMPARE(*Shelf::fromJson(tools), toolsRecord);
    QCOMPARE(*Shelf::fromJson(inbox), inboxRecord);
}

// A row holds the fixture index, a path for withPath() and the value to put there. That single
// change has to turn a readable shelf into an unreadable one.
void TestShelfRecords::unreadable_data() {
    QTest::addColumn<int>("shelf");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    // Undefined tells withPath() to drop the member. It differs from JSON null, which stays in the
    // object as a value, hence the separate rows for a missing and a null name.
    const QJsonValue removed(QJsonValue::Undefined);
    QTest::newRow("unknown display mode") << 1 << "favoriteButtonDisplayMode" << QJsonValue("compact");
    QTest::newRow("display mode not text") << 1 << "favoriteButtonDisplayMode" << QJsonValue(1);
    QTest::newRow("no name") << 0 << "name" << removed;
    QTest::newRow("null name") << 0 << "name" << QJsonValue(QJsonValue::Null);
    QTest::newRow("icon not text") << 0 << "icon" << QJsonValue(5);
    QTest::newRow("no files") << 0 << "files" << removed;
    QTest::newRow("favorites not a list") << 1 << "favorites" << QJsonValue("x");
    // QUuid::fromString() accepts braces, so the reader has to be stricter than that function.
    QTest::newRow("id in braces") << 0 << "id" << QJsonValue("{AAAAAAAA-1111-4111-8111-AAAAAAAAAAAA}");
    QTest::newRow("id not a uuid") << 0 << "id" << QJsonValue("inbox");
    // The stored folder is checked even though its value is not used as the shelf's folder.
    QTest::newRow("relative folder") << 0 << "folderURL" << QJsonValue("Shelves/x");
    QTest::newRow("colour without alpha") << 0 << "colorData/a" << removed;
    QTest::newRow("colour as text") << 0 << "colorData/r" << QJsonValue("1");
    QTest::newRow("file url not a url") << 0 << "files/0/url" << QJsonValue("::");
    QTest::newRow("file without id") << 0 << "files/0/id" << removed;
    // Three characters where Base64 with padding needs a multiple of four.
    QTest::newRow("bookmark not base64") << 0 << "files/0/bookmarkData" << QJsonValue("AAE");
    // Length and padding are right here; only the alphabet is wrong, with _ and - in place of /
    // and +.
    QTest::newRow("bookmark url-safe") << 0 << "files/0/bookmarkData" << QJsonValue("_-8=");
    QTest::newRow("source url wrong type") << 0 << "files/1/sourceURL" << QJsonValue(3);
    QTest::newRow("unknown tool") << 1 << "favorites/0/tool" << QJsonValue("zip");
    QTest::newRow("no preset id") << 1 << "favorites/0/presetID" << removed;
    QTest::newRow("no preset name") << 1 << "favorites/0/presetName" << removed;
    QTest::newRow("unknown scope") << 1 << "favorites/0/scope" << QJsonValue("selection");
    // An unknown text is forgiven for this member, another type is not.
    QTest::newRow("mode not text") << 1 << "favorites/0/destinationMode" << QJsonValue(2);
    // A missing id is replaced by a new one, but an id that is present has to be readable.
    QTest::newRow("favourite id unreadable") << 1 << "favorites/0/id" << QJsonValue("xyz");
    // A favourite may go without a destination, but a destination needs its path.
    QTest::newRow("destination without path") << 1 << "favorites/1/destination/path" << removed;
    QTest::newRow("label not text") << 1 << "favorites/1/customLabel" << QJsonValue(true);
}

void TestShelfRecords::unreadable() {
    QFETCH(int, shelf);
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    const QJsonArray fixture = readFixture(QStringLiteral("shelves-tolerant.json"));
    // The untouched entry has to read first, otherwise a broken fixture would let every row pass.
    QVERIFY(Shelf::fromJson(fixture[shelf]));
    QVERIFY(!Shelf::fromJson(withPath(fixture[shelf], path.split(u'/'), value)));
}

void TestShelfRecords::storageFolderFollowsTheId() {
    const QJsonArray fixture = readFixture(QStringLiteral("shelves-tolerant.json"));
    const QString mine = storagePath(kInbox);
    // This has to come before the first Shelf::fromJson(), which creates the folder.
    QVERIFY(!QFileInfo::exists(mine));

    // Reading recreates the folder the id names, never the one a stored URL names.
    QTemporaryDir elsewhere;
    // Lies in a fresh temporary directory, so it can only exist later if the reading made it.
    const QString foreign = elsewhere.filePath(QStringLiteral("planted"));
    const QJsonValue planted = withPath(fixture[0], {QStringLiteral("folderURL")},
                                        QUrl::fromLocalFile(foreign).toString(QUrl::FullyEncoded));
    const auto shelf = Shelf::fromJson(planted);
    QVERIFY(shelf);
    QVERIFY(QFileInfo(mine).isDir());
    QVERIFY(!QFileInfo::exists(foreign));
    QCOMPARE(shelf->folderURL, QUrl::fromLocalFile(mine));

    // An existing folder and its content are left as they are.
    QFile keep(mine + QStringLiteral("/keep.txt"));
    // Opening for writing creates the file, which works only because the reading above already
    // made the folder.
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    QVERIFY(Shelf::fromJson(fixture[0]));
    QVERIFY(keep.exists());

    // A new shelf gets its folder at once.
    const Shelf made =
        Shelf::create(QStringLiteral("New Shelf"), ShelfColorData{0, 0, 1, 1}, QStringLiteral("tray"));
    QVERIFY(QFileInfo(storagePath(made.id)).isDir());
    QVERIFY(made.files.isEmpty() && made.favorites.isEmpty() && !made.tuckedEdge);
}

void TestShelfRecords::folderCreationFailureIsIgnored() {
    // A file where the shelves folder belongs: no folder can be made, and reading still succeeds.
    QFile blocker(AppPaths::applicationSupport() + QStringLiteral("/Shelves"));
    // QFile makes no parent directories, so the support directory has to exist again here although
    // init() removed it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(Shelf::fromJson(readFixture(QStringLiteral("shelves-tolerant.json"))[0]));
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

void TestShelfRecords::nonFiniteColourFailsTheWrite() {
    Shelf shelf = *Shelf::fromJson(readFixture(QStringLiteral("shelves-tolerant.json"))[0]);
    // The same shelf is written with a finite colour first, so the failures below come from the
    // changed component alone.
    QVERIFY(shelf.toJson());
    // JSON has no number for NaN or infinity, so the whole write is refused.
    shelf.colorData.g = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(!shelf.toJson());
    shelf.colorData.g = std::numeric_limits<double>::infinity();
    QVERIFY(!shelf.toJson());
}

void TestShelfRecords::equality() {
    const Shelf a = *Shelf::fromJson(readFixture(QStringLiteral("shelves-tolerant.json"))[0]);
    Shelf b = a;
    // The folder follows from the id and takes no part in the comparison.
    b.folderURL = QUrl::fromLocalFile(QStringLiteral("/elsewhere"));
    QVERIFY(a == b);
    // The order of the files counts, not just which ones there are.
    std::swap(b.files[0], b.files[1]);
    QVERIFY(!(a == b));

    Shelf composed = a;
    Shelf decomposed = a;
    // Both names show the same é, once as U+00E9 and once as e followed by U+0301. A plain QString
    // comparison would call them different, so names have to be compared by canonical equivalence.
    composed.name = QStringLiteral("Caf\u00e9");
    decomposed.name = QStringLiteral("Cafe\u0301");
    QVERIFY(composed == decomposed);
    // Case still counts: "café" is not "Café".
    decomposed.name = QStringLiteral("caf\u00e9");
    QVERIFY(!(composed == decomposed));

    Shelf tucked = a;
    tucked.tuckedScreenID = QString();
    QVERIFY(!(a == tucked)); // absent differs from present, also from an empty text

    const ShelfFavoriteDestination d1{QStringLiteral("/out"), std::nullopt};
    ShelfFavoriteDestination d2 = d1;
    QVERIFY(d1 == d2);
    d2.bookmarkData = QByteArray("x");
    QVERIFY(!(d1 == d2));
}

void TestShelfRecords::colourFromColor() {
    // Components outside 0 to 1 must come through unclamped. The values chosen are exact in
    // binary, so going from float to double adds no rounding.
    const ShelfColorData wide = ShelfColorData::fromColor(QColor::fromRgbF(-0.5f, 0.25f, 1.5f, 0.75f));
    QCOMPARE(wide.r, -0.5);
    QCOMPARE(wide.b, 1.5);
    QCOMPARE(wide.a, 0.75);
    // An invalid colour gives a fixed blue instead of a failure.
    const ShelfColorData blue = ShelfColorData::fromColor(QColor());
    QCOMPARE(blue, (ShelfColorData{0.0, 122.0 / 255.0, 1.0, 1.0}));
    // Stored and read back unchanged.
    QCOMPARE(*ShelfColorData::fromJson(*wide.toJson()), wide);
}

void TestShelfRecords::destinationResolvedURL() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    // Path and bookmark point to different places on purpose, so the result tells which of them
    // was used.
    ShelfFavoriteDestination d{QStringLiteral("/not/there"), Bookmark::create(folder)};
    QCOMPARE(d.resolvedURL(), QUrl::fromLocalFile(folder));
    // With its folder gone the bookmark no longer resolves, and the stored path takes over even
    // though nothing exists there. That result ends in a slash, which QUrl counts as a difference.
    QVERIFY(QDir().rmdir(folder));
    QCOMPARE(d.resolvedURL(), QUrl::fromLocalFile(QStringLiteral("/not/there/")));
    d.bookmarkData.reset();
    QCOMPARE(d.resolvedURL(), QUrl::fromLocalFile(QStringLiteral("/not/there/")));
}

void TestShelfRecords::enumRawValues() {
    QCOMPARE(enumFromRaw<TuckEdge>(u"left"), TuckEdge::left);
    QCOMPARE(enumFromRaw<TuckEdge>(u"Left"), std::nullopt);
    const auto tools = allCases<ShelfFavoriteToolKind>();
    QStringList raw;
    for (const auto tool : tools)
        raw.append(rawValue(tool));
    // Pins both the spelling, which is what the JSON holds, and the order in which allCases()
    // lists the tools.
    QCOMPARE(raw, (QStringList{"archive", "flatten", "rename", "convert"}));
    QCOMPARE(rawValue(allCases<ShelfFavoriteButtonDisplayMode>()[2]), QStringLiteral("nameOnly"));
}

// No GUI application is needed, as QColor works without one. The .moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestShelfRecords)
#include "tst_shelfrecords.moc"
