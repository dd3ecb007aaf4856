/*
 * Checks how PresetStore loads, repairs and saves its preset lists as JSON in UserDefaults, and
 * how archive passwords go to SecretStore instead. A typical test puts raw JSON into the defaults,
 * builds a store over it, then compares the lists in memory with what was written back. The
 * seeding has to come first, because building the store is what reads the lists and sets
 * unreadable ones aside. A second store over the same defaults plays the part of a restart: it
 * shares the stored data and the secret backend but nothing the first store held in memory.
 */
#include "model/PresetStore.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include "SecretTestTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// A missing fixture aborts the whole run. Returning empty bytes instead would let a test that
// expects an empty list pass for the wrong reason.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(BRIMVALE_TEST_DATA "/model/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The id under which the first preset of presets-archive-legacy.json is expected to have its
// password once that has moved to the secret store.
const QUuid kSecret = QUuid::fromString(QStringLiteral("B0000000-0000-4000-8000-000000000001"));

// Works on its own copy and orders by bytes. Both sides of a comparison go through it, since kept
// copies are listed by file name, which says nothing about the order of their contents.
QByteArrayList sorted(QByteArrayList list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Each call makes a fresh id, so two presets built with the same name differ in id. The upsert
// test needs this to show that presets are matched by name.
RenamePreset renamePreset(const QString& name) {
    RenamePreset p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.caseMode = QStringLiteral("unchanged");
    p.counterPosition = QStringLiteral("suffix");
    return p;
}

// The values are given by position and must follow the field order of ArchivePreset. The flag
// before the password is true exactly when a password is given.
ArchivePreset archivePreset(const QString& name, const QString& password) {
    return ArchivePreset{QUuid::createUuid(),
                         name,
                         QStringLiteral("7z"),
                         QStringLiteral("normal"),
                         !password.isEmpty(),
                         password,
                         false,
                         false};
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and again for each data row, so no
// row sees the defaults or secrets of the one before.
class TestPresetStore final : public QObject {
    Q_OBJECT

private:
    // Created before the defaults and released after them, so it is in place for as long as they
    // exist.
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<QTemporaryDir> m_dir;
    // A pointer because one test drops these defaults and opens new ones over a file it has
    // written by hand.
    std::unique_ptr<UserDefaults> m_defaults;

    // A missing key, invalid JSON and a value that is not an array all come back as an empty
    // array, so a size check then reports 0.
    QJsonArray stored(const QString& key) const {
        return QJsonDocument::fromJson(m_defaults->data(key).value_or(QByteArray())).array();
    }
    // Asks the secret store directly, not through PresetStore, so it shows what was really stored
    // and not what a preset holds in memory. No item for the id gives nullopt.
    std::optional<QString> secret(const QUuid& id) const {
        return secret_test::read(PresetStore::passwordService(), PresetStore::passwordAccount(id)).value();
    }
    // What a tool that uses the preset gets as its password.
    static std::optional<QString> passwordWhenUsed(PresetStore& store, const QUuid& id) {
        // The outer optional is empty until the callback has run; the inner one is the answer,
        // which may itself be empty.
        std::optional<std::optional<QString>> found;
        QObject context;
        store.readArchivePassword(id, &context,
                                  [&found](const std::optional<QString>& password) { found = password; });
        (void)QTest::qWaitFor([&found] { return found.has_value(); }, 5000);
        // A timeout and an answer without a password both end as nullopt. A test that expects an
        // empty string therefore also proves that an answer came.
        return found.value_or(std::nullopt);
    }
    // Finds copies held as extra keys inside the defaults, whereas keptFiles() finds those held as
    // separate files.
    QStringList sideKeys(const QString& key) const {
        QStringList out;
        for (const QString& k : m_defaults->keys()) {
            if (k.startsWith(key + QStringLiteral(".unreadable-")))
                out.append(k);
        }
        return out;
    }
    // The copies kept beside the defaults file, by content.
    QByteArrayList keptFiles(const QString& key) const {
        QByteArrayList out;
        const QDir dir(m_dir->path());
        for (const QString& name : dir.entryList({key + QStringLiteral(".unreadable-*")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            // A copy that cannot be opened adds a marker instead of being skipped, so the
            // comparison fails visibly.
            out.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
        }
        return sorted(out);
    }

private slots:
    // The defaults file does not exist yet in the new directory, so the defaults start empty. The
    // secret backend is shared by the whole process and has to be replaced here for each run.
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("defaults.json")));
        // Stands in for a keychain that keeps its items.
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>(true));
    }
    // Releases things in the reverse order of init(): the defaults go before the directory that
    // holds their file is deleted.
    void cleanup() {
        SecretStore::setBackend(nullptr);
        m_defaults.reset();
        m_dir.reset();
        m_scheduler.reset();
    }

    void firstLaunch();
    void conversionDefaultsAndClamping();
    void missingIdentifiers();
    void unreadableListIsKept();
    void unreadableListIsKeptOncePerContent();
    void unreadableStoredValueIsKeptBeforeAnyWrite_data();
    void unreadableStoredValueIsKeptBeforeAnyWrite();
    void renameRoundTrip();
    void upsert();
    void removal_data();
    void removal();
    void archivePasswordsLiveInTheSecretStore();
    void passwordSavedWhileBeingReadWins();
    void legacyPasswordMovesToTheSecretStore();
    void refusedSecretStoreKeepsPasswordsOutOfTheJson_data();
    void refusedSecretStoreKeepsPasswordsOutOfTheJson();
};

void TestPresetStore::firstLaunch() {
    PresetStore store(*m_defaults);
    QVERIFY(store.archivePresets().isEmpty() && store.conversionPresets().isEmpty());
    QVERIFY(store.flattenPresets().isEmpty() && store.renamePresets().isEmpty());
    // Building a store over empty defaults must not write anything; the keys appear with save(),
    // which stores an empty list as "[]" and does not leave it out.
    QVERIFY(m_defaults->keys().isEmpty());
    store.save();
    for (const QString& key : {PresetStore::archiveKey(), PresetStore::convKey(), PresetStore::flattenKey(),
                               PresetStore::renameKey()})
        QCOMPARE(m_defaults->data(key), QByteArray("[]"));
}

void TestPresetStore::conversionDefaultsAndClamping() {
    m_defaults->setData(PresetStore::convKey(), fixture(QStringLiteral("presets-conversion.json")));
    PresetStore store(*m_defaults);
    const QList<ConversionPreset>& p = store.conversionPresets();
    // Entry 0 shows the defaults for absent fields, entries 1 and 2 the two ends of the quality
    // range, 100 and 0, and entry 3 a value inside it, 42, that stays as it is.
    QCOMPARE(p.size(), 4);
    QCOMPARE(p[0].imageFormat, QStringLiteral("public.png"));
    QCOMPARE(p[0].imageQuality, 90);
    QCOMPARE(p[0].imageDimensions, QStringLiteral("original"));
    QVERIFY(p[0].preserveImageMetadata);
    QVERIFY(!p[0].removeImageBackground);
    QCOMPARE(p[1].imageQuality, 100);
    QCOMPARE(p[1].imageDimensions, QStringLiteral("16:9")); // "9:16" in its canonical form
    QCOMPARE(p[1].imageFormat, QStringLiteral("public.jpeg"));
    QVERIFY(!p[1].preserveImageMetadata && p[1].removeImageBackground);
    QCOMPARE(p[1].resolution, QStringLiteral("1920:1080"));
    QCOMPARE(p[1].id, QUuid::fromString(QStringLiteral("C0000000-0000-4000-8000-000000000002")));
    QCOMPARE(p[2].imageQuality, 0);
    QCOMPARE(p[2].imageDimensions, QStringLiteral("original"));
    QCOMPARE(p[2].imageFormat, QStringLiteral("public.png")); // null counts as absent
    QCOMPARE(p[3].imageQuality, 42);

    store.save();
    // The defaults filled in while loading are written out too, so the stored entry is complete
    // after one save.
    const QJsonObject first = stored(PresetStore::convKey())[0].toObject();
    QCOMPARE(first.value("imageFormat").toString(), QStringLiteral("public.png"));
    QCOMPARE(first.value("imageQuality").toInt(), 90);
    QCOMPARE(first.value("imageDimensions").toString(), QStringLiteral("original"));
    QCOMPARE(first.value("preserveImageMetadata").toBool(), true);
    QCOMPARE(first.value("removeImageBackground").toBool(), false);
    // Ids are written in upper case without braces, unlike the result of QUuid::toString(), which
    // is lower case in braces.
    QCOMPARE(stored(PresetStore::convKey())[1].toObject().value("id").toString(),
             QStringLiteral("C0000000-0000-4000-8000-000000000002"));
}

void TestPresetStore::missingIdentifiers() {
    m_defaults->setData(PresetStore::convKey(), fixture(QStringLiteral("presets-conversion.json")));
    m_defaults->setData(PresetStore::flattenKey(),
                        fixture(QStringLiteral("presets-flatten-without-id.json")));
    m_defaults->setData(PresetStore::archiveKey(),
                        fixture(QStringLiteral("presets-archive-without-id.json")));
    // Nothing is saved between the two loads, so each store has to make up its own ids for entries
    // that lack one. That is why the ids below must differ.
    const PresetStore first(*m_defaults);
    const PresetStore second(*m_defaults);
    QVERIFY(!first.flattenPresets()[0].id.isNull());
    QVERIFY(first.flattenPresets()[0].id != second.flattenPresets()[0].id);
    QVERIFY(first.conversionPresets()[0].id != second.conversionPresets()[0].id);
    QCOMPARE(first.flattenPresets()[0].duplicateMode, QStringLiteral("keepForReview"));
    // An archive entry without an id is not given one: the list counts as unreadable and comes out
    // empty, unlike the flatten and conversion lists.
    QVERIFY(first.archivePresets().isEmpty());
}

void TestPresetStore::unreadableListIsKept() {
    const QByteArray rename = fixture(QStringLiteral("presets-rename-without-keepExt.json"));
    m_defaults->setData(PresetStore::renameKey(), rename);
    m_defaults->setData(PresetStore::flattenKey(),
                        fixture(QStringLiteral("presets-flatten-without-id.json")));
    m_defaults->setData(PresetStore::convKey(), fixture(QStringLiteral("presets-conversion.json")));
    m_defaults->setData(PresetStore::archiveKey(), fixture(QStringLiteral("presets-archive-legacy.json")));
    PresetStore store(*m_defaults);
    QVERIFY(store.renamePresets().isEmpty());
    QCOMPARE(store.flattenPresets().size(), 1);
    QCOMPARE(store.conversionPresets().size(), 4);
    QCOMPARE(store.archivePresets().size(), 2);

    // An upsert in one list stores all of them, so this call already replaces the unreadable
    // rename value. Its copy must exist by then.
    store.upsertFlattenPreset(
        FlattenPreset{QUuid::createUuid(), QStringLiteral("New"), "overwriteNewest", "move"});
    store.upsertRenamePreset(renamePreset(QStringLiteral("Fresh")));
    QCOMPARE(keptFiles(PresetStore::renameKey()), QByteArrayList{rename});
    QCOMPARE(stored(PresetStore::renameKey()).size(), 1);
    // The flatten list could be read, missing id and all, so it leaves no copy.
    QCOMPARE(keptFiles(PresetStore::flattenKey()), QByteArrayList());
    // Kept beside the defaults, not inside them.
    QVERIFY(m_defaults->keys().filter(QStringLiteral(".unreadable-")).isEmpty());

    // A value of the wrong kind is kept aside too, as the defaults file would hold it.
    m_defaults->setString(PresetStore::flattenKey(), QStringLiteral("[]"));
    PresetStore again(*m_defaults);
    QVERIFY(again.flattenPresets().isEmpty());
    // The copy is four bytes long, quotes included: the JSON text of a string, not the empty array
    // that the string spells.
    QCOMPARE(keptFiles(PresetStore::flattenKey()), QByteArrayList{"\"[]\""});
}

void TestPresetStore::unreadableListIsKeptOncePerContent() {
    const QByteArray rename = fixture(QStringLiteral("presets-rename-without-keepExt.json"));
    const QByteArray other = "[{\"name\": 1}]";
    // Copies that earlier versions kept inside the defaults move out, one per content.
    m_defaults->setData(PresetStore::renameKey() + QStringLiteral(".unreadable-20250101-000000"), rename);
    // The same content under a second name. With the next key and the list itself, four values
    // hold two different contents, so two files are expected.
    m_defaults->setData(PresetStore::renameKey() + QStringLiteral(".unreadable-20250101-000000-2"), rename);
    m_defaults->setData(PresetStore::renameKey() + QStringLiteral(".unreadable-20250102-000000"), other);
    m_defaults->setData(PresetStore::renameKey(), rename);
    // Three starts in a row meet the same unreadable list; a copy made per start would show up as
    // extra files below.
    for (int start = 0; start < 3; ++start) {
        const PresetStore store(*m_defaults);
        QVERIFY(store.renamePresets().isEmpty());
    }
    QCOMPARE(keptFiles(PresetStore::renameKey()), sorted({other, rename}));
    QCOMPARE(sideKeys(PresetStore::renameKey()), QStringList());
    // Loading leaves the unreadable value in place. It is replaced when the lists are next saved.
    QCOMPARE(m_defaults->data(PresetStore::renameKey()), rename);

    // Another unreadable content gets a copy of its own.
    const QByteArray third = "not json";
    m_defaults->setData(PresetStore::renameKey(), third);
    // Building the store is enough to make the copy; no save is needed.
    const PresetStore store(*m_defaults);
    QCOMPARE(keptFiles(PresetStore::renameKey()), sorted({other, rename, third}));
}

void TestPresetStore::unreadableStoredValueIsKeptBeforeAnyWrite_data() {
    QTest::addColumn<QByteArray>("value"); // the list's value as defaults.json holds it
    QTest::addColumn<QByteArray>("kept");  // what the copy beside it holds
    const QByteArray list = fixture(QStringLiteral("presets-rename-without-keepExt.json"));
    QByteArray badBase64 = list.toBase64();
    // '!' is outside the Base64 alphabet, so the value cannot be decoded and the copy has to hold
    // the whole "$data" object as it stood.
    badBase64[8] = '!';
    QTest::newRow("one bad Base64 character") << "{\"$data\": \"" + badBase64 + "\"}"
                                              << "{\"$data\": \"" + badBase64 + "\"}";
    // The brackets balance, so this is well-formed JSON and the row tests depth, not syntax.
    const QByteArray deep = QByteArray(300, '[') + QByteArray(300, ']');
    QTest::newRow("nested 300 levels deep") << deep << deep;
    // Here the Base64 decodes, so the copy holds the decoded bytes and not the object around them.
    QTest::newRow("valid Base64, no JSON")
        << "{\"$data\": \"" + QByteArray("[{oops").toBase64() + "\"}" << QByteArray("[{oops");
}

// The unreadable list is copied aside before anything is written, the next save leaves the copy alone,
// and the other settings in the file survive.
void TestPresetStore::unreadableStoredValueIsKeptBeforeAnyWrite() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, kept);
    // The old defaults must be gone before the file is written by hand, so that they cannot write
    // over it later.
    m_defaults.reset();
    const QString path = m_dir->filePath(QStringLiteral("defaults.json"));
    {
        // The inner scope closes the file, which flushes it, before the new defaults read it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"" + PresetStore::renameKey().toUtf8() + "\": " + value + ", \"other\": 7}\n");
    }
    m_defaults = std::make_unique<UserDefaults>(path);
    // The file as a whole was accepted; one bad value in it must not cause the entire file to be
    // set aside.
    QVERIFY(m_defaults->keptAsidePath().isEmpty());
    QCOMPARE(m_defaults->integer(QStringLiteral("other")), 7);
    PresetStore store(*m_defaults);
    QVERIFY(store.renamePresets().isEmpty());
    QCOMPARE(keptFiles(PresetStore::renameKey()), QByteArrayList{kept});

    store.upsertRenamePreset(renamePreset(QStringLiteral("Fresh")));
    // Forces the write to disk, since the check below reads the file through a second UserDefaults
    // object.
    QVERIFY(m_defaults->synchronize());
    QCOMPARE(keptFiles(PresetStore::renameKey()), QByteArrayList{kept});
    const UserDefaults back(path);
    QCOMPARE(back.integer(QStringLiteral("other")), 7);
    // One entry: the new preset alone, with nothing salvaged from the unreadable list.
    QCOMPARE(QJsonDocument::fromJson(back.data(PresetStore::renameKey()).value_or("")).array().size(), 1);
}

void TestPresetStore::renameRoundTrip() {
    m_defaults->setData(PresetStore::renameKey(), fixture(QStringLiteral("presets-rename.json")));
    PresetStore store(*m_defaults);
    QCOMPARE(store.renamePresets().size(), 2);
    const RenamePreset& p = store.renamePresets()[0];
    QCOMPARE(p.findText, QStringLiteral("(\\d+)"));
    QCOMPARE(p.counterStart, 10);
    QCOMPARE(p.counterPad, 3);
    QVERIFY(p.isAdvanced && p.useRegex && p.keepExt && !p.caseSensitive);
    store.save();
    const QJsonObject written = stored(PresetStore::renameKey())[0].toObject();
    QCOMPARE(written.value("id").toString(), QStringLiteral("A0000000-0000-4000-8000-000000000001"));
    // Pins the number of fields written per preset, so adding or dropping a field in the JSON
    // means changing this number.
    QCOMPARE(written.size(), 19);
    QCOMPARE(written.value("counterStep").toInteger(), 5);
}

void TestPresetStore::upsert() {
    m_defaults->setData(PresetStore::renameKey(), fixture(QStringLiteral("presets-rename.json")));
    PresetStore store(*m_defaults);
    QSignalSpy changed(&store, &PresetStore::renamePresetsChanged);
    // A copy, not a reference, because the list changes below.
    const QUuid storedID = store.renamePresets()[1].id;

    RenamePreset replacement = renamePreset(QStringLiteral("Second"));
    replacement.prefix = QStringLiteral("new-");
    store.upsertRenamePreset(replacement);
    QCOMPARE(store.renamePresets().size(), 2);
    // The replacement came with a fresh id, but the entry keeps its stored id and its place in the
    // list; the other fields are taken over.
    QCOMPARE(store.renamePresets()[1].id, storedID);
    QCOMPARE(store.renamePresets()[1].prefix, QStringLiteral("new-"));
    QCOMPARE(changed.size(), 1);

    store.upsertRenamePreset(renamePreset(QStringLiteral("second"))); // case counts
    QCOMPARE(store.renamePresets().size(), 3);
    // An "e" followed by a combining accent, then the single accented letter. The two strings
    // differ in code units but count as equal, so the size goes from 3 to 4 and stays there.
    store.upsertRenamePreset(renamePreset(QStringLiteral("Cafe\u0301")));
    store.upsertRenamePreset(renamePreset(QStringLiteral("Caf\u00e9"))); // the same name
    QCOMPARE(store.renamePresets().size(), 4);

    // After any upsert every list is stored.
    store.upsertConversionPreset(ConversionPreset{});
    QCOMPARE(stored(PresetStore::renameKey()).size(), 4);
    for (const QString& key : {PresetStore::archiveKey(), PresetStore::flattenKey(), PresetStore::convKey()})
        QVERIFY(m_defaults->data(key));
}

void TestPresetStore::removal_data() {
    QTest::addColumn<bool>("restart");
    QTest::newRow("same session") << false;
    // The passwords of the presets that stay have not been read: their items stay all the same.
    QTest::newRow("after a restart") << true;
}

void TestPresetStore::removal() {
    QFETCH(bool, restart);
    auto store = std::make_unique<PresetStore>(*m_defaults);
    const ArchivePreset a = archivePreset(QStringLiteral("A"), QStringLiteral("pw-a"));
    const ArchivePreset b = archivePreset(QStringLiteral("B"), QStringLiteral("pw-b"));
    store->upsertArchivePreset(a);
    store->upsertArchivePreset(b);
    QCOMPARE(secret(a.id), QStringLiteral("pw-a"));
    // The restarted store has the presets but has not read their passwords. Saving it must not
    // treat a password that is merely unread as one that was removed.
    if (restart)
        store = std::make_unique<PresetStore>(*m_defaults);

    QList<ArchivePreset> remaining = store->archivePresets();
    // The preset is removed by handing back the shortened list, not by a delete call, so the store
    // itself has to work out whose secret to drop.
    remaining.removeIf([&a](const ArchivePreset& p) { return p.id == a.id; });
    store->setArchivePresets(remaining);
    store->save();
    // Lets queued work from the save run before the secret store is inspected.
    QCoreApplication::processEvents();
    QCOMPARE(stored(PresetStore::archiveKey()).size(), 1);
    QCOMPARE(secret(a.id), std::nullopt);
    QCOMPARE(secret(b.id), QStringLiteral("pw-b"));
    QCOMPARE(passwordWhenUsed(*store, b.id), QStringLiteral("pw-b"));
}

void TestPresetStore::archivePasswordsLiveInTheSecretStore() {
    ArchivePreset preset = archivePreset(QStringLiteral("Locked"), QStringLiteral("s3cret"));
    {
        PresetStore store(*m_defaults);
        store.upsertArchivePreset(preset);
        QCOMPARE(store.archivePresets()[0].password, QStringLiteral("s3cret"));
    }
    // The field stays in the JSON as an empty string; a missing field would give an undefined
    // value and fail here.
    QCOMPARE(stored(PresetStore::archiveKey())[0].toObject().value("password"), QJsonValue(QString()));
    // Searches the raw bytes, so the password would be found under any other field as well.
    QVERIFY(!m_defaults->data(PresetStore::archiveKey())->contains("s3cret"));
    QCOMPARE(secret(preset.id), QStringLiteral("s3cret"));
    {
        PresetStore store(*m_defaults); // a restart
        QCOMPARE(passwordWhenUsed(store, preset.id), QStringLiteral("s3cret"));
        // Once the password has been read for use, the preset in memory carries it too.
        QCOMPARE(store.archivePresets()[0].password, QStringLiteral("s3cret"));
        // Saving a preset with an empty password deletes its item from the secret store.
        preset.password.clear();
        store.upsertArchivePreset(preset);
    }
    QCOMPARE(secret(preset.id), std::nullopt);
    PresetStore store(*m_defaults);
    QCOMPARE(passwordWhenUsed(store, preset.id), QString());
}

// A preset saved anew while its stored password is still being read keeps the new password.
void TestPresetStore::passwordSavedWhileBeingReadWins() {
    ArchivePreset preset = archivePreset(QStringLiteral("Locked"), QStringLiteral("old"));
    // This temporary store is destroyed at the end of the statement, so the next one knows the
    // preset but has to fetch the old password.
    PresetStore(*m_defaults).upsertArchivePreset(preset);
    PresetStore store(*m_defaults);
    std::optional<QString> found;
    QObject context;
    // No event loop runs between this request and the upsert below, so an answer that is delivered
    // through the loop arrives after the new password is set. The "?" stands for an answer without
    // a password and makes the comparison fail instead of timing out.
    store.readArchivePassword(preset.id, &context, [&found](const std::optional<QString>& password) {
        found = password.value_or("?");
    });
    preset.password = QStringLiteral("new");
    store.upsertArchivePreset(preset);
    QTRY_VERIFY(found);
    QCOMPARE(*found, QStringLiteral("new"));
    QCOMPARE(store.archivePresets()[0].password, QStringLiteral("new"));
    QCOMPARE(secret(preset.id), QStringLiteral("new"));
}

void TestPresetStore::legacyPasswordMovesToTheSecretStore() {
    m_defaults->setData(PresetStore::archiveKey(), fixture(QStringLiteral("presets-archive-legacy.json")));
    PresetStore store(*m_defaults);
    QCOMPARE(store.archivePresets()[0].password, QStringLiteral("hunter2"));
    QCOMPARE(store.archivePresets()[1].password, QString());
    store.save();
    // Out of the JSON once the secret store has confirmed it.
    QTRY_COMPARE(stored(PresetStore::archiveKey())[0].toObject().value("password").toString(), QString());
    QCOMPARE(secret(kSecret), QStringLiteral("hunter2"));
    // Clearing the password from the JSON must not clear it from the preset in memory.
    QCOMPARE(store.archivePresets()[0].password, QStringLiteral("hunter2"));
}

void TestPresetStore::refusedSecretStoreKeepsPasswordsOutOfTheJson_data() {
    QTest::addColumn<bool>("refusing");
    QTest::newRow("secret store refuses") << true;
    QTest::newRow("no secret service, memory only") << false;
}

void TestPresetStore::refusedSecretStoreKeepsPasswordsOutOfTheJson() {
    // Either backend replaces the one from init() before the store is built. Without the true
    // argument, the memory backend does not count as one that keeps its items, so passwords may
    // not be dropped from the JSON on its word.
    QFETCH(bool, refusing);
    if (refusing)
        SecretStore::setBackend(std::make_unique<secret_test::RefusingBackend>(true));
    else
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
    m_defaults->setData(PresetStore::archiveKey(), fixture(QStringLiteral("presets-archive-legacy.json")));
    PresetStore store(*m_defaults);
    // The legacy fixture holds two presets, so this one lands at index 2.
    store.upsertArchivePreset(archivePreset(QStringLiteral("New"), QStringLiteral("brand-new")));
    QCoreApplication::processEvents();
    const QJsonArray written = stored(PresetStore::archiveKey());
    // The older password stays where it was until the secret store takes it; the new one is never written.
    QCOMPARE(written[0].toObject().value("password").toString(), QStringLiteral("hunter2"));
    QCOMPARE(written[2].toObject().value("password").toString(), QString());
    // The new password still works for this session, although it is neither in the JSON nor kept
    // for the next start.
    QCOMPARE(store.archivePresets()[2].password, QStringLiteral("brand-new"));
    // The next start still has the older password.
    SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
    // The backend just set is empty, so the older password can come from nowhere but the JSON.
    PresetStore nextStart(*m_defaults);
    QCOMPARE(nextStart.archivePresets()[0].password, QStringLiteral("hunter2"));
}

// Runs with a QCoreApplication, so no display is needed but queued events and timed waits work.
QTEST_GUILESS_MAIN(TestPresetStore)
#include "tst_presetstore.moc"
