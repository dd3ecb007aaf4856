// The flatten window: its form, presets and defaults, and the result texts and hand-back of real runs.
#include "model/PresetStore.h"
#include "platform/FileOps.h"
#include "platform/UserDefaults.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/flatten/FlattenToFolderWindowController.h"

#include "DesktopPalette.h"
#include "FakeUserPrompts.h"
#include "PictureChecks.h"
#include "PictureGround.h"
#include "ScopedPresetStore.h"
#include "ScopedTestSettings.h"
#include "TextContrast.h"
#include "WidgetLabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <utime.h>

// Exercises the shared flatten window against real files below one temporary folder, where each
// test row gets its own input folder, settings file and preset store. Before a row, init builds
// that ground; shelfFiles turns names into shelf entries, open shows them, and the test then works
// the widgets by object name and compares texts, settings and folder contents. Completion handlers
// put the handed-back ids into local variables, and the waiting checks keep the event loop turning
// until a run has ended. Afterwards cleanup deletes the panel before the stores. The enums are
// declared as metatypes so that the data tables can carry them.
Q_DECLARE_METATYPE(AppTheme)
Q_DECLARE_METATYPE(FlattenOperation)
Q_DECLARE_METATYPE(FlattenDuplicateMode)

namespace {
// A miss is logged with the object name and returned as null, so the log tells which widget was
// sought.
template <typename T> T* find(QWidget* root, const QString& name) {
    T* widget = root->findChild<T*>(name);
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// Returns false when the file cannot be opened, the content is not written whole or the time
// cannot be set. mtime counts seconds since the epoch, and 0 keeps the time of writing.
bool write(const QString& path, const QByteArray& content, qint64 mtime = 0) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Closing flushes the buffered content. Were the time set before that, the late write would
    // move it to now again.
    file.close();
    if (mtime == 0)
        return true;
    // The first value is the access time, the second the modification time.
    const utimbuf times{mtime, mtime};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// Lists plain files only, sorted by name, so the result can be compared with a fixed list; a
// subfolder does not appear in it.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestFlattenWindow final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Held by pointer so that init can build a new pair for each row, while m_dir lives as long as
    // the test object.
    std::unique_ptr<ScopedTestSettings> m_settings;
    std::unique_ptr<ScopedPresetStore> m_presets;
    QString m_in;
    QString m_out;

    // Builds entries without looking at the disk: "missing/x.txt" becomes a URL below m_in even
    // though nothing is there. Each call draws new random ids, so a test that compares ids must
    // keep the list it passed to open.
    QList<ShelfFile> shelfFiles(const QStringList& names) {
        QList<ShelfFile> files;
        for (const QString& name : names)
            files.append({QUuid::createUuid(), QUrl::fromLocalFile(m_in + QLatin1Char('/') + name),
                          std::nullopt, std::nullopt});
        return files;
    }

    // Settings that the form should start from have to be stored before this call. The view is
    // fetched after show and may be null; otherwise the call waits for its window to be exposed,
    // so that clicks and pictures meet a window that is on screen.
    FlattenToFolderView* open(const QList<ShelfFile>& files, FlattenToFolderView::CompletionHandler done = {},
                              std::optional<FlattenPreset> preset = std::nullopt) {
        FlattenToFolderWindowController::shared().show(files, QStringLiteral("Desk"), preset,
                                                       std::move(done));
        FlattenToFolderView* view = FlattenToFolderWindowController::shared().view();
        if (view)
            (void)QTest::qWaitForWindowExposed(view->window());
        return view;
    }

    static QPushButton* flattenButton(FlattenToFolderView* view) {
        return find<QPushButton>(view, "flattenButton");
    }
    // The flatten button's title as the user reads it ("&&" shows one "&").
    static QString flattenTitle(FlattenToFolderView* view) {
        return flattenButton(view)->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init() {
        // One folder per test and row, with the blanks taken out of the row's tag: "two errors" in
        // realRuns gives "realRunstwoerrors". A test without data rows has no tag, and its folder
        // is just the function's name.
        const QString folder =
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                           QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        m_in = folder + QStringLiteral("/in");
        m_out = folder + QStringLiteral("/out");
        // Only the input folder is made here; m_out is at first no more than a path.
        QDir().mkpath(m_in);
        m_settings = std::make_unique<ScopedTestSettings>(folder + QStringLiteral("/defaults.json"));
        m_presets = std::make_unique<ScopedPresetStore>(folder + QStringLiteral("/presets.json"));
    }
    // The controller is shared by the whole process, so a panel left over would carry its form
    // into the next row. It is deleted while the settings and presets it was opened with still
    // exist, and these then go in the reverse of the order init made them in.
    void cleanup() {
        if (QWidget* panel = FlattenToFolderWindowController::shared().panel())
            delete panel;
        m_presets.reset();
        m_settings.reset();
    }

    void opensOnTheSettings_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one item, no folder") << 1 << false << "1 item from \"Desk\"";
        QTest::newRow("two items, remembered folder") << 2 << true << "2 items from \"Desk\"";
    }
    void opensOnTheSettings() {
        QFETCH(int, count);
        QFETCH(bool, remembered);
        QFETCH(QString, subtitle);
        if (remembered)
            m_settings->get().setFlattenDefaultDestination(QUrl::fromLocalFile(m_out));
        m_settings->get().setFlattenDuplicateMode(FlattenDuplicateMode::overwriteNewest);
        // With fresh settings the operation is copy, as saveAsDefaultOnRun checks, so a form that
        // opens on move must have read this value.
        m_settings->get().setFlattenOperation(FlattenOperation::move);
        // A count of 1 leaves only "a". No files are written for these names, because this test
        // never starts a run.
        FlattenToFolderView* view = open(shelfFiles(QStringList{"a", "b"}.mid(0, count)));
        QCOMPARE(view->window()->windowTitle(), QStringLiteral("Flatten to Folder"));
        QCOMPARE(view->window()->width(), 420);
        QCOMPARE(find<QLabel>(view, "subtitle")->text(), subtitle);
        // A long path is shortened in the middle; the tooltip holds it whole.
        QCOMPARE(find<QLabel>(view, "destinationText")->toolTip(), remembered ? m_out : QString());
        if (!remembered)
            QCOMPARE(find<QLabel>(view, "destinationText")->text(), QStringLiteral("No folder selected"));
        // A destination is what makes the button usable: without a remembered folder it stays
        // disabled.
        QCOMPARE(flattenButton(view)->isEnabled(), remembered);
        QVERIFY(find<QPushButton>(view, "mode_overwriteNewest")->isChecked());
        QVERIFY(!find<QPushButton>(view, "mode_keepForReview")->isChecked());
        QVERIFY(find<QRadioButton>(view, "operation_move")->isChecked());
        QCOMPARE(flattenTitle(view), QStringLiteral("Flatten & Move"));
        QVERIFY(!find<QWidget>(view, "statusLine")->isVisible());
        // The helper returns the controls it found without a name, so an empty list is the pass.
        QCOMPARE(WidgetLabels::unnamedControls(view->window()), QStringList());
    }

    void formAndPresets() {
        FakeUserPrompts prompts;
        FlattenToFolderView* view = open(shelfFiles({"a"}));
        // A cancelled folder panel changes nothing; a chosen folder enables the button.
        QTest::mouseClick(find<QPushButton>(view, "chooseButton"), Qt::LeftButton);
        // No answer has been queued yet, and the fake prompt then behaves like a cancelled panel:
        // the request is recorded, but no folder comes back.
        QCOMPARE(prompts.folderPanels.size(), 1);
        QCOMPARE(prompts.folderPanels[0].message, QStringLiteral("Choose where to flatten your shelf files"));
        QCOMPARE(prompts.folderPanels[0].prompt, QStringLiteral("Select Folder"));
        QVERIFY(!view->destinationURL());
        prompts.folderAnswers << m_out;
        QTest::mouseClick(find<QPushButton>(view, "chooseButton"), Qt::LeftButton);
        QCOMPARE(view->destinationURL(), std::optional<QUrl>(QUrl::fromLocalFile(m_out)));
        QVERIFY(flattenButton(view)->isEnabled());

        QCOMPARE(flattenTitle(view), QStringLiteral("Flatten & Copy"));
        QTest::mouseClick(find<QRadioButton>(view, "operation_move"), Qt::LeftButton);
        QCOMPARE(flattenTitle(view), QStringLiteral("Flatten & Move"));
        QTest::mouseClick(find<QPushButton>(view, "mode_overwriteNewest"), Qt::LeftButton);
        QCOMPARE(view->duplicateMode(), FlattenDuplicateMode::overwriteNewest);

        // The popover has to be opened first, since the name is typed into its field before
        // savePreset stores the form's current choices under it.
        view->presetBar()->beginSavePreset();
        QTest::keyClicks(
            view->presetBar()->savePopover()->findChild<QLineEdit*>(QStringLiteral("presetNameField")),
            QStringLiteral("Move & tidy"));
        view->presetBar()->savePreset();
        QCOMPARE(m_presets->get().flattenPresets().size(), 1);
        // Presets keep their choices as raw strings, not as enum values, which is why the unknown
        // words further down can occur at all.
        QCOMPARE(m_presets->get().flattenPresets()[0].duplicateMode, QStringLiteral("overwriteNewest"));
        QCOMPARE(m_presets->get().flattenPresets()[0].operation, QStringLiteral("move"));
        // A single "&" in a button text marks a shortcut letter and vanishes from view. The name
        // holds one on purpose, and no label may treat it that way.
        QCOMPARE(WidgetLabels::mnemonicLabels(view, QStringLiteral("Move & tidy")), QStringList());

        // Picking it restores both choices; the destination is no part of a preset.
        QTest::mouseClick(find<QPushButton>(view, "mode_keepForReview"), Qt::LeftButton);
        // Both choices are first turned away from what the preset holds; otherwise the checks
        // after the click would pass even if it restored nothing.
        QTest::mouseClick(find<QRadioButton>(view, "operation_copy"), Qt::LeftButton);
        QTest::mouseClick(view->presetBar()->findChild<QToolButton*>(QStringLiteral("presetName")),
                          Qt::LeftButton);
        QCOMPARE(view->duplicateMode(), FlattenDuplicateMode::overwriteNewest);
        QCOMPARE(view->operation(), FlattenOperation::move);
        QCOMPARE(flattenTitle(view), QStringLiteral("Flatten & Move"));
        QCOMPARE(view->destinationURL(), std::optional<QUrl>(QUrl::fromLocalFile(m_out)));
        // Raw values that name no case leave the choices as they are.
        FlattenPreset odd;
        odd.duplicateMode = QStringLiteral("newest");
        odd.operation = QStringLiteral("teleport");
        view->applyPreset(odd);
        QCOMPARE(view->duplicateMode(), FlattenDuplicateMode::overwriteNewest);
        QCOMPARE(view->operation(), FlattenOperation::move);
    }

    // The defaults are stored when the run starts, not when the switch is turned on.
    void saveAsDefaultOnRun() {
        FakeUserPrompts prompts;
        prompts.folderAnswers << m_out;
        // An empty shelf is enough: the run still starts and stores the defaults, with no files to
        // place.
        FlattenToFolderView* view = open(shelfFiles({}));
        QTest::mouseClick(find<QPushButton>(view, "chooseButton"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(view, "mode_overwriteNewest"), Qt::LeftButton);
        QTest::mouseClick(find<QRadioButton>(view, "operation_move"), Qt::LeftButton);
        find<QCheckBox>(view, "saveAsDefault")->setChecked(true);
        // The switch is already on here, yet the settings still hold their initial values.
        QCOMPARE(m_settings->get().flattenDefaultDestination(), QUrl());
        QCOMPARE(m_settings->get().flattenOperation(), FlattenOperation::copy);
        QTest::mouseClick(flattenButton(view), Qt::LeftButton);
        // Read straight after the click, with no wait between, so the defaults must be stored
        // before the click's handler returns and not when the run ends.
        QCOMPARE(m_settings->get().flattenDefaultDestination(), QUrl::fromLocalFile(m_out));
        QCOMPARE(m_settings->get().flattenDuplicateMode(), FlattenDuplicateMode::overwriteNewest);
        QCOMPARE(m_settings->get().flattenOperation(), FlattenOperation::move);
        // Lets the run finish here, so that it does not reach into cleanup or the next test.
        QTRY_VERIFY(!view->isFlattening());
    }

    void realRuns_data() {
        QTest::addColumn<FlattenOperation>("operation");
        QTest::addColumn<FlattenDuplicateMode>("mode");
        QTest::addColumn<QStringList>("shelf"); // files on the shelf; "missing/x" names one that is gone
        QTest::addColumn<QStringList>(
            "waiting"); // already at the destination; "new:x" is newer than the shelf's
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QList<int>>("handedBack"); // shelf positions; empty list: the empty set
        QTest::addColumn<bool>("completed");
        // The expected text takes the system's wording for a missing file from the same helper, so
        // the row does not depend on how the platform phrases it.
        const QString missing = FileOps::describe(ENOENT);
        // b.txt is already at the destination, so the shelf's copy goes to _Duplicates. It still
        // counts as copied, giving 2 copied of which 1 is a duplicate. A copy takes nothing off
        // the shelf, so the handler gets the empty set.
        QTest::newRow("copy with a clash")
            << FlattenOperation::copy << FlattenDuplicateMode::keepForReview << QStringList{"a.txt", "b.txt"}
            << QStringList{"b.txt"} << "2 copied \u00b7 1 duplicate(s) in _Duplicates" << false
            << QList<int>() << true;
        // The clashing c.txt counts as moved too, since it did leave its place for _Duplicates;
        // all three positions are therefore handed back.
        QTest::newRow("move with a clash")
            << FlattenOperation::move << FlattenDuplicateMode::keepForReview
            << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{"c.txt"}
            << "3 moved \u00b7 1 duplicate(s) in _Duplicates" << false << QList<int>{0, 1, 2} << true;
        // Two of the three entries do not exist. The status gives the number of errors but spells
        // out only the first, x.txt, and the completion handler is not called at all, although
        // a.txt could be moved.
        QTest::newRow("two errors") << FlattenOperation::move << FlattenDuplicateMode::keepForReview
                                    << QStringList{"a.txt", "missing/x.txt", "missing/y.txt"} << QStringList()
                                    << "Completed with 2 error(s): Could not process x.txt: " + missing
                                    << true << QList<int>() << false;
        // The newer file at the destination wins: that entry did not move and stays on the shelf.
        QTest::newRow("move keeps what was skipped")
            << FlattenOperation::move << FlattenDuplicateMode::overwriteNewest
            << QStringList{"a.txt", "b.txt"} << QStringList{"new:b.txt"} << "1 moved" << false
            << QList<int>{0} << true;
        // The only entry loses to a newer file, so the status text is empty. That is no error: the
        // handler is still called, with an empty set.
        QTest::newRow("nothing placed")
            << FlattenOperation::copy << FlattenDuplicateMode::overwriteNewest << QStringList{"a.txt"}
            << QStringList{"new:a.txt"} << "" << false << QList<int>() << true;
    }
    void realRuns() {
        QFETCH(FlattenOperation, operation);
        QFETCH(FlattenDuplicateMode, mode);
        QFETCH(QStringList, shelf);
        QFETCH(QStringList, waiting);
        QFETCH(QString, status);
        QFETCH(bool, isError);
        QFETCH(QList<int>, handedBack);
        QFETCH(bool, completed);
        // Shelf files are dated one hour back. A waiting file marked "new:" gets old + 1800, thus
        // 30 minutes ago, and any other old - 1800, thus 90 minutes ago. Half an hour either way
        // leaves no doubt about which is newer, however coarse the file system's times are.
        const qint64 old = QDateTime::currentSecsSinceEpoch() - 3600;
        for (const QString& name : shelf) {
            if (!name.startsWith(QStringLiteral("missing/")))
                QVERIFY(write(m_in + QLatin1Char('/') + name, "shelf " + name.toUtf8(), old));
        }
        QDir().mkpath(m_out);
        // Taken by value, because the prefix is cut from the name: "new:b.txt" is remembered as
        // newer and then written as "b.txt".
        for (QString name : waiting) {
            const bool newer = name.startsWith(QStringLiteral("new:"));
            name.remove(QStringLiteral("new:"));
            QVERIFY(write(m_out + QLatin1Char('/') + name, "waiting", newer ? old + 1800 : old - 1800));
        }
        m_settings->get().setFlattenDefaultDestination(QUrl::fromLocalFile(m_out));
        m_settings->get().setFlattenDuplicateMode(mode);
        m_settings->get().setFlattenOperation(operation);
        const QList<ShelfFile> files = shelfFiles(shelf);
        // The optional tells a handler that was never called from one called with an empty set;
        // the rows need both outcomes.
        std::optional<QSet<QUuid>> got;
        FlattenToFolderView* view = open(files, [&](const QSet<QUuid>& ids) { got = ids; });
        // Ctrl+Return starts the run from the keyboard, without the button.
        QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
        // No events are processed between the key press and these two checks, so the running state
        // and the disabled button must be set by the time the key handler returns. The disabled
        // button keeps a second run from being started with it meanwhile.
        QVERIFY(view->isFlattening());
        QVERIFY(!flattenButton(view)->isEnabled());
        QTRY_VERIFY(!view->isFlattening());
        QVERIFY(flattenButton(view)->isEnabled());
        // The status line appears after every run, even in the row whose text is empty.
        QVERIFY(find<QWidget>(view, "statusLine")->isVisible());
        QCOMPARE(find<QLabel>(view, "statusText")->text(), status);
        QCOMPARE(view->resultIsError(), isError);
        QCOMPARE(got.has_value(), completed);
        if (completed) {
            QSet<QUuid> expected;
            // The table names shelf positions because the ids are random; position 0 of "move
            // keeps what was skipped" stands for the id of a.txt.
            for (const int i : handedBack)
                expected.insert(files[i].id);
            QCOMPARE(*got, expected);
        }
        // The window stays open after a run.
        QVERIFY(view->window()->isVisible());
    }

    // Closing, even replacing, the window does not stop a run: the shelf still hears what moved.
    void runOutlivesTheWindow() {
        QVERIFY(write(m_in + QStringLiteral("/a.txt"), "a"));
        m_settings->get().setFlattenDefaultDestination(QUrl::fromLocalFile(m_out));
        m_settings->get().setFlattenOperation(FlattenOperation::move);
        const QList<ShelfFile> files = shelfFiles({"a.txt"});
        std::optional<QSet<QUuid>> got;
        FlattenToFolderView* view = open(files, [&](const QSet<QUuid>& ids) { got = ids; });
        QTest::mouseClick(flattenButton(view), Qt::LeftButton);
        // A QPointer turns null when its widget is destroyed, so the last check can see the first
        // window go without touching a dead object.
        QPointer<QWidget> first = view->window();
        // Opening an empty shelf replaces the first window right after its run was started. The
        // handler passed to the first open must still be called, and with that run's id.
        open(shelfFiles({}));
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, QSet<QUuid>{files[0].id});
        QCOMPARE(listing(m_out), QStringList{"a.txt"});
        // Waited for, since the replaced window may be deleted only in a later turn of the event
        // loop.
        QTRY_VERIFY(!first);
    }

    // Every theme draws the full form; BRIMVALE_SCREENSHOTS names a folder to keep the pictures in.
    void looksInEachTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        // The rows come from the enum itself, so a new theme gets its own picture and checks
        // without a change here.
        for (const AppTheme theme : allCases<AppTheme>())
            QTest::newRow(qPrintable(rawValue(theme))) << theme;
    }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        m_settings->get().setTheme(theme);
        FlattenPreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Photos & scans");
        preset.duplicateMode = QStringLiteral("keepForReview");
        preset.operation = QStringLiteral("copy");
        // Stored before the window opens, so that the preset bar has an entry to show in the
        // picture.
        m_presets->get().upsertFlattenPreset(preset);
        QVERIFY(write(m_in + QStringLiteral("/a.txt"), "a"));
        m_settings->get().setFlattenDefaultDestination(QUrl::fromLocalFile(
            m_out + QStringLiteral("/a rather long folder name/that goes on/and on/Flattened")));
        // The second file does not exist, so the run ends in an error and the status line is part
        // of the picture as well.
        FlattenToFolderView* view = open(shelfFiles({"a.txt", "missing/b.txt"}));
        QTest::mouseClick(flattenButton(view), Qt::LeftButton);
        QTRY_VERIFY(!view->isFlattening());
        QVERIFY(view->resultIsError());
        QWidget* panel = view->window();
        const QImage image = panel->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY2(PictureGround::is(image, ToolWindowStyle::isDark(theme)),
                 qPrintable(QString::number(PictureGround::lightness(image))));
        // The duplicate choices' titles read in the theme's own text colour.
        const QList<QPushButton*> cards =
            panel->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^mode_")));
        QVERIFY(!cards.isEmpty());
        // The title is taken to be the first label in a card that has any text; later labels are
        // passed over, so only the title's contrast is judged here.
        for (const QPushButton* card : cards) {
            const QLabel* title = nullptr;
            for (const QLabel* label : card->findChildren<QLabel*>()) {
                if (!title && !label->text().isEmpty())
                    title = label;
            }
            QVERIFY(title);
            // The label's position is mapped to the panel, because the picture is of the whole
            // panel and the title is cut out of it.
            const QRect area(title->mapTo(panel, QPoint()), title->size());
            const double contrast = TextContrast::of(image.copy(area));
            QVERIFY2(contrast >= TextContrast::smallTextFloor,
                     qPrintable(title->text() + u' ' + QString::number(contrast, 'f', 2)));
        }
        // The semibold title keeps clear of the button's edges.
        const QPushButton* flatten = flattenButton(view);
        // The text is measured with its "&&" already reduced to the one "&" that is drawn. 24
        // pixels in all leave 12 on each side of a centred title: one 110 pixels wide needs a
        // button of at least 134.
        QVERIFY2(flatten->width() - flatten->fontMetrics().horizontalAdvance(flattenTitle(view)) >= 24,
                 qPrintable(QString::number(flatten->width())));
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        if (!folder.isEmpty())
            QVERIFY(
                image.save(folder + QStringLiteral("/flatten-") + rawValue(theme) + QStringLiteral(".png")));
    }

    // Radio buttons, the check box and the plain buttons show their outlines (3:1 against the window)
    // and read (4.5:1), on a light and on a dark desktop and in the dark themes.
    void controlsStandOut_data() {
        QTest::addColumn<bool>("darkDesktop");
        QTest::addColumn<AppTheme>("theme");
        QTest::newRow("light desktop") << false << AppTheme::system;
        QTest::newRow("dark desktop") << true << AppTheme::system;
        QTest::newRow("dark theme") << false << AppTheme::dark;
        QTest::newRow("onyx theme") << true << AppTheme::onyx;
        QTest::newRow("retro theme") << true << AppTheme::retro;
    }
    void controlsStandOut() {
        QFETCH(bool, darkDesktop);
        QFETCH(AppTheme, theme);
        // The palette belongs to the whole application, so it is remembered here and put back
        // before another row can inherit it.
        const QPalette before = QApplication::palette();
        // Set before the window opens, so that the form is built under the desktop colours being
        // tested.
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        m_settings->get().setTheme(theme);
        FlattenToFolderView* view = open(shelfFiles({"a.txt"}));
        QWidget* panel = view->window();
        // Works off pending palette and layout events, so that the picture shows the finished
        // window.
        QCoreApplication::processEvents();
        const QImage image = panel->grab().toImage();
        // Put back ahead of the first check, because a failing check returns at once and would
        // leave the test's palette in place. The pixel checks work on the picture already taken.
        QApplication::setPalette(before);
        // This colour is the background that the outlines are measured against. The next check
        // ties it to the picture: if the drawn ground differed, those contrasts would mean
        // nothing.
        const QColor window = panel->palette().color(QPalette::Window);
        QCOMPARE(PictureChecks::groundOf(image, image.rect()), window);
        // Judges one control twice: the outline of its mark against the window, then its text
        // within the text area. The style itself is asked where both parts lie, so no positions
        // are fixed here.
        const auto check = [&](QWidget* control, QStyle::SubElement mark, QStyle::SubElement text) {
            // initFrom copies the control's rectangle, state and font metrics; without them the
            // style would work out the parts of an empty control. The results are in the control's
            // own coordinates and are moved by its place in the panel.
            QStyleOptionButton option;
            option.initFrom(control);
            const QPoint at = control->mapTo(panel, QPoint());
            const QRect markArea = control->style()->subElementRect(mark, &option, control).translated(at);
            const QRect textArea = control->style()->subElementRect(text, &option, control).translated(at);
            const double outline = PictureChecks::outlineContrast(image, markArea, window);
            QVERIFY2(outline >= 3,
                     qPrintable(control->objectName() + u' ' + QString::number(outline, 'f', 2)));
            const double ink = PictureChecks::inkContrast(image, textArea);
            QVERIFY2(ink >= TextContrast::smallTextFloor,
                     qPrintable(control->objectName() + u' ' + QString::number(ink, 'f', 2)));
        };
        // The choice that is not taken and the switch that is off: only their outline shows them.
        auto* copy = find<QRadioButton>(view, "operation_copy");
        // Fresh settings start on copy, so the mark tested is normally that of move; asking
        // isChecked keeps the choice right if that default changes.
        check(copy->isChecked() ? find<QRadioButton>(view, "operation_move") : copy,
              QStyle::SE_RadioButtonIndicator, QStyle::SE_RadioButtonContents);
        check(find<QCheckBox>(view, "saveAsDefault"), QStyle::SE_CheckBoxIndicator,
              QStyle::SE_CheckBoxContents);
        for (const char* name : {"chooseButton", "cancelButton"}) {
            auto* button = find<QPushButton>(view, QLatin1String(name));
            // Push buttons have no separate mark, so the whole button's area is compared with
            // whatever lies behind it: the window for a direct child of the view, otherwise the
            // ground of the parent widget.
            const QRect area = PictureChecks::areaIn(panel, button);
            // "Choose…" sits on the destination row's tint.
            const QColor behind =
                button->parentWidget() == view
                    ? window
                    : PictureChecks::groundOf(image, PictureChecks::areaIn(panel, button->parentWidget()));
            const double outline = PictureChecks::outlineContrast(image, area, behind);
            QVERIFY2(outline >= 3, qPrintable(QLatin1String(name) + u' ' + QString::number(outline, 'f', 2)));
            // A button of a dark window is dark itself, not the desktop's light button.
            const QColor face = PictureChecks::groundOf(image, area.adjusted(3, 3, -3, -3));
            // Both must fall on the same side of 128 on the scale of 0 to 255: a face of 60 on a
            // window of 30 passes, one of 240 on that window fails. The 3 pixel inset above keeps
            // the outline from being taken for the face.
            QVERIFY2((face.lightness() < 128) == (window.lightness() < 128),
                     qPrintable(QLatin1String(name) + u' ' + face.name()));
            // Inset by 4 pixels, so that the outline cannot count as ink and hide a faint text.
            const double ink = PictureChecks::inkContrast(image, area.adjusted(4, 4, -4, -4));
            QVERIFY2(ink >= TextContrast::smallTextFloor,
                     qPrintable(QLatin1String(name) + u' ' + QString::number(ink, 'f', 2)));
        }
    }
};

QTEST_MAIN(TestFlattenWindow)
#include "tst_flattenwindow.moc"
