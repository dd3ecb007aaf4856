/*
 * Checks how UserDefaults reads, converts, stores and recovers settings kept in one JSON file in a
 * temporary folder. The usual pattern is to put values or raw bytes in place, open an object on
 * the path, and then open another on the same path to see what really reached the disk. A change
 * is written later through the scheduler, unless synchronize(), destruction or the end of the
 * program writes it sooner. A file that cannot be read at all is set aside under another name,
 * while a single unusable value merely counts as absent. The folder is emptied before each test,
 * so no file carries over.
 */
#include "platform/Scheduler.h"
#include "platform/StoredFile.h"
#include "platform/StoredFileWriter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class TestUserDefaults : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("defaults.json")); }
    // A missing file and an empty one both give an empty result, so this alone does not prove that
    // a file is there.
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& p, const QByteArray& content) {
        QFile f(p);
        // A failure here is recorded but leaves only this helper; the calling test goes on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so every row starts in an
    // empty folder.
    void init() {
        // Dangling links, FIFOs and other special files are listed only with QDir::System, and
        // some tests leave such entries behind.
        for (const QString& name :
             QDir(m_dir.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString entry = m_dir.filePath(name);
            // isDir() follows links. Without the second test a link to a folder would have the
            // contents of its target deleted instead of being removed itself.
            if (QFileInfo(entry).isDir() && !QFileInfo(entry).isSymLink())
                QDir(entry).removeRecursively();
            else
                QFile::remove(entry);
        }
    }

    void readingRules_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("asString"); // invalid: no value
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<qint64>("asInteger");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<QString>(
            "kind"); // which of data/array/dictionary reads: "", "data", "array", "dict"

        const QVariant none;
        QTest::newRow("missing") << QVariant() << none << false << qint64(0) << 0.0 << "";
        // Booleans read as text give "1" and "0", not "true" and "false".
        QTest::newRow("true") << QVariant(true) << QVariant("1") << true << qint64(1) << 1.0 << "";
        QTest::newRow("false") << QVariant(false) << QVariant("0") << false << qint64(0) << 0.0 << "";
        QTest::newRow("int 12") << QVariant(12) << QVariant("12") << true << qint64(12) << 12.0 << "";
        QTest::newRow("int 0") << QVariant(0) << QVariant("0") << false << qint64(0) << 0.0 << "";
        QTest::newRow("int -3") << QVariant(-3) << QVariant("-3") << true << qint64(-3) << -3.0 << "";
        QTest::newRow("double 2.5") << QVariant(2.5) << QVariant("2.5") << true << qint64(2) << 2.5 << "";
        // Fractions are cut off towards zero, so -2.7 becomes -2 and not -3.
        QTest::newRow("double -2.7") << QVariant(-2.7) << QVariant("-2.7") << true << qint64(-2) << -2.7
                                     << "";
        QTest::newRow("double 0.0") << QVariant(0.0) << QVariant("0") << false << qint64(0) << 0.0 << "";
        // Words such as YES count for the boolean reading alone; as a number the text has no
        // digits and gives 0.
        QTest::newRow("YES") << QVariant("YES") << QVariant("YES") << true << qint64(0) << 0.0 << "";
        QTest::newRow("yes") << QVariant("yes") << QVariant("yes") << true << qint64(0) << 0.0 << "";
        QTest::newRow("true text") << QVariant("true") << QVariant("true") << true << qint64(0) << 0.0 << "";
        QTest::newRow("T") << QVariant("T") << QVariant("T") << true << qint64(0) << 0.0 << "";
        QTest::newRow("NO") << QVariant("NO") << QVariant("NO") << false << qint64(0) << 0.0 << "";
        QTest::newRow("false text") << QVariant("false") << QVariant("false") << false << qint64(0) << 0.0
                                    << "";
        QTest::newRow("1 text") << QVariant("1") << QVariant("1") << true << qint64(1) << 1.0 << "";
        QTest::newRow("0 text") << QVariant("0") << QVariant("0") << false << qint64(0) << 0.0 << "";
        // Leading zeros are passed over. The 7 makes this true, while "000" below holds no other
        // digit and is false.
        QTest::newRow("007") << QVariant("007") << QVariant("007") << true << qint64(7) << 7.0 << "";
        QTest::newRow("000") << QVariant("000") << QVariant("000") << false << qint64(0) << 0.0 << "";
        QTest::newRow("12") << QVariant("12") << QVariant("12") << true << qint64(12) << 12.0 << "";
        // Leading blanks and a plus sign are accepted, and reading stops at the first character
        // that does not belong to the number.
        QTest::newRow(" +12abc") << QVariant(" +12abc") << QVariant(" +12abc") << true << qint64(12) << 12.0
                                 << "";
        QTest::newRow("-5") << QVariant("-5") << QVariant("-5") << true << qint64(-5) << -5.0 << "";
        QTest::newRow("abc") << QVariant("abc") << QVariant("abc") << false << qint64(0) << 0.0 << "";
        QTest::newRow("3.75") << QVariant("3.75") << QVariant("3.75") << true << qint64(3) << 3.75 << "";
        // Text is judged true by its whole part: that is 0 here, so the boolean is false although
        // the double reading is -0.5.
        QTest::newRow("-0.5") << QVariant("-0.5") << QVariant("-0.5") << false << qint64(0) << -0.5 << "";
        // The integer reading stops at the "e" and gives 1, while the double reading takes the
        // exponent and gives 1000.
        QTest::newRow("1e3") << QVariant("1e3") << QVariant("1e3") << true << qint64(1) << 1000.0 << "";
        QTest::newRow("empty text") << QVariant("") << QVariant("") << false << qint64(0) << 0.0 << "";
        // Bytes are not treated as text, even when they spell YES, so the string and boolean
        // readings find nothing.
        QTest::newRow("data") << QVariant(QByteArray("YES")) << none << false << qint64(0) << 0.0 << "data";
        QTest::newRow("array") << QVariant(QVariantList{1, 2}) << none << false << qint64(0) << 0.0
                               << "array";
        QTest::newRow("dictionary") << QVariant(QVariantMap{{"a", 1}}) << none << false << qint64(0) << 0.0
                                    << "dict";
    }

    void readingRules() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, asString);
        QFETCH(bool, asBool);
        QFETCH(qint64, asInteger);
        QFETCH(double, asDouble);
        QFETCH(QString, kind);

        // Read once from memory and once from the file, so the rules hold for what was stored.
        for (int pass = 0; pass < 2; ++pass) {
            // The object is destroyed at the end of each pass, so the second pass has nothing but
            // the file to read from.
            auto d = std::make_unique<UserDefaults>(path());
            // The "missing" row stores nothing; synchronize() must succeed even then.
            if (pass == 0 && stored.isValid())
                QVERIFY(d->setValue(QStringLiteral("k"), stored));
            if (pass == 0)
                QVERIFY(d->synchronize());
            const QString k = QStringLiteral("k");
            // Having no value is kept apart from having an empty one: the "empty text" row expects
            // a string that is present but empty.
            QCOMPARE(d->string(k).has_value(), asString.isValid());
            if (asString.isValid())
                QCOMPARE(*d->string(k), asString.toString());
            QCOMPARE(d->boolean(k), asBool);
            QCOMPARE(d->integer(k), asInteger);
            QCOMPARE(d->doubleValue(k), asDouble);
            QCOMPARE(d->data(k).has_value(), kind == QLatin1String("data"));
            QCOMPARE(d->array(k).has_value(), kind == QLatin1String("array"));
            QCOMPARE(d->dictionary(k).has_value(), kind == QLatin1String("dict"));
        }
    }

    void kindsSurviveTheFile() {
        // The values are chosen to be lost easily. The integer is -(2^53 + 1), which a double
        // cannot hold and would turn into -9007199254740992. The bytes are given with their
        // length, because they start with a zero byte that would otherwise end them.
        const QVariantMap values{
            {"bool", true},
            {"int", qint64(-9007199254740993)},
            {"bigInt", std::numeric_limits<qint64>::max()},
            {"wholeDouble", 3.0},
            {"double", 0.1},
            {"tinyDouble", 1e-300},
            {"string", QStringLiteral("line\n\"quoted\" \\ tab\t é 😀 \x01")},
            {"emptyString", QString()},
            {"numericString", QStringLiteral("12")},
            {"data", QByteArray("\x00\xff{\"$data\"}", 12)},
            {"emptyData", QByteArray("")},
            {"array", QVariantList{1, 2.0, "x", QByteArray("b"), QVariantList{}, QVariantMap{}}},
            {"dict", QVariantMap{{"inner", QVariantMap{{"n", 1}}}, {"list", QVariantList{false}}}},
        };
        {
            // No synchronize() here: leaving the block destroys the object, and that writes the
            // file.
            UserDefaults d(path());
            for (auto it = values.begin(); it != values.end(); ++it)
                QVERIFY2(d.setValue(it.key(), it.value()), qPrintable(it.key()));
        }
        const QByteArray text = readFile(path());
        // The ".0" is what lets a whole double come back as a double and not as an integer.
        QVERIFY(text.contains("\"wholeDouble\": 3.0"));
        // JSON has no type for bytes, so they are stored as an object with the single member
        // "$data".
        QVERIFY(text.contains("\"data\": {\"$data\":\""));
        QVERIFY(text.contains("\"bool\": true"));

        UserDefaults back(path());
        QVERIFY(back.keptAsidePath().isEmpty());
        QCOMPARE(back.keys().size(), values.size());
        // Compares type and value, going down into arrays and dictionaries. It is a std::function
        // so that it can call itself. A failed comparison leaves just the current call, but still
        // fails the test.
        std::function<void(const QVariant&, const QVariant&)> same = [&](const QVariant& a,
                                                                         const QVariant& b) {
            // Integers come back as 64-bit values whatever their width was before, so an int is
            // expected as LongLong.
            const int expectedType =
                a.metaType().id() == QMetaType::Int ? QMetaType::LongLong : a.metaType().id();
            QCOMPARE(b.metaType().id(), expectedType);
            if (expectedType == QMetaType::QVariantList) {
                QCOMPARE(b.toList().size(), a.toList().size());
                for (int i = 0; i < a.toList().size(); ++i)
                    same(a.toList()[i], b.toList()[i]);
            } else if (expectedType == QMetaType::QVariantMap) {
                QCOMPARE(b.toMap().keys(), a.toMap().keys());
                for (const QString& k : a.toMap().keys())
                    same(a.toMap()[k], b.toMap()[k]);
            } else if (expectedType == QMetaType::QString) {
                QCOMPARE(b.toString(), a.toString());
            } else {
                QCOMPARE(b, expectedType == QMetaType::LongLong ? QVariant(a.toLongLong()) : a);
            }
        };
        for (auto it = values.begin(); it != values.end(); ++it)
            same(it.value(), back.object(it.key()));
    }

    void valuesOfNoStorableKindAreRefused() {
        UserDefaults d(path());
        // JSON has no way to write NaN or infinity.
        QVERIFY(!d.setValue(QStringLiteral("nan"), std::nan("")));
        // One element that cannot be stored makes the whole array be refused, instead of being
        // stored without it.
        QVERIFY(!d.setValue(QStringLiteral("inf"), QVariantList{1, HUGE_VAL}));
        QVERIFY(!d.setValue(QStringLiteral("date"), QDateTime::currentDateTime()));
        // A dictionary with "$data" as its one key would be read back as bytes, so it is refused
        // rather than changed silently.
        QVERIFY(!d.setValue(QStringLiteral("looksLikeData"), QVariantMap{{"$data", "AA=="}}));
        QVERIFY(d.keys().isEmpty());
        // A refused value must not cause a write either.
        QVERIFY(!d.hasPendingWrite());
    }

    void writesAreCoalescedOnTheNextTurn() {
        // Holds back the scheduled write until advance() is called. It is declared before the
        // settings object so that it outlives it.
        ScopedManualScheduler scheduler;
        UserDefaults d(path());
        d.setBool(QStringLiteral("a"), true);
        d.setInteger(QStringLiteral("b"), 2);
        d.setString(QStringLiteral("c"), QStringLiteral("three"));
        // "a" is set and removed again before the write, so it must not appear in the file at all.
        d.remove(QStringLiteral("a"));
        QVERIFY(!QFile::exists(path()));
        // Four changes share one scheduled task.
        QCOMPARE(scheduler->pendingCount(), 1);
        scheduler->advance(0);
        QVERIFY(!d.hasPendingWrite());
        // Once the scheduled turn has run, nothing is pending in the object, but the file is put
        // in place by the shared writer. flush() waits for that, so that the next line reads the
        // finished file.
        StoredFileWriter::shared().flush();
        UserDefaults back(path());
        QCOMPARE(back.keys(), (QStringList{"b", "c"}));

        // Removing a missing key is no change.
        d.remove(QStringLiteral("missing"));
        QVERIFY(!d.hasPendingWrite());
        QCOMPARE(scheduler->pendingCount(), 0);
    }

    void synchronizeAndDestructionWriteAtOnce() {
        ScopedManualScheduler scheduler;
        {
            UserDefaults d(path());
            d.setInteger(QStringLiteral("n"), 1);
            QVERIFY(d.synchronize());
            // A second object reads the file while the first still exists, and the clock has not
            // moved, so synchronize() alone must have written it.
            QCOMPARE(UserDefaults(path()).integer(QStringLiteral("n")), 1);
            // synchronize() also takes back the scheduled write, which would have nothing left to
            // do.
            QCOMPARE(scheduler->pendingCount(), 0);
            // This change is left pending on purpose; the end of the block has to save it.
            d.setInteger(QStringLiteral("n"), 2);
        }
        QCOMPARE(UserDefaults(path()).integer(QStringLiteral("n")), 2);
    }

    // The event loop ends before anything is destroyed; a session manager may not wait for that.
    void pendingWriteIsWrittenWhenTheProgramQuits() {
        ScopedManualScheduler scheduler;
        UserDefaults d(path());
        d.setInteger(QStringLiteral("n"), 3);
        // Queued now and run as soon as exec() starts the loop, so the program quits at once.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);
        // The manual clock was not advanced and the object is still alive, so only the quitting
        // can have caused the write.
        QVERIFY(!d.hasPendingWrite());
        QCOMPARE(UserDefaults(path()).integer(QStringLiteral("n")), 3);
    }

    void missingFileStartsEmptyAndStaysAbsent() {
        {
            UserDefaults d(path());
            QVERIFY(d.keys().isEmpty());
            QVERIFY(d.keptAsidePath().isEmpty());
            QVERIFY(!d.boolean(QStringLiteral("x")));
        }
        // Opening and reading change nothing, so even destruction must not create a file.
        QVERIFY(!QFile::exists(path()));
    }

    void corruptFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("settings=1");
        QTest::newRow("truncated") << QByteArray("{\"a\": 1");
        // An empty file counts as damaged, unlike a missing one, which is simply a fresh start.
        QTest::newRow("empty file") << QByteArray();
        // This is valid JSON, but settings need an object at the top.
        QTest::newRow("array at top") << QByteArray("[1, 2]");
        QTest::newRow("unknown escape") << QByteArray("{\"a\": \"\\q\"}");
        // A value that is not there at all breaks the syntax of the file, whereas a written null
        // costs just its own key.
        QTest::newRow("missing value") << QByteArray("{\"a\": , \"b\": 1}");
        // Text in front of the object spoils the file, while text after it is tolerated, as the
        // "trailing text" row further down shows.
        QTest::newRow("text before the object") << QByteArray("x {\"a\": 1}");
        QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF");
    }

    void corruptFileIsKeptAside() {
        QFETCH(QByteArray, content);
        writeFile(path(), content);
        // Has to be announced before the constructor runs, since that is what logs the warning. Qt
        // Test also fails the test if the message does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be read; it was kept as")));
        UserDefaults d(path());
        QVERIFY(d.keys().isEmpty());
        const QString aside = d.keptAsidePath();
        QVERIFY(!aside.isEmpty());
        QVERIFY(aside.startsWith(path() + QStringLiteral(".corrupt-")));
        QCOMPARE(readFile(aside), content);
        // The damaged file was moved and not copied, so its old place is free.
        QVERIFY(!QFile::exists(path()));

        d.setInteger(QStringLiteral("n"), 5);
        QVERIFY(d.synchronize());
        // Saving new settings must not touch the file that was kept.
        QCOMPARE(readFile(aside), content);
        QCOMPARE(UserDefaults(path()).integer(QStringLiteral("n")), 5);
    }

    void unstorableValueIsAbsentAlone_data() {
        QTest::addColumn<QByteArray>("content");
        // Every row holds "other": 7, which must survive.
        QTest::newRow("null") << QByteArray(R"({"maxFilesPerShelf": null, "other": 7})");
        // The largest double is about 1.8e308, so 1e400 has no finite value.
        QTest::newRow("beyond a double") << QByteArray(R"({"maxFilesPerShelf": 1e400, "other": 7})");
        QTest::newRow("below a double") << QByteArray(R"({"maxFilesPerShelf": -1e400, "other": 7})");
        // Half of a surrogate pair is no character, so the string cannot be stored as text.
        QTest::newRow("lone high surrogate") << QByteArray(R"({"maxFilesPerShelf": "\ud800", "other": 7})");
        QTest::newRow("lone low surrogate") << QByteArray(R"({"maxFilesPerShelf": "a\udc00", "other": 7})");
        // The damage is in the key itself, so that entry disappears as a whole, value included.
        QTest::newRow("surrogate in a key") << QByteArray(R"({"\ud800": 1, "other": 7})");
        // A bad element is not cut out of its container: the array is dropped together with its
        // key.
        QTest::newRow("null inside an array") << QByteArray(R"({"maxFilesPerShelf": [1, null], "other": 7})");
        QTest::newRow("null inside a dictionary")
            << QByteArray(R"({"maxFilesPerShelf": {"a": {"b": null}}, "other": 7})");
        // Base64 comes in groups of four characters, and this has three.
        QTest::newRow("bad base64") << QByteArray(R"({"maxFilesPerShelf": {"$data": "abc"}, "other": 7})");
        QTest::newRow("data of no string") << QByteArray(R"({"maxFilesPerShelf": {"$data": 1}, "other": 7})");
        // The last of several equal keys decides, even when its value is unusable, so the earlier
        // 3 must not come back.
        QTest::newRow("repeated key, last unstorable")
            << QByteArray(R"({"maxFilesPerShelf": 3, "maxFilesPerShelf": null, "other": 7})");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"other\": 7}");
        QTest::newRow("trailing text") << QByteArray(R"({"other": 7} x)");
        // Reading ends with the first object, so the value stays 7 and does not become 8.
        QTest::newRow("second object after it") << QByteArray(R"({"other": 7}{"other": 8})");
        QTest::newRow("unstorable at the end") << QByteArray("{\"other\": 7, \"maxFilesPerShelf\": null}\n");
        // The innermost value is a string containing closing brackets. Skipping a value that is
        // too deep must not count those, or it would stop too early and lose "other".
        QTest::newRow("nested deeper than the reader goes")
            << "{\"maxFilesPerShelf\": " + QByteArray(300, '[') + "\"]}\"" + QByteArray(300, ']') +
                   ", \"other\": 7}";
        QTest::newRow("dictionaries nested deeper than the reader goes")
            << "{\"maxFilesPerShelf\": " + QByteArray("{\"a\": ").repeated(300) + "1" + QByteArray(300, '}') +
                   ", \"other\": 7}";
    }

    // One value of no storable kind costs that key alone, and the file stays as it is until a setting
    // changes.
    void unstorableValueIsAbsentAlone() {
        QFETCH(QByteArray, content);
        writeFile(path(), content);
        {
            UserDefaults d(path());
            QVERIFY(d.keptAsidePath().isEmpty());
            QCOMPARE(d.keys(), QStringList{QStringLiteral("other")});
            QCOMPARE(d.integer(QStringLiteral("other")), 7);
            QVERIFY(!d.contains(QStringLiteral("maxFilesPerShelf")));
            QCOMPARE(d.integer(QStringLiteral("maxFilesPerShelf")), 0);
            // Dropping a value while reading is not a change, so nothing is scheduled.
            QVERIFY(!d.hasPendingWrite());
        }
        QCOMPARE(readFile(path()), content);
        // Neither a copy set aside nor a leftover temporary file may lie beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.json"});

        UserDefaults d(path());
        // The first real change rewrites the file: the unusable entry is replaced, and "other"
        // must be carried over.
        d.setInteger(QStringLiteral("maxFilesPerShelf"), 4);
        QVERIFY(d.synchronize());
        UserDefaults back(path());
        QCOMPARE(back.keys(), (QStringList{"maxFilesPerShelf", "other"}));
        QCOMPARE(back.integer(QStringLiteral("maxFilesPerShelf")), 4);
    }

    void specialFileInPlaceIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("larger than a stored file can be") << "huge";
    }

    // Neither blocks nor reads without end; what was there is kept as it was, and settings are saved.
    void specialFileInPlaceIsSetAside() {
        QFETCH(QString, kind);
        // The system calls below need the path as bytes in the encoding of the file system.
        const QByteArray p = QFile::encodeName(path());
        // Opening a FIFO without a writer would normally block, and /dev/zero has no end, so a
        // careless read would hang in these two cases.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        else if (kind == "zero")
            QCOMPARE(::symlink("/dev/zero", p.constData()), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path()));
        else if (kind == "dangling")
            QCOMPARE(::symlink("nowhere.json", p.constData()), 0);
        else
            writeFile(path(), "{}");
        // Growing the file by one byte past the limit writes no data, so the case stays quick
        // whatever the limit is.
        if (kind == "huge")
            QCOMPARE(::truncate(p.constData(), StoredFile::maximumBytes + 1), 0);
        struct stat before {};
        // lstat() looks at the entry itself. stat() would follow the links, and would fail on the
        // dangling one.
        QCOMPARE(::lstat(p.constData(), &before), 0);

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be read; it was kept as")));
        UserDefaults d(path());
        QVERIFY(d.keys().isEmpty());
        struct stat aside {};
        QCOMPARE(::lstat(QFile::encodeName(d.keptAsidePath()).constData(), &aside), 0);
        // The same inode number shows that the entry was renamed and not rebuilt as a copy.
        QCOMPARE(aside.st_ino, before.st_ino);

        d.setInteger(QStringLiteral("n"), 5);
        QVERIFY(d.synchronize());
        QCOMPARE(UserDefaults(path()).integer(QStringLiteral("n")), 5);
    }

    // Read through the link once; the first write puts a file of our own in its place and leaves the
    // file it led to as it was.
    void linkedFileIsReplacedNotWrittenThrough() {
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("dotfiles")));
        const QString real = m_dir.filePath(QStringLiteral("dotfiles/defaults.json"));
        writeFile(real, R"({"a": 1})");
        // Group read access is added so that a change of mode would be noticed. The User flags are
        // named next to the Owner flags because Qt reports both when the owner is the one asking.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser | QFile::ReadGroup));
        // A relative link is resolved from the folder that holds it, so it leads to the file just
        // written.
        QVERIFY(QFile::link(QStringLiteral("dotfiles/defaults.json"), path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was a symbolic link")));
        {
            UserDefaults d(path());
            QCOMPARE(d.integer(QStringLiteral("a")), 1);
            // Reading alone would leave the link in place; this change makes the end of the block
            // write the file.
            d.setInteger(QStringLiteral("b"), 2);
        }
        QVERIFY(!QFileInfo(path()).isSymLink());
        UserDefaults back(path());
        // "a" came in through the link and must be in the new file along with "b".
        QCOMPARE(back.integer(QStringLiteral("a")), 1);
        QCOMPARE(back.integer(QStringLiteral("b")), 2);
        QCOMPARE(readFile(real), QByteArray(R"({"a": 1})"));
        QCOMPARE(QFile::permissions(real), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                               QFile::WriteUser | QFile::ReadGroup);
        // The folder the link led to must not have been used for temporary files.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("dotfiles"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"defaults.json"});
    }

    void secondCorruptFileGetsItsOwnName() {
        // Each call covers one message, and two damaged files are opened below, so the message is
        // announced twice.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be read; it was kept as")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be read; it was kept as")));
        writeFile(path(), "x");
        // The temporary object is gone at the end of this statement and has nothing to write, so
        // the path is free for the second damaged file.
        const QString first = UserDefaults(path()).keptAsidePath();
        writeFile(path(), "y");
        const QString second = UserDefaults(path()).keptAsidePath();
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        // With equal names the second file would take the place of the first, and its contents
        // would be lost.
        QVERIFY(first != second);
        QCOMPARE(readFile(first), QByteArray("x"));
        QCOMPARE(readFile(second), QByteArray("y"));
    }

    void handWrittenFileReads() {
        // Uses forms a person may write but the tests do not expect from the program: odd spacing,
        // trailing zeros, a capital E and escaped characters.
        writeFile(path(),
                  " {\"a\" : [1, 2.50, -0, 1E2, \"\\u00e9\\ud83d\\ude00\"], \"b\":{\"$data\":\"QUI=\"},\n"
                  " \"c\": {\"$data\": \"QUI=\", \"other\": 1}}\n");
        UserDefaults d(path());
        QVERIFY(d.keptAsidePath().isEmpty());
        const QVariantList a = d.array(QStringLiteral("a")).value();
        // The way a number is written decides its type: 1 is an integer, and 2.50 is a double
        // because of its point.
        QCOMPARE(a[0].metaType().id(), QMetaType::LongLong);
        QCOMPARE(a[1].metaType().id(), QMetaType::Double);
        // The sign of -0 is lost, since without a point it is read as an integer.
        QCOMPARE(a[2], QVariant(qint64(0)));
        QCOMPARE(a[3], QVariant(100.0));
        // The last two escapes are the halves of one surrogate pair and must be joined into a
        // single character.
        QCOMPARE(a[4].toString(), QString::fromUtf8("é😀"));
        QCOMPARE(d.data(QStringLiteral("b")).value(), QByteArray("AB"));
        // Only an object whose one member is "$data" is data.
        QVERIFY(d.dictionary(QStringLiteral("c")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
