/*
 * Drives ZipOptionsModel through its setters, presets and late password answers, then checks the
 * resulting state, the values derived from it and, in some tests, how often changed is emitted.
 * Most tests build a model from a file count and initial values, act on it, and compare it with a
 * table row. Rows can carry a function of type Steps, so one test body serves many sequences of
 * actions. Presets hold format and level as text while the model uses enums, so the preset and job
 * tests also cover the conversion both ways. Whether 7-Zip is found is shared process state, which
 * a scope guard puts back.
 */
#include "tools/archive/ZipOptionsModel.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using Steps = std::function<void(ZipOptionsModel&)>;
using Initial = ZipOptionsModel::Initial;
using CreateKind = ZipOptionsModel::CreateKind;

// QTest tables store their cells by meta-type, so these types are declared to serve as columns,
// including the function type that lets a row hold actions.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Initial)
Q_DECLARE_METATYPE(ArchiveFormat)
Q_DECLARE_METATYPE(CompressionLevel)
Q_DECLARE_METATYPE(CreateKind)
Q_DECLARE_METATYPE(ArchivePreset)

namespace {

// The level is fixed at normal, so a test that needs another starting level has to spell out its
// Initial, as applyPreset() does.
Initial stored(ArchiveFormat format, bool passwordEnabled = false, const QString& password = {}) {
    return {format, CompressionLevel::normal, passwordEnabled, password};
}

// Format and level stay plain text so that a row can also hold values the model does not know.
// Each call draws a new id, which lets tests tell one preset from another.
ArchivePreset preset(const QString& format, const QString& level, bool usePassword, const QString& password,
                     bool individually = false, bool remove = false) {
    ArchivePreset result;
    result.id = QUuid::createUuid();
    result.name = QStringLiteral("P");
    result.format = format;
    result.compressionLevel = level;
    result.usePassword = usePassword;
    result.password = password;
    result.zipIndividually = individually;
    result.removeOriginals = remove;
    return result;
}

// Without 7-Zip for the rest of the scope when `installed` is false.
auto sevenZip(bool installed) {
    // A candidate list with one path that does not exist makes the lookup fail even on a machine
    // that has the tool.
    if (!installed)
        overrideSevenZipCandidates(QStringList{QStringLiteral("/nonexistent/7zz")});
    // The caller must keep the returned guard in a variable; a discarded one would lift the
    // override at once. It is returned for `installed` true as well, where it merely clears an
    // override that was not set.
    return qScopeGuard([] { overrideSevenZipCandidates(std::nullopt); });
}

} // namespace

class TestZipOptionsModel final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before all tests and skips them if it fails, so a missing tool gives
    // one clear message instead of many failing 7z rows.
    void initTestCase() {
        if (!ZipOptionsModel::isAvailable(ArchiveFormat::sevenZip))
            QFAIL("7zz is missing (scripts/setup installs it)");
    }

    // Format, encryption, mode and Create follow the window's rules from the stored defaults and a few
    // choices; a choice the rules refuse changes and announces nothing.
    void rules_data() {
        QTest::addColumn<Initial>("initial");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("sevenZipInstalled");
        QTest::addColumn<Steps>("steps");
        // The number of changed signals the steps must cause: 0 shows that a choice was refused,
        // or that there were no steps.
        QTest::addColumn<int>("announced");
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("usePassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passwordRows");
        QTest::addColumn<bool>("summary");
        // False in each 7z row and true in the zip and tar.gz rows, whatever the encryption.
        QTest::addColumn<bool>("compression");
        QTest::addColumn<bool>("canCreate");
        QTest::addColumn<CreateKind>("create");
        QTest::addColumn<bool>("zipMode");

        const Steps none = [](ZipOptionsModel&) {};
        QTest::newRow("stored 7z with a password")
            << stored(ArchiveFormat::sevenZip, true, "pw") << 3 << true << none << 0
            << ArchiveFormat::sevenZip << true << "pw" << true << true << false << true << CreateKind::all
            << true;
        // The stored switch is on, yet usePassword() is false because zip does not encrypt here.
        // The text is kept all the same.
        QTest::newRow("stored password on, but zip")
            << stored(ArchiveFormat::zip, true, "pw") << 3 << true << none << 0 << ArchiveFormat::zip << false
            << "pw" << false << false << true << true << CreateKind::all << true;
        QTest::newRow("advanced mode hides the summary")
            << stored(ArchiveFormat::sevenZip, true, "pw") << 2 << true
            << Steps([](ZipOptionsModel& m) { m.setShowAdvanced(true); }) << 1 << ArchiveFormat::sevenZip
            << true << "pw" << true << false << false << true << CreateKind::all << true;
        // The switch itself is accepted and announced; only canCreate() turns false while the
        // password is empty.
        QTest::newRow("encryption without a password cannot create")
            << stored(ArchiveFormat::sevenZip) << 2 << true
            << Steps([](ZipOptionsModel& m) { m.setUsePassword(true); }) << 1 << ArchiveFormat::sevenZip
            << true << "" << true << true << false << false << CreateKind::all << true;
        QTest::newRow("a typed password allows it")
            << stored(ArchiveFormat::sevenZip) << 2 << true << Steps([](ZipOptionsModel& m) {
                   m.setUsePassword(true);
                   m.setPassword("x");
               })
            << 2 << ArchiveFormat::sevenZip << true << "x" << true << true << false << true << CreateKind::all
            << true;
        // Choosing zip changes both the format and the switch but announces once, so two choices
        // give two signals. Going back to 7z does not bring the switch back, though the typed text
        // is still there.
        QTest::newRow("zip turns encryption off, 7z leaves it off, the text stays")
            << stored(ArchiveFormat::sevenZip, true, "pw") << 2 << true << Steps([](ZipOptionsModel& m) {
                   m.chooseFormat(ArchiveFormat::zip);
                   m.chooseFormat(ArchiveFormat::sevenZip);
               })
            << 2 << ArchiveFormat::sevenZip << false << "pw" << false << false << false << true
            << CreateKind::all << true;
        QTest::newRow("no encryption for tar.gz")
            << stored(ArchiveFormat::tarGz) << 2 << true
            << Steps([](ZipOptionsModel& m) { m.setUsePassword(true); }) << 0 << ArchiveFormat::tarGz << false
            << "" << false << false << true << true << CreateKind::all << true;
        // A stored 7z is not swapped for another format when the tool is missing: the format stays
        // and Create is blocked. The next row differs in that choosing 7z anew is refused
        // outright.
        QTest::newRow("7-Zip missing: a stored 7z cannot create")
            << stored(ArchiveFormat::sevenZip) << 2 << false << none << 0 << ArchiveFormat::sevenZip << false
            << "" << false << false << false << false << CreateKind::all << true;
        QTest::newRow("7-Zip missing: 7z cannot be chosen")
            << stored(ArchiveFormat::zip) << 2 << false
            << Steps([](ZipOptionsModel& m) { m.chooseFormat(ArchiveFormat::sevenZip); }) << 0
            << ArchiveFormat::zip << false << "" << false << false << true << true << CreateKind::all << true;
        QTest::newRow("one file has no mode row")
            << stored(ArchiveFormat::zip) << 1 << true << none << 0 << ArchiveFormat::zip << false << ""
            << false << false << true << true << CreateKind::one << false;
        // The one-per-file choice outranks the file count: one file gives CreateKind::each here
        // but CreateKind::one in the row above. The mode row stays hidden in both.
        QTest::newRow("one per file, even for one file")
            << stored(ArchiveFormat::tarGz) << 1 << true
            << Steps([](ZipOptionsModel& m) { m.setZipIndividually(true); }) << 1 << ArchiveFormat::tarGz
            << false << "" << false << false << true << true << CreateKind::each << false;
    }
    void rules() {
        QFETCH(Initial, initial);
        QFETCH(int, files);
        QFETCH(bool, sevenZipInstalled);
        QFETCH(Steps, steps);
        QFETCH(int, announced);
        // Set before the model exists and held until the test returns, also when a failed check
        // returns early, so the override cannot leak into the next row.
        const auto restore = sevenZip(sevenZipInstalled);
        ZipOptionsModel model(files, initial);
        // Attached after construction and before the steps, so it counts the signals of the steps
        // alone.
        QSignalSpy changes(&model, &ZipOptionsModel::changed);
        steps(model);
        QCOMPARE(changes.size(), announced);
        // QTEST compares with the column of that name in the current row, which is why the
        // expected values are not fetched above.
        QTEST(model.format(), "format");
        QTEST(model.usePassword(), "usePassword");
        QTEST(model.password(), "password");
        QTEST(model.showsPasswordRows(), "passwordRows");
        QTEST(model.showsPasswordSummary(), "summary");
        QTEST(model.compressionApplies(), "compression");
        // Needs no column, since it follows from the format alone: true for 7z even with the
        // switch off or the tool missing.
        QCOMPARE(model.encryptionApplies(), model.format() == ArchiveFormat::sevenZip);
        QTEST(model.canCreate(), "canCreate");
        QTEST(model.createKind(), "create");
        QTEST(model.showsZipMode(), "zipMode");
    }

    // A generated password is shown plainly and in its box until the password changes; with no
    // character to choose from the generator's stand-in is used like any password.
    void generatedPassword_data() {
        QTest::addColumn<std::optional<QString>>("generated");
        QTest::addColumn<QString>("password");
        QTest::newRow("generated") << std::optional<QString>(QStringLiteral("k3y-Gen")) << "k3y-Gen";
        // An empty optional must still leave a usable password: the test expects this fixed text
        // in the field and canCreate() true.
        QTest::newRow("no character set") << std::optional<QString>() << "NoCharSet!";
    }
    void generatedPassword() {
        QFETCH(std::optional<QString>, generated);
        QFETCH(QString, password);
        ZipOptionsModel model(2, stored(ArchiveFormat::sevenZip, true, "old"));
        QVERIFY(!model.showPasswordPlain());
        model.useGeneratedPassword(generated);
        QCOMPARE(model.password(), password);
        QCOMPARE(model.generatedPreview(), password);
        QVERIFY(model.showPasswordPlain());
        QVERIFY(model.showsGeneratedPassword());
        QVERIFY(model.canCreate());
        // One character less is enough to stop the text from counting as the generated one.
        model.setPassword(password.chopped(1));
        QVERIFY(!model.showsGeneratedPassword());
        // Typing the full text again brings the box back, so the model must remember the generated
        // value and compare by text, not just drop a flag at the first edit.
        model.setPassword(password);
        QVERIFY(model.showsGeneratedPassword());
    }

    // Each preset field lands in the state; an unknown format or level keeps the current one; a preset
    // that encrypts without its password in hand waits for the secret store.
    void applyPreset_data() {
        QTest::addColumn<ArchivePreset>("preset");
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<CompressionLevel>("level");
        QTest::addColumn<bool>("usePassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("awaits");
        QTest::newRow("7z with its password") << preset("7z", "max", true, "pw") << ArchiveFormat::sevenZip
                                              << CompressionLevel::max << true << "pw" << false;
        // The empty password replaces the one typed before, and the preset's id is returned so
        // that the caller knows which answer to wait for.
        QTest::newRow("7z, password in the store")
            << preset("7z", "fast", true, "") << ArchiveFormat::sevenZip << CompressionLevel::fast << true
            << "" << true;
        // The preset asks for encryption, but zip turns it off. Its password is still taken over,
        // and nothing is awaited.
        QTest::newRow("zip never encrypts") << preset("zip", "fast", true, "pw") << ArchiveFormat::zip
                                            << CompressionLevel::fast << false << "pw" << false;
        // Only the two unknown words are ignored. The rest of the preset still applies: both flags
        // become true and the empty password replaces the typed one.
        QTest::newRow("unknown values keep the current ones")
            << preset("rar", "bogus", false, "", true, true) << ArchiveFormat::tarGz << CompressionLevel::max
            << false << "" << false;
    }
    void applyPreset() {
        // QFETCH declares a local with the column's name, so from here on `preset` is the row's
        // value and hides the helper function preset().
        QFETCH(ArchivePreset, preset);
        QFETCH(bool, awaits);
        // tar.gz, max and a typed password differ from what stored() gives, so a value that was
        // kept can be told from one that fell back to normal.
        ZipOptionsModel model(2, {ArchiveFormat::tarGz, CompressionLevel::max, false, "typed"});
        QSignalSpy changes(&model, &ZipOptionsModel::changed);
        const std::optional<QUuid> awaited = model.applyPreset(preset);
        // Several fields change, but listeners must hear of it once, after a single applyPreset()
        // call.
        QCOMPARE(changes.size(), 1);
        QTEST(model.format(), "format");
        QTEST(model.level(), "level");
        QTEST(model.usePassword(), "usePassword");
        QTEST(model.password(), "password");
        QCOMPARE(model.zipIndividually(), preset.zipIndividually);
        QCOMPARE(model.removeOriginals(), preset.removeOriginals);
        QCOMPARE(awaited.has_value(), awaits);
        if (awaits)
            QCOMPARE(*awaited, preset.id);
    }

    // The store's answer fills the password only while that preset's is still awaited.
    void presetPasswordArrives_data() {
        QTest::addColumn<Steps>("meanwhile");
        QTest::addColumn<QString>("password");
        QTest::newRow("nothing meanwhile") << Steps([](ZipOptionsModel&) {}) << "stored";
        QTest::newRow("the user typed") << Steps([](ZipOptionsModel& m) { m.setPassword("mine"); }) << "mine";
        QTest::newRow("a generated one")
            << Steps([](ZipOptionsModel& m) { m.useGeneratedPassword(QStringLiteral("gen")); }) << "gen";
        // A preset that brings its own password ends the wait for the first one, so the late
        // answer must not overwrite it.
        QTest::newRow("another preset")
            << Steps([](ZipOptionsModel& m) { m.applyPreset(preset("7z", "normal", true, "other")); })
            << "other";
        // Setting the text already there, here the empty one, is no edit and must not end the
        // wait.
        QTest::newRow("the same text again")
            << Steps([](ZipOptionsModel& m) { m.setPassword(m.password()); }) << "stored";
    }
    void presetPasswordArrives() {
        QFETCH(Steps, meanwhile);
        QFETCH(QString, password);
        ZipOptionsModel model(2, stored(ArchiveFormat::zip));
        // Named `waiting` because a local called `preset` would hide the helper that is called on
        // this same line.
        const ArchivePreset waiting = preset("7z", "normal", true, "");
        const std::optional<QUuid> awaited = model.applyPreset(waiting);
        // Returns from the test when nothing is awaited, so the dereferences below are valid.
        QVERIFY(awaited);
        meanwhile(model);
        model.presetPasswordArrived(*awaited, QStringLiteral("stored"));
        QCOMPARE(model.password(), password);
        // A second answer for the same preset changes nothing.
        model.setPassword(QStringLiteral("later"));
        model.presetPasswordArrived(*awaited, QStringLiteral("stored"));
        QCOMPARE(model.password(), QStringLiteral("later"));
    }

    // A preset made from the state gives that state back; one that does not encrypt keeps no password.
    void makePresetRoundTrip_data() {
        QTest::addColumn<ArchivePreset>("preset");
        QTest::addColumn<QString>("storedPassword");
        QTest::newRow("7z encrypted, one per file")
            << preset("7z", "normal", true, "pw", true, false) << "pw";
        QTest::newRow("zip, max, remove originals") << preset("zip", "max", false, "", false, true) << "";
        QTest::newRow("tar.gz, fast") << preset("tarGz", "fast", false, "", true, true) << "";
        // The model holds the text while encryption is off, but makePreset() must leave it out, so
        // the expected password is empty.
        QTest::newRow("7z, encryption off drops the text") << preset("7z", "fast", false, "pw") << "";
    }
    void makePresetRoundTrip() {
        QFETCH(ArchivePreset, preset);
        QFETCH(QString, storedPassword);
        ZipOptionsModel model(3, stored(ArchiveFormat::zip));
        model.applyPreset(preset);
        const ArchivePreset made = model.makePreset(QStringLiteral("Made"));
        // The new preset needs an id of its own; reusing the applied one would make the two
        // indistinguishable by id.
        QVERIFY(!made.id.isNull() && made.id != preset.id);
        QCOMPARE(made.name, QStringLiteral("Made"));
        QCOMPARE(made.format, preset.format);
        QCOMPARE(made.compressionLevel, preset.compressionLevel);
        QCOMPARE(made.usePassword, preset.usePassword);
        QCOMPARE(made.password, storedPassword);
        QCOMPARE(made.zipIndividually, preset.zipIndividually);
        QCOMPARE(made.removeOriginals, preset.removeOriginals);
    }

    // What Create hands to the export: the choices, with a password only when encrypting.
    void job_data() {
        QTest::addColumn<ArchivePreset>("preset");
        QTest::addColumn<bool>("usePassword");
        QTest::newRow("7z encrypted") << preset("7z", "max", true, "pw", false, true) << true;
        QTest::newRow("7z plain") << preset("7z", "fast", false, "pw") << false;
        // The preset asks for encryption with a format that has none, so the job must come out
        // with usePassword false.
        QTest::newRow("tar.gz") << preset("tarGz", "fast", true, "pw", true, false) << false;
    }
    void job() {
        QFETCH(ArchivePreset, preset);
        QFETCH(bool, usePassword);
        ZipOptionsModel model(2, stored(ArchiveFormat::zip));
        model.applyPreset(preset);
        const ArchiveJob job = model.job();
        // rawValue() turns the enum back into the text that presets use, such as tarGz.
        QCOMPARE(rawValue(job.format), preset.format);
        QCOMPARE(rawValue(job.level), preset.compressionLevel);
        QCOMPARE(job.usePassword, usePassword);
        // Compared only when encrypting; for the other rows this test leaves open what the job's
        // password field holds.
        if (usePassword)
            QCOMPARE(job.password, preset.password);
        QCOMPARE(job.removeOriginals, preset.removeOriginals);
        // The model was given a number of files, not their paths, so it has no inputs to put into
        // the job.
        QVERIFY(job.inputs.isEmpty());
        QVERIFY(job.token);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestZipOptionsModel)
#include "tst_zipoptionsmodel.moc"
