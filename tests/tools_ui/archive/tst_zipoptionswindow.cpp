/*
 * Drives the archive options window through its real widgets, found by object name, and checks the
 * form, the settings and presets it stores and the archives it writes. init() gives each test its
 * own settings and preset store, open() shows the window through the shared controller, and
 * cleanup() deletes the panel before the stores it uses. Secrets live in memory, file panels and
 * warnings go to a fake that takes its answers from lists filled before the click, and
 * time-dependent tests advance a manual scheduler. Archiving itself runs in the background, so
 * those tests wait for the completion callback before they look at the output folder.
 */
#include "model/PresetStore.h"
#include "platform/Scheduler.h"
#include "platform/SecretStore.h"
#include "platform/SpringCurve.h"
#include "platform/UserDefaults.h"
#include "platform_ui/SecretClipboard.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfProgressState.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/archive/ZipOptionsWindowController.h"

#include "ArchiveTestTools.h"
#include "FakeUserPrompts.h"
#include "FolderScanWatch.h"
#include "PictureGround.h"
#include "ScopedTestSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <utility>

using namespace archive_test;

// Lets the data tables carry these enums in their columns, which are stored as QVariant.
Q_DECLARE_METATYPE(ArchiveFormat)
Q_DECLARE_METATYPE(AppTheme)

namespace {

// Searches all descendants and returns the first match. Callers mostly use the result without a
// check, so the warning leaves the missing name in the log before a null pointer ends the run.
template <typename T> T* find(QWidget* root, const QString& name) {
    T* widget = root->findChild<T*>(name);
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

} // namespace

// A keychain whose reads wait until the test answers them.
class HeldSecretBackend final : public SecretBackend {
public:
    // Only stores the callback. Until answer() runs, the reader is in the state of an application
    // whose keychain has not replied yet.
    void readAsync(const QString&, const QString&, ReadDone done) override { m_waiting.append(done); }
    // Drops the value and never calls back, so a test using this backend must not wait for a write
    // to finish.
    void writePersistentlyAsync(const QString&, const QString&, const QString&, WriteDone) override {}
    void removeAsync(const QString&, const QString&) override {}
    bool isPersistent() const override { return true; }
    // Takes the waiting list away before calling anyone. A callback that starts another read then
    // adds to a fresh list, which waits for the next answer, and the loop does not walk a list
    // that is growing.
    void answer(const QString& secret) {
        for (const ReadDone& done : std::exchange(m_waiting, {}))
            done({SecretRead::Outcome::found, secret});
    }

private:
    QList<ReadDone> m_waiting;
};

// The controller, the secret backend and the shared preset store are global, so each test has to
// leave them as the next one expects. init() and cleanup() do this for settings, presets and the
// panel; tests that replace anything else restore it with a scope guard.
class TestZipOptionsWindow final : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole class. The input files and each test's settings lie in
    // subfolders of it.
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    // The preset store is built on these defaults, so they are declared before it and outlive it.
    std::unique_ptr<UserDefaults> m_presetDefaults;
    std::unique_ptr<PresetStore> m_presets;
    QString m_inputs;

    // Supplies up to three shelf files; a larger count would run past the list of names. The files
    // on disk are written once and reused, but each call gives them new identifiers. They carry no
    // bookmark, so they are found by URL alone.
    QList<ShelfFile> files(int count) {
        const QStringList names{"a.txt", "b.pdf", "c.md"};
        QList<ShelfFile> result;
        for (int i = 0; i < count; ++i) {
            const QString path = m_inputs + QLatin1Char('/') + names[i];
            QFile file(path);
            if (!file.exists() && file.open(QIODevice::WriteOnly))
                file.write(names[i].toUtf8() + " body\n");
            result.append({QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
        }
        return result;
    }

    // Shows the window for the given number of files and returns its form, which may be null. The
    // form belongs to the panel, so the pointer is good only until the next show or cleanup().
    ZipOptionsView* open(int count, const QString& named = QStringLiteral("Shelf"),
                         ShelfProgressState* state = nullptr, ZipOptionsView::CompletionHandler done = {},
                         std::optional<ArchivePreset> preset = std::nullopt) {
        ZipOptionsWindowController::shared().show(files(count), named, state, preset, std::move(done));
        ZipOptionsView* view = ZipOptionsWindowController::shared().view();
        // The result is ignored on purpose: a window that is slow to appear is not a failure in
        // itself, and the checks that follow decide.
        if (view)
            (void)QTest::qWaitForWindowExposed(view->window());
        return view;
    }

    static QPushButton* create(ZipOptionsView* view) { return find<QPushButton>(view, "createButton"); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Keeps the tests away from the user's real keychain. It is set before the first init(),
        // so no settings object is made with another backend.
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        m_inputs = m_dir.filePath(QStringLiteral("in"));
        QDir().mkpath(m_inputs);
    }
    void cleanupTestCase() { SecretStore::setBackend(nullptr); }

    void init() {
        // The folder is named after the test function, so the rows of one test share it.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QDir().mkpath(folder);
        m_settings = std::make_unique<ScopedTestSettings>(folder + QStringLiteral("/defaults.json"));
        m_presetDefaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/presets.json"));
        m_presets = std::make_unique<PresetStore>(*m_presetDefaults);
        // The window reaches presets through the shared pointer, so this must be in place before
        // open() is called.
        PresetStore::setShared(m_presets.get());
    }
    void cleanup() {
        // The panel goes first and at once, because its form uses the settings and the preset
        // store destroyed below. The shared pointer is cleared next, then the store goes before
        // the defaults it refers to.
        if (QWidget* panel = ZipOptionsWindowController::shared().panel())
            delete panel;
        PresetStore::setShared(nullptr);
        m_presets.reset();
        m_presetDefaults.reset();
        m_settings.reset();
    }

    // The mode choice only makes sense for more than one file, so the first row expects it hidden.
    // The button's text depends on both the number of files and the chosen mode.
    void titles_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("perFile");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("modeShown");
        QTest::addColumn<QString>("button");
        QTest::newRow("one file") << 1 << false << "1 file \u2192 \"Shelf\"" << false << "Zip";
        QTest::newRow("three files") << 3 << false << "3 files \u2192 \"Shelf\"" << true << "Zip All";
        QTest::newRow("each file") << 2 << true << "2 files \u2192 \"Shelf\"" << true << "Zip Each File";
    }
    void titles() {
        QFETCH(int, count);
        QFETCH(bool, perFile);
        QFETCH(QString, summary);
        QFETCH(bool, modeShown);
        QFETCH(QString, button);
        ZipOptionsView* view = open(count);
        QVERIFY(view);
        QCOMPARE(view->window()->windowTitle(), QStringLiteral("Export Options"));
        QCOMPARE(find<QLabel>(view, "summary")->text(), summary);
        QCOMPARE(find<QPushButton>(view, "perFile")->isVisible(), modeShown);
        // Clicked before the button is read, because switching the mode is what changes "Zip All"
        // to "Zip Each File".
        if (perFile)
            QTest::mouseClick(find<QPushButton>(view, "perFile"), Qt::LeftButton);
        QCOMPARE(create(view)->text(), button);
        QCOMPARE(create(view)->toolTip(), QStringLiteral("Create archive"));
        QVERIFY(create(view)->isEnabled());
    }

    // A one-file form with a per-file preset has no mode row but still says "Zip Each File".
    void presetOnOneFile() {
        ArchivePreset preset;
        preset.format = QStringLiteral("tarGz");
        // No level has this name. The form must fall back to the normal level and still accept the
        // rest of the preset.
        preset.compressionLevel = QStringLiteral("bogus");
        preset.zipIndividually = true;
        ZipOptionsView* view = open(1, QStringLiteral("Shelf"), nullptr, {}, preset);
        QVERIFY(!find<QPushButton>(view, "perFile")->isVisible());
        QCOMPARE(create(view)->text(), QStringLiteral("Zip Each File"));
        QCOMPARE(view->format(), ArchiveFormat::tarGz);
        QCOMPARE(view->level(), CompressionLevel::normal);
    }

    // Walks one form through the formats. ZIP cannot be encrypted here and 7Z can, and the typed
    // password has to survive every switch between them.
    void passwordRules() {
        m_settings->get().setArchiveFormat(ArchiveFormat::zip);
        // The stored settings ask for encryption together with ZIP. The form has to refuse that
        // combination from the start, not only after a click.
        m_settings->get().setArchivePasswordEnabled(true);
        m_settings->get().setArchivePassword(QStringLiteral("stored"));
        ZipOptionsView* view = open(2);
        QVERIFY(!view->usePass());

        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        QCOMPARE(find<QToolButton>(view, "advancedButton")->text(), QStringLiteral("Simple"));
        auto* encrypt = find<QCheckBox>(view, "encrypt");
        // For ZIP the box is disabled, a note is shown beside it and the password field stays
        // hidden.
        QVERIFY(!encrypt->isEnabled());
        QVERIFY(find<QLabel>(view, "encryptNote")->isVisible());
        QVERIFY(!find<QLineEdit>(view, "passwordField")->isVisible());

        QTest::mouseClick(find<QPushButton>(view, "format_7z"), Qt::LeftButton);
        QVERIFY(encrypt->isEnabled());
        // The fast level cannot be chosen with 7Z, so changing the format also changes which
        // levels are enabled.
        QVERIFY(!find<QPushButton>(view, "level_fast")->isEnabled());
        encrypt->setChecked(true);
        auto* field = find<QLineEdit>(view, "passwordField");
        QVERIFY(field->isVisible());
        // The stored password was kept while ZIP ruled it out and appears as soon as encryption is
        // switched on.
        QCOMPARE(field->text(), QStringLiteral("stored"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        field->clear();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Encryption with an empty password must not start a job. Create is disabled and its
        // tooltip says what is needed, so the user is not left with a dead button.
        QVERIFY(view->password().isEmpty());
        QVERIFY(!create(view)->isEnabled());
        QCOMPARE(create(view)->toolTip(), QStringLiteral("Enter a password first"));
        QTest::keyClicks(field, QStringLiteral("pw"));
        QVERIFY(create(view)->isEnabled());

        // ZIP turns encryption off and keeps the text; 7Z again leaves it off.
        QTest::mouseClick(find<QPushButton>(view, "format_zip"), Qt::LeftButton);
        QVERIFY(!view->usePass());
        QTest::mouseClick(find<QPushButton>(view, "format_7z"), Qt::LeftButton);
        QVERIFY(!view->usePass());
        // The text is still there although encryption is off, so ticking the box again would not
        // make the user type it a second time.
        QCOMPARE(view->password(), QStringLiteral("pw"));

        // Simple mode with encryption on shows the summary; "Change" brings the section back.
        encrypt->setChecked(true);
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        QVERIFY(find<QWidget>(view, "passwordSummary")->isVisible());
        QTest::mouseClick(find<QToolButton>(view, "changePassword"), Qt::LeftButton);
        QVERIFY(view->showAdvanced());
        QVERIFY(field->isVisible());
    }

    // The window opens without waiting for the keychain; the stored password fills the field when it
    // comes, unless the user has typed first.
    void storedPasswordArrivesAfterTheWindowOpens_data() {
        // Both rows start alike with an unanswered read. They differ only in whether the field
        // already holds the user's own text when the answer arrives.
        QTest::addColumn<bool>("typedFirst");
        QTest::newRow("keychain answers") << false;
        QTest::newRow("typed before the answer") << true;
    }
    void storedPasswordArrivesAfterTheWindowOpens() {
        QFETCH(bool, typedFirst);
        auto held = std::make_unique<HeldSecretBackend>();
        // SecretStore takes ownership of the backend. This pointer stays usable until the guard
        // below installs another one.
        HeldSecretBackend* keychain = held.get();
        SecretStore::setBackend(std::move(held));
        // Puts the memory backend back even when a check fails, so that later tests do not wait
        // for a keychain that never answers.
        auto restore = qScopeGuard([] { SecretStore::setBackend(std::make_unique<MemorySecretBackend>()); });
        // Each row has a folder of its own, arrives-0 and arrives-1, so the second does not start
        // from the settings of the first.
        const QString folder = m_dir.filePath(QStringLiteral("arrives-%1").arg(typedFirst));
        QDir().mkpath(folder);
        // Destroyed explicitly first. Assigning the new object alone would build it while the old
        // one was still in force. The held backend is already installed, so the read for the
        // password ends up there.
        m_settings.reset(); // a start with the password in the keychain
        m_settings = std::make_unique<ScopedTestSettings>(folder + QStringLiteral("/defaults.json"));
        m_settings->get().setArchiveFormat(ArchiveFormat::sevenZip);
        m_settings->get().setArchivePasswordEnabled(true);
        ZipOptionsView* view = open(2);
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        auto* field = find<QLineEdit>(view, "passwordField");
        QVERIFY(field->text().isEmpty());
        // Encryption is on but no password is known yet, so Create has to wait for either the
        // keychain or the user.
        QVERIFY(!create(view)->isEnabled());
        if (typedFirst)
            QTest::keyClicks(field, QStringLiteral("mine"));
        // Calls the waiting readers directly, so the checks below can follow without an event loop
        // wait.
        keychain->answer(QStringLiteral("stored"));
        const QString expected = typedFirst ? QStringLiteral("mine") : QStringLiteral("stored");
        // The settings take the stored password in both rows. Only the form gives way to what the
        // user has typed.
        QCOMPARE(m_settings->get().archivePassword(), QStringLiteral("stored"));
        QCOMPARE(view->password(), expected);
        QCOMPARE(field->text(), expected);
        QVERIFY(create(view)->isEnabled());
    }

    void generateAndCopy() {
        // The clipboard is cleared after a delay. With this scheduler the test moves the time
        // forward itself and does not have to wait.
        ScopedManualScheduler scheduler;
        m_settings->get().setArchiveFormat(ArchiveFormat::sevenZip);
        m_settings->get().setArchivePasswordEnabled(true);
        ZipOptionsView* view = open(2);
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text in the clipboard shows that generating a password does not copy it; only
        // the copy button does.
        clipboard->setText(QStringLiteral("before"));
        QTest::mouseClick(find<QPushButton>(view, "generateButton"), Qt::LeftButton);
        auto* field = find<QLineEdit>(view, "passwordField");
        // A generated password is shown in clear text, since the user has not seen it before and
        // may need to write it down.
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QVERIFY(!view->password().isEmpty());
        QCOMPARE(field->text(), view->password());
        QVERIFY(find<QWidget>(view, "generatedBox")->isVisible());
        QCOMPARE(find<QLabel>(view, "generatedText")->text(), view->password());
        QCOMPARE(clipboard->text(), QStringLiteral("before"));

        QTest::mouseClick(find<QToolButton>(view, "copyPassword"), Qt::LeftButton);
        QCOMPARE(clipboard->text(), view->password());
        // This MIME type is the convention by which clipboard managers recognise a secret and
        // leave it out of their history.
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
        // Advancing by exactly the delay has to be enough to empty the clipboard.
        scheduler->advance(SecretClipboard::clearDelayMs);
        QVERIFY(clipboard->text().isEmpty());

        // Something the user copied meanwhile is left alone.
        QTest::mouseClick(find<QToolButton>(view, "copyPassword"), Qt::LeftButton);
        // The clipboard no longer holds the password when the delay runs out. Clearing it anyway
        // would destroy something the program did not put there.
        clipboard->setText(QStringLiteral("mine"));
        scheduler->advance(SecretClipboard::clearDelayMs);
        QCOMPARE(clipboard->text(), QStringLiteral("mine"));

        // One character less hides the box.
        field->setFocus();
        // Moves the cursor to the end without selecting, so Backspace removes one character and
        // not a whole selection.
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace);
        // The box shows the generated text, which after the edit is no longer the password in use.
        QVERIFY(!find<QWidget>(view, "generatedBox")->isVisible());
    }

    // Runs through the life of presets in one window: refused, saved, replaced, applied, removed
    // and read again. Every step builds on the presets left by the one before, so the order
    // matters.
    void presets() {
        ZipOptionsView* view = open(2);
        ToolPresetBar* bar = view->presetBar();
        QVERIFY(find<QLabel>(bar, "noneSaved")->isVisible());
        QVERIFY(find<QToolButton>(bar, "savePresetButton")->isVisible());

        // Saves the form's current state under a typed name. The name field must come up empty
        // each time, or text from the previous save would be added to the new name.
        auto saveAs = [&](const QString& typed) {
            QTest::mouseClick(find<QToolButton>(bar, "savePresetButton"), Qt::LeftButton);
            QVERIFY(bar->showSavePresetPopover());
            auto* name = find<QLineEdit>(bar->savePopover(), "presetNameField");
            QVERIFY(name->text().isEmpty());
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
        };
        // Blank names cannot be saved.
        QTest::mouseClick(find<QToolButton>(bar, "savePresetButton"), Qt::LeftButton);
        // Space, tab, space: the name has length but nothing visible in it. The button is
        // disabled, and Return must not get round that, so the popover stays open.
        QTest::keyClicks(find<QLineEdit>(bar->savePopover(), "presetNameField"), QStringLiteral(" \t "));
        QVERIFY(!find<QPushButton>(bar->savePopover(), "presetSave")->isEnabled());
        QTest::keyClick(find<QLineEdit>(bar->savePopover(), "presetNameField"), Qt::Key_Return);
        QVERIFY(bar->showSavePresetPopover());
        QTest::mouseClick(find<QPushButton>(bar->savePopover(), "presetCancel"), Qt::LeftButton);
        QVERIFY(!bar->showSavePresetPopover());
        QVERIFY(m_presets->archivePresets().isEmpty());

        // 7Z, encryption off, a password typed earlier: the preset keeps no password.
        QTest::mouseClick(find<QPushButton>(view, "format_7z"), Qt::LeftButton);
        // The name is trimmed at both ends, including the no-break space: two spaces, "Mine",
        // U+00A0 and a space are stored as "Mine".
        saveAs(QStringLiteral("  Mine\u00A0 "));
        QCOMPARE(m_presets->archivePresets().size(), 1);
        const ArchivePreset first = m_presets->archivePresets().at(0);
        QCOMPARE(first.name, QStringLiteral("Mine"));
        QCOMPARE(first.format, QStringLiteral("7z"));
        QVERIFY(!first.usePassword);
        QVERIFY(first.password.isEmpty());
        QVERIFY(!bar->showSavePresetPopover());
        QVERIFY(!find<QLabel>(bar, "noneSaved")->isVisible());
        // The first chip of an open window shows whole, not as a sliver of a row.
        auto* chip = find<QWidget>(bar, "presetChip");
        QTRY_VERIFY(chip->isVisible());
        QVERIFY(find<QWidget>(bar, "presetChips")->height() >= chip->sizeHint().height());

        // Saved with 7Z and all files in one archive. Applying this preset further down has to
        // bring exactly these two choices back.
        saveAs(QStringLiteral("Other"));
        QTest::mouseClick(find<QPushButton>(view, "format_tarGz"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(view, "perFile"), Qt::LeftButton);
        // The same name again replaces the first preset. The count stays at 2 and the identifier
        // and position stay the same, but format and mode are now those of the form.
        saveAs(QStringLiteral("Mine"));
        QCOMPARE(m_presets->archivePresets().size(), 2);
        QCOMPARE(m_presets->archivePresets().at(0).id, first.id);
        QCOMPARE(m_presets->archivePresets().at(0).format, QStringLiteral("tarGz"));
        QVERIFY(m_presets->archivePresets().at(0).zipIndividually);
        // Names are compared with their case, so "mine" is a third preset and not a replacement
        // for "Mine".
        saveAs(QStringLiteral("mine"));
        QCOMPARE(m_presets->archivePresets().size(), 3);
        QCOMPARE(m_presets->archivePresets().at(2).name, QStringLiteral("mine"));

        // Apply the second chip ("Other", 7z, all in one).
        QList<QToolButton*> names = bar->findChildren<QToolButton*>(QStringLiteral("presetName"));
        QCOMPARE(names.size(), 3);
        QCOMPARE(names[1]->text(), QStringLiteral("Other"));
        // The form stands at TAR+GZ with one archive per file, so both checks below would fail if
        // the click did nothing.
        QTest::mouseClick(names[1], Qt::LeftButton);
        QCOMPARE(view->format(), ArchiveFormat::sevenZip);
        QVERIFY(!view->zipIndividually());

        QList<QToolButton*> removes = bar->findChildren<QToolButton*>(QStringLiteral("presetRemove"));
        QCOMPARE(removes[1]->toolTip(), QStringLiteral("Remove preset \"Other\""));
        QTest::mouseClick(removes[1], Qt::LeftButton);
        QCOMPARE(m_presets->archivePresets().size(), 2);
        // A second store on the same defaults sees only what was written there, which shows that
        // the removal was stored and not just made in memory.
        PresetStore reloaded(*m_presetDefaults);
        QCOMPARE(reloaded.archivePresets().size(), 2);
        QCOMPARE(reloaded.archivePresets().at(0).name, QStringLiteral("Mine"));
    }

    // Archives made through the window hold exactly the shelf's files.
    void createThroughWindow_data() {
        // The rows cover each format once. The last one also uses a password with a space in it,
        // to show that it reaches the archiver as one value.
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("each");
        QTest::addColumn<QString>("password");
        QTest::newRow("zip all") << ArchiveFormat::zip << false << "";
        QTest::newRow("tar.gz all") << ArchiveFormat::tarGz << false << "";
        QTest::newRow("7z each with password") << ArchiveFormat::sevenZip << true << "h0rse battery";
    }
    void createThroughWindow() {
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, each);
        QFETCH(QString, password);
        FakeUserPrompts prompts;
        // Every row writes to its own folder, so the listing below finds only the archives of that
        // row.
        const QString out =
            m_dir.filePath(QStringLiteral("out-") + QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(out);
        m_settings->get().setArchiveFormat(format);
        m_settings->get().setArchivePasswordEnabled(!password.isEmpty());
        m_settings->get().setArchivePassword(password);
        // Declared before the window opens and handed over by pointer, so that it outlives the job
        // that reports to it.
        ShelfProgressState state;
        QList<QUuid> archived;
        bool completed = false;
        ZipOptionsView* view = open(3, QStringLiteral("My/Shelf"), &state, [&](const QList<QUuid>& ids) {
            archived = ids;
            completed = true;
        });
        if (each)
            QTest::mouseClick(find<QPushButton>(view, "perFile"), Qt::LeftButton);
        QVERIFY(view->usePass() == !password.isEmpty());
        const QString ext = format == ArchiveFormat::zip     ? "zip"
                            : format == ArchiveFormat::tarGz ? "tar.gz"
                                                             : "7z";
        // The answer is queued before the click, because the prompt asks for it while the job is
        // being started. One archive asks for a file name; individual archives ask for a folder.
        if (each)
            prompts.folderAnswers << out;
        else
            prompts.saveAnswers << out + QStringLiteral("/chosen.") + ext;
        QTest::mouseClick(create(view), Qt::LeftButton);
        // The panel closes as soon as the job is accepted, not when the archive is finished.
        QVERIFY(!ZipOptionsWindowController::shared().panel()->isVisible());
        // The job reports itself as started right after the click. The last alternative covers a
        // job that has already finished and returned to idle.
        QVERIFY(state.phase().isRunning() || state.phase().kind() != ShelfProgressState::Phase::Case::idle ||
                completed);
        QTRY_VERIFY_WITH_TIMEOUT(completed, 30000);
        QVERIFY(prompts.warnings.isEmpty());
        QCOMPARE(archived.size(), 3);
        QStringList names;
        if (each) {
            QCOMPARE(prompts.folderPanels.size(), 1);
            QCOMPARE(prompts.folderPanels[0].message,
                     QStringLiteral("Choose destination folder for individual archives"));
            QCOMPARE(prompts.folderPanels[0].prompt, QStringLiteral("Choose Folder"));
            // Each archive takes the base name of its file, so a.txt becomes a.7z, and nothing
            // else may lie in the folder.
            QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), (QStringList{"a.7z", "b.7z", "c.7z"}));
            for (const QString& archive : QDir(out).entryList(QDir::Files, QDir::Name)) {
                // Starts at a failing value, so a listing that never sets it does not pass as a
                // success.
                int exitCode = -1;
                names += listing(format, out + QLatin1Char('/') + archive, password.toUtf8(), &exitCode);
                QCOMPARE(exitCode, 0);
                // Without the password nothing can be read.
                listing(format, out + QLatin1Char('/') + archive, QByteArray("wrong"), &exitCode);
                QVERIFY(exitCode != 0);
            }
        } else {
            QCOMPARE(prompts.savePanels.size(), 1);
            // The slash in the shelf's name would be read as a folder, so the suggested file name
            // has a hyphen in its place. The message keeps the name as the user wrote it.
            QCOMPARE(prompts.savePanels[0].fileName, "My-Shelf." + ext);
            QCOMPARE(prompts.savePanels[0].message, QStringLiteral("Save \"My/Shelf\" archive"));
            int exitCode = -1;
            names = listing(format, out + QStringLiteral("/chosen.") + ext, {}, &exitCode);
            QCOMPARE(exitCode, 0);
        }
        // Entries may be listed with a folder in front, so only the last part is compared. An
        // extra, missing or doubled entry would still make the lists differ.
        for (QString& name : names)
            name = name.section(QLatin1Char('/'), -1);
        names.sort();
        QCOMPARE(names, (QStringList{"a.txt", "b.pdf", "c.md"}));
    }

    // Files renamed on disk while the program was closed are found off the main thread, which goes on
    // turning meanwhile, and reading their folder once; the archive holds them under their new names.
    void movedFilesAreFoundOffTheMainThread_data() {
        // Both ways of archiving must look up the moved files in the same manner, so they share
        // every check on scans.
        QTest::addColumn<bool>("each");
        QTest::newRow("one archive") << false;
        QTest::newRow("one per file") << true;
    }
    void movedFilesAreFoundOffTheMainThread() {
        QFETCH(bool, each);
        FakeUserPrompts prompts;
        // The tag becomes part of folder names, so "one archive" turns into "one-archive".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString out = m_dir.filePath(QStringLiteral("moved-out-") + tag);
        QDir().mkpath(out);
        // All thirty files have moved within a single folder. Searching for each one separately
        // would read that folder thirty times.
        const QList<ShelfFile> moved =
            makeMovedFiles(m_dir.filePath(QStringLiteral("moved-in-") + tag), 30, QStringLiteral("m"));
        ShelfProgressState state;
        QList<QUuid> archived;
        bool completed = false;
        ZipOptionsWindowController::shared().show(moved, QStringLiteral("Shelf"), &state, std::nullopt,
                                                  [&](const QList<QUuid>& ids) {
                                                      archived = ids;
                                                      completed = true;
                                                  });
        ZipOptionsView* view = ZipOptionsWindowController::shared().view();
        QVERIFY(view);
        if (each) {
            QTest::mouseClick(find<QPushButton>(view, "perFile"), Qt::LeftButton);
            prompts.folderAnswers << out;
        } else {
            prompts.saveAnswers << out + QStringLiteral("/chosen.zip");
        }
        // Created after the window is open, so it counts only the scans that the click on Create
        // causes.
        FolderScanWatch watch;
        QTest::mouseClick(create(view), Qt::LeftButton);
        // The progress must show at once, while the search for the files is still going on in the
        // background.
        QVERIFY(state.phase().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(completed, 30000);
        QCOMPARE(watch.scansOnMainThread(), 0);
        QCOMPARE(watch.scans(), 1);
        QCOMPARE(watch.ticksDuringScans(), 1);
        QCOMPARE(archived.size(), moved.size());
        QStringList names;
        int exitCode = -1;
        if (each) {
            QCOMPARE(prompts.folderPanels.size(), 1);
            // The folder panel starts where the first file was recorded, which is the folder the
            // user knows, although the file has a new name there.
            QCOMPARE(prompts.folderPanels[0].directory, QFileInfo(moved[0].url.toLocalFile()).absolutePath());
            const QStringList archives = QDir(out).entryList(QDir::Files, QDir::Name);
            QCOMPARE(archives.size(), moved.size());
            names = listing(ArchiveFormat::zip, out + u'/' + archives.constLast(), {}, &exitCode);
        } else {
            names = listing(ArchiveFormat::zip, out + QStringLiteral("/chosen.zip"), {}, &exitCode);
        }
        QCOMPARE(exitCode, 0);
        // Index 29 is the last of the thirty files. It is the last entry of the single archive,
        // and in the other row it is what the last archive by name contains.
        QVERIFY2(names.constLast().endsWith(QStringLiteral("moved-m29.txt")), qPrintable(names.join(u',')));
    }

    // The panel is no dialog, yet Return and Enter press Create and Escape presses Cancel with the focus
    // in its text field; a disabled Create ignores them.
    void defaultAndCancelKeysFromTheTextField_data() {
        // The password decides whether Create is enabled. The row with an empty one shows that
        // Return then neither creates anything nor closes the window.
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("creates");
        QTest::newRow("Return creates") << "pw" << int(Qt::Key_Return) << true << true;
        // Qt reports the keypad's key as Key_Enter, apart from Key_Return, so it needs its own
        // row.
        QTest::newRow("Enter creates") << "pw" << int(Qt::Key_Enter) << true << true;
        QTest::newRow("Return, Create disabled") << "" << int(Qt::Key_Return) << false << false;
        QTest::newRow("Escape cancels") << "pw" << int(Qt::Key_Escape) << true << false;
    }
    void defaultAndCancelKeysFromTheTextField() {
        QFETCH(QString, password);
        QFETCH(int, key);
        QFETCH(bool, closes);
        QFETCH(bool, creates);
        // Without the tool Create is disabled for 7Z whatever the password, so the rows that
        // expect an archive could not pass.
        if (!ZipOptionsView::isAvailable(ArchiveFormat::sevenZip))
            QSKIP("7zz is missing (scripts/setup installs it)");
        FakeUserPrompts prompts;
        m_settings->get().setArchiveFormat(ArchiveFormat::sevenZip);
        m_settings->get().setArchivePasswordEnabled(true);
        m_settings->get().setArchivePassword(password);
        ShelfProgressState state;
        ZipOptionsView* view = open(2, QStringLiteral("Shelf"), &state);
        // Keyboard focus needs an active window. Without this wait hasFocus() below could be false
        // for reasons that have nothing to do with the form.
        QVERIFY(QTest::qWaitForWindowActive(view->window()));
        // The button toggles, so clicking it with the section already open would hide the password
        // field.
        if (!view->showAdvanced())
            QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        auto* field = find<QLineEdit>(view, "passwordField");
        QVERIFY(field->isVisible());
        field->setFocus();
        QVERIFY(field->hasFocus());
        QCOMPARE(create(view)->isEnabled(), !password.isEmpty());

        QTest::keyClick(field, Qt::Key(key));
        QCOMPARE(!ZipOptionsWindowController::shared().panel()->isVisible(), closes);
        // The state leaves idle during the key press itself when Create is triggered, and stays
        // idle when the key cancels or is ignored.
        QCOMPARE(state.phase().kind() != ShelfProgressState::Phase::Case::idle, creates);
        // The save panel may be asked for some time after the key press, so a creating row waits
        // for it. The other rows must not have opened one at all.
        if (creates)
            QTRY_COMPARE_WITH_TIMEOUT(prompts.savePanels.size(), 1, 30000);
        else
            QVERIFY(prompts.savePanels.isEmpty());
    }

    // On a machine without 7-Zip, a stored 7z default shows selected but cannot be chosen or created;
    // a create that still comes (a favourite's run) explains what is missing and starts nothing.
    void sevenZipMissing_data() {
        QTest::addColumn<bool>("each");
        QTest::addColumn<QString>("informative");
        // Both rows share this text. Only the single archive adds the advice to choose another
        // format.
        const QString missing = QStringLiteral("7-Zip support isn't available in this build.\n\nBrimvale "
                                               "uses the system's 7zz tool: install the "
                                               "7zip package.");
        QTest::newRow("one archive") << false
                                     << missing + QStringLiteral("\n\nChoose ZIP or TAR+GZ instead.");
        QTest::newRow("one per file") << true << missing;
    }
    void sevenZipMissing() {
        QFETCH(bool, each);
        QFETCH(QString, informative);
        // The search for the tool is limited to one path that does not exist, so the test behaves
        // the same on machines where the tool is installed.
        overrideSevenZipCandidates(QStringList{m_dir.filePath(QStringLiteral("no-such-7zz"))});
        // Passing no list brings the normal search back, also when a check fails, since the
        // setting would otherwise affect every later test.
        const auto restore = qScopeGuard([] { overrideSevenZipCandidates(std::nullopt); });
        FakeUserPrompts prompts;
        m_settings->get().setArchiveFormat(ArchiveFormat::sevenZip);
        bool completed = false;
        ZipOptionsView* view =
            open(2, QStringLiteral("Shelf"), nullptr, [&](const QList<QUuid>&) { completed = true; });
        QVERIFY(view);
        QPushButton* chip = find<QPushButton>(view, QStringLiteral("format_7z"));
        QVERIFY(!chip->isEnabled());
        QVERIFY(find<QPushButton>(view, QStringLiteral("format_zip"))->isEnabled());
        QVERIFY(!create(view)->isEnabled());
        if (each)
            QTest::mouseClick(find<QPushButton>(view, "perFile"), Qt::LeftButton);
        // Calls the action directly, since a click on the disabled button would not reach it.
        view->createArchive();
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warnings[0].first, QStringLiteral("Export Failed"));
        QCOMPARE(prompts.warnings[0].second, informative);
        // The warning comes before any panel, so the user is not asked for a place to save an
        // archive that cannot be made.
        QVERIFY(prompts.folderPanels.isEmpty() && prompts.savePanels.isEmpty());
        QVERIFY(!completed);
    }

    // The defaults are stored when asked, even though the job is then abandoned (folder panel cancelled).
    void saveAsDefaultsThenCancel() {
        // No folder answer is queued, so the folder panel opened by Create ends as cancelled.
        FakeUserPrompts prompts;
        ZipOptionsView* view = open(2);
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(view, "format_tarGz"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(view, "level_max"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(view, "perFile"), Qt::LeftButton);
        find<QCheckBox>(view, "saveAsDefault")->setChecked(true);
        QTest::mouseClick(create(view), Qt::LeftButton);
        QCOMPARE(prompts.folderPanels.size(), 1);
        // Format and level were stored although no archive was made, so storing them does not
        // depend on the job going through.
        QCOMPARE(m_settings->get().archiveFormat(), ArchiveFormat::tarGz);
        QCOMPARE(m_settings->get().compressionLevel(), CompressionLevel::max);
        QVERIFY(!ZipOptionsWindowController::shared().panel()->isVisible());
        // Cancelling is the user's choice and no failure, so no warning may appear.
        QVERIFY(prompts.warnings.isEmpty());
    }

    // The mode switch (and "Change" in the password summary) moves the window's height and the sections
    // by the spring, one frame at a time on the scheduler; nothing is scheduled while the form rests.
    void modeSwitchSprings_data() {
        // "Change" exists only in the password summary and therefore needs encryption switched on;
        // the ordinary switch is tested without it.
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("control");
        QTest::newRow("Advanced") << false << "advancedButton";
        QTest::newRow("Change") << true << "changePassword";
    }
    void modeSwitchSprings() {
        QFETCH(bool, encrypted);
        QFETCH(QString, control);
        m_settings->get().setArchiveFormat(ArchiveFormat::sevenZip);
        m_settings->get().setArchivePasswordEnabled(encrypted);
        m_settings->get().setArchivePassword(QStringLiteral("pw"));
        // Installed before the window opens, so that every frame of the movement is scheduled here
        // and happens only on advance().
        ScopedManualScheduler scheduler;
        ZipOptionsView* view = open(2);
        QWidget* panel = view->window();
        auto* sections = find<ToolSectionReveal>(view, "advancedSections");
        QWidget* summary = find<QWidget>(view, "passwordSummary");
        QCOMPARE(summary->isVisible(), encrypted);
        QVERIFY(!sections->isVisible());
        QCOMPARE(scheduler->pendingCount(), 0);
        // The same curve as the window is expected to use, worked out here separately so that
        // heights can be checked in the middle of a movement.
        const SpringCurve spring(0.28, 0.82);
        const int settle = spring.settleMs();
        const int simple = panel->height();
        // Heights are whole pixels and the curve is not, so a difference of up to two pixels
        // passes.
        const auto near = [](int height, double expected) { return qAbs(height - expected) <= 2; };

        // Start: the sections are there to be revealed, nothing has moved yet.
        QTest::mouseClick(find<QToolButton>(view, control), Qt::LeftButton);
        QVERIFY(view->showAdvanced());
        QVERIFY(find<QCheckBox>(view, "encrypt")->isVisible());
        // The click alone moves nothing. The first change of height has to come from the
        // scheduler, or the window would jump.
        QCOMPARE(panel->height(), simple);
        QVERIFY(sections->isMoving());
        QVERIFY(scheduler->pendingCount() > 0);
        scheduler->advance(80);
        const int middle = panel->height();
        QVERIFY(sections->isMoving());
        // Together with the 80 ms above this comes to exactly the settling time, after which
        // nothing may be left on the scheduler.
        scheduler->advance(settle - 80);
        const int advanced = panel->height();
        QVERIFY(advanced > simple + 100);
        // The expected height lies between the two ends in proportion to the curve, which takes
        // seconds, so 80 ms is 0.080. With ends of 300 and 500 and the curve at 0.5 it would be
        // 400, and 398 to 402 would pass.
        QVERIFY2(near(middle, simple + (advanced - simple) * spring.valueAt(0.080)),
                 qPrintable(QStringLiteral("%1 between %2 and %3").arg(middle).arg(simple).arg(advanced)));
        QVERIFY(middle > simple && middle < advanced);
        QVERIFY(!summary->isVisible());
        QCOMPARE(sections->openness(), 1.0);
        QCOMPARE(scheduler->pendingCount(), 0);
        // At rest the window is exactly as high as the form asks for, so no gap or cut-off row is
        // left by the movement.
        QCOMPARE(panel->height(), view->sizeHint().height());

        // Back to Simple, and halfway there forward again: the move starts where the sections are.
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        QCOMPARE(panel->height(), advanced);
        scheduler->advance(48);
        const double halfway = sections->openness();
        const int back = panel->height();
        QVERIFY(back < advanced);
        // The same formula in the other direction: it starts at the advanced height and the
        // difference is negative.
        QVERIFY(near(back, advanced + (simple - advanced) * spring.valueAt(0.048)));
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        QCOMPARE(panel->height(), back);
        scheduler->advance(16);
        // The new movement covers only the part that is left. From 0.8 with the curve at 0.1 it
        // gives 0.82, where a restart from closed would give 0.1. The tolerance is tiny because
        // openness is not rounded to pixels.
        QVERIFY(qAbs(sections->openness() - (halfway + (1 - halfway) * spring.valueAt(0.016))) < 1e-9);
        scheduler->advance(settle);
        QCOMPARE(panel->height(), advanced);
        QCOMPARE(scheduler->pendingCount(), 0);

        // All the way to Simple: the sections go out of the form and the window is as it was.
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        scheduler->advance(settle);
        QVERIFY(!sections->isVisible());
        QVERIFY(!find<QCheckBox>(view, "encrypt")->isVisible());
        // The summary comes back only if it was there at the beginning, and the height returns to
        // the very first value, so repeated switching does not let the window grow.
        QCOMPARE(summary->isVisible(), encrypted);
        QCOMPARE(panel->height(), simple);
        QCOMPARE(scheduler->pendingCount(), 0);
    }

    // Every theme draws the full form; BRIMVALE_SCREENSHOTS names a folder to keep the pictures in.
    void looksInEachTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        // The rows come from the list of themes itself, so a new theme is covered without a change
        // here.
        for (const AppTheme theme : allCases<AppTheme>())
            QTest::newRow(qPrintable(rawValue(theme))) << theme;
    }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        m_settings->get().setTheme(theme);
        m_settings->get().setArchiveFormat(ArchiveFormat::sevenZip);
        m_settings->get().setArchivePasswordEnabled(true);
        ArchivePreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Weekly & backup");
        preset.format = QStringLiteral("zip");
        preset.compressionLevel = QStringLiteral("max");
        // Stored before the window opens, so that its chip is part of the pictures and of the text
        // check below.
        m_presets->upsertArchivePreset(preset);
        ScopedManualScheduler scheduler;
        ZipOptionsView* view = open(3);
        QWidget* panel = view->window();
        // Empty when the variable is not set. The pictures are then still drawn and checked but
        // not written.
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        QTest::mouseClick(find<QToolButton>(view, "advancedButton"), Qt::LeftButton);
        // Stops partway through the movement, so the first picture shows the form while its
        // sections are still being revealed.
        scheduler->advance(96);
        // On a real display the window manager resizes the window a moment later.
        QTRY_COMPARE(panel->height(), view->sizeHint().height());
        const QImage moving = panel->grab().toImage();
        QVERIFY(!moving.isNull());
        // Compares the ground of the picture with whether the theme is dark. On failure the
        // measured lightness is printed, because the picture itself may not have been kept.
        QVERIFY2(PictureGround::is(moving, ToolWindowStyle::isDark(theme)),
                 qPrintable(QString::number(PictureGround::lightness(moving))));
        if (!folder.isEmpty())
            QVERIFY(moving.save(folder + QStringLiteral("/zipoptions-") + rawValue(theme) +
                                QStringLiteral("-switching.png")));
        // A full settling time on top of the 96 ms already passed is more than enough to finish
        // the movement.
        scheduler->advance(SpringCurve(0.28, 0.82).settleMs());
        QTest::mouseClick(find<QPushButton>(view, "generateButton"), Qt::LeftButton);
        // The nested rows take their new places on the event loop's next turn.
        QCoreApplication::processEvents();
        QTRY_VERIFY(panel->height() >= view->sizeHint().height());
        QWidget* generated = find<QWidget>(view, "generatedBox");
        // The box must get its full height in a window that has just grown, and not be squeezed by
        // the rows around it.
        QCOMPARE(generated->height(), generated->sizeHint().height());
        // A single ampersand in button text marks a shortcut letter and is not drawn. The chip
        // doubles it so that the name reads "Weekly & backup" on screen.
        QCOMPARE(view->presetBar()->findChild<QToolButton*>(QStringLiteral("presetName"))->text(),
                 QStringLiteral("Weekly && backup"));
        const QImage image = panel->grab().toImage();
        QVERIFY(!image.isNull());
        if (!folder.isEmpty())
            QVERIFY(image.save(folder + QStringLiteral("/zipoptions-") + rawValue(theme) +
                               QStringLiteral(".png")));
    }

    // A second show replaces the panel and starts again from the settings.
    void secondShowStartsAfresh() {
        ZipOptionsView* first = open(2);
        // Changes only the first form. The choice was not saved as a default, so the second form
        // must not show it.
        QTest::mouseClick(find<QPushButton>(first, "format_tarGz"), Qt::LeftButton);
        QPointer<QWidget> oldPanel = ZipOptionsWindowController::shared().panel();
        ZipOptionsView* second = open(2);
        // The old panel may already be deleted or may only be hidden. QPointer turns null in the
        // first case, so both can be checked without touching a dead object.
        QVERIFY(!oldPanel || !oldPanel->isVisible());
        QCOMPARE(second->format(), ArchiveFormat::zip);
    }
};

// Sets up a full QApplication, which the widgets and the clipboard need.
QTEST_MAIN(TestZipOptionsWindow)
#include "tst_zipoptionswindow.moc"
