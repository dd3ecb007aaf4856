// The batch-rename window: its form by mode, the live preview, the regular-expression reference,
// presets, and Apply carried out on real files.
#include "model/PresetStore.h"
#include "model/ShelfManager.h"
#include "platform/Bookmark.h"
#include "platform/FileOps.h"
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "platform/TimingCurve.h"
#include "platform/UserDefaults.h"
#include "tools/rename/RenameOnDisk.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/rename/BatchRenameForm.h"
#include "tools_ui/rename/BatchRenameWindowController.h"
#include "tools_ui/rename/RegexCheatsheetView.h"
#include "tools_ui/rename/RenamePreviewModel.h"
#include "tools_ui/rename/RenamePreviewTable.h"

#include "FakeUserPrompts.h"
#include "PictureChecks.h"
#include "PictureGround.h"
#include "ScopedPresetStore.h"
#include "ScopedTestSettings.h"
#include "WidgetLabels.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>

// AppTheme is a column type in the theme-driven tests below. QTest keeps table cells by meta-type,
// so addColumn and QFETCH need the type declared here.
Q_DECLARE_METATYPE(AppTheme)

namespace {
// Searches the descendants of root at any depth by object name; root itself is not a candidate. A
// missing name yields null, and since callers mostly use the result straight away, the warning is
// what tells a renamed control from some other crash.
template <typename T> T* find(QWidget* root, const QString& name) {
    T* widget = root->findChild<T*>(name);
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// Opening for writing truncates, so a file that already exists is cut down to the single byte "x".
// The result is false both when the file cannot be opened and when the byte is not taken.
bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Subfolders are left out and the names come sorted, so an expected list has to be written in name
// order, not in shelf order.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// What the preview shows in its new-name column, row by row.
QStringList shownNewNames(RenamePreviewModel* model) {
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, RenamePreviewModel::renamedColumn).data().toString();
    return names;
}
} // namespace

// Each test opens the window through the shared controller with open(), drives it with key and
// mouse events aimed at object names, and reads the outcome from the view's settings, the preview
// model or the disk. Names are previewed asynchronously, so checks on them and on Apply mostly
// wait with the QTRY macros. Animations run in real time unless a test puts up a
// ScopedManualScheduler before opening the window; then time moves only when the test advances it.
// init() and cleanup() give every data row its own window and an empty file folder.
class TestBatchRenameWindow final : public QObject {
    Q_OBJECT

private:
    // Holds the shared "files" folder and one folder per test function for its settings and
    // presets. It is removed with its contents when the test object goes.
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    std::unique_ptr<ScopedPresetStore> m_presets;
    // Attached to the preview model of the window opened last, so it has to be let go before that
    // window is deleted.
    std::unique_ptr<QAbstractItemModelTester> m_previewTester;
    // Emptied before every data row, so whatever listing() finds there was put there by the row
    // that is running.
    QString m_folder;

    // Builds shelf records for names inside m_folder and creates the files that are not there yet.
    // Every call hands out fresh ids, so two calls with the same name give two different records
    // of one file.
    QList<ShelfFile> files(const QStringList& names) {
        QList<ShelfFile> result;
        for (const QString& name : names) {
            const QString path = m_folder + QLatin1Char('/') + name;
            // touch() truncates, so without this check a second call would wipe the contents of a
            // file that a test had already written.
            if (!QFile::exists(path))
                touch(path);
            // The bookmark is made from the path after the file exists on disk, which is why
            // creating the file comes first.
            result.append(
                {QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, Bookmark::create(path)});
        }
        return result;
    }

    // Shows the window through the controller and returns its view, or null if there is none.
    // Showing again while a window is open replaces it, and the model tester moves to the new
    // preview. The wait for exposure lets geometry and visibility settle; its result is dropped,
    // so a timeout there does not fail the test by itself.
    BatchRenameView* open(const QList<ShelfFile>& shelfFiles, BatchRenameView::ApplyHandler onApply = {},
                          std::optional<RenamePreset> preset = std::nullopt) {
        BatchRenameWindowController::shared().show(shelfFiles, preset, std::move(onApply));
        BatchRenameView* view = BatchRenameWindowController::shared().view();
        if (view) {
            // Qt's own checks of the item model run over the preview while the test drives the window.
            m_previewTester = std::make_unique<QAbstractItemModelTester>(
                view->previewModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            (void)QTest::qWaitForWindowExposed(view->window());
        }
        return view;
    }
    // Takes the first names of the fixed list: 0 opens the window with no files, and a count above
    // 3 still gives three.
    BatchRenameView* open(int count) {
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        return open(files(names.mid(0, count)));
    }

    static QPushButton* applyButton(BatchRenameView* view) { return find<QPushButton>(view, "applyButton"); }
    // Types as a user would. The old text is selected first so that the first key replaces it
    // instead of adding to it.
    static void type(BatchRenameView* view, const QString& field, const QString& text) {
        auto* edit = find<QLineEdit>(view, field);
        edit->selectAll();
        // Typing an empty string sends no key at all and would leave the old text standing, so the
        // selection is deleted with Backspace.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    // Controls that have just been shown get their place on the next turn of the event loop; sections
    // that a click opens or closes are waited for until they rest.
    static void click(BatchRenameView* view, const QString& name) {
        // Without this turn of the loop, a control revealed by the previous step might still have
        // its old geometry, and the click would land in the wrong place.
        QCoreApplication::processEvents();
        auto* button = find<QAbstractButton>(view, name);
        // A check box or radio button takes clicks on its mark and text only.
        const bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        // QTest takes a null point to mean the centre of the widget. For a wide check box the
        // centre may lie beyond its text, so the click goes 6 pixels in from the left at half
        // height, onto the mark.
        QTest::mouseClick(button, Qt::LeftButton, {}, marked ? QPoint(6, button->height() / 2) : QPoint());
        // Looks the sections up anew on every call. With no section in the view the answer is true
        // at once.
        const auto resting = [view] {
            const QList<ToolSectionReveal*> reveals = view->findChildren<ToolSectionReveal*>();
            return std::none_of(reveals.cbegin(), reveals.cend(),
                                [](const ToolSectionReveal* r) { return r->isMoving(); });
        };
        // On the manual clock the frames come as the test advances it.
        if (auto* manual = dynamic_cast<ManualScheduler*>(&Scheduler::shared())) {
            // Goes one frame at a time and stops at the first frame where everything rests, so the
            // manual clock is not run further than the animations need. Waiting on the event loop
            // instead would never end, as this clock does not move by itself.
            while (!resting())
                manual->advance(AnimatedValue::frameMs);
        }
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
        // lines after the click in the calling test still run.
        QVERIFY(QTest::qWaitFor(resting));
        QCoreApplication::processEvents();
    }
    // Where `widget` sits in the form, after the layouts have caught up with the last frame.
    static int formY(BatchRenameView* view, const QString& name) {
        // A layout that changes its widget's size asks its parent's layout again: a few rounds.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Positions are taken relative to the form, so two readings can be subtracted to tell how
        // far a control has moved, whatever the scroll position.
        QWidget* widget = find<QWidget>(view, name);
        return widget->mapTo(find<QWidget>(view, "batchRenameForm"), QPoint(0, 0)).y();
    }
    // Sends the move straight to the viewport, so the real pointer plays no part, and the table
    // has handled the event by the time this returns. visualRect() already gives viewport
    // coordinates.
    static void hover(RenamePreviewTable* table, int row, int column) {
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        QMouseEvent move(QEvent::MouseMove, at, table->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
    }
    // isVisible() also needs every ancestor to be visible, so a control inside a closed section
    // counts as not shown. One that is merely scrolled out of sight still counts as shown.
    static bool shown(BatchRenameView* view, const QString& name) {
        return find<QWidget>(view, name)->isVisible();
    }

private Q_SLOTS:
    // Runs once before the tests. When it fails, QTest runs none of them, so they can rely on the
    // temporary folder.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("files"));
    }

    // Runs before every data row, not just once per function. The files folder starts empty each
    // time, while the settings and preset paths are named after the function and so are the same
    // for all of its rows.
    void init() {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QDir().mkpath(folder);
        m_settings = std::make_unique<ScopedTestSettings>(folder + QStringLiteral("/defaults.json"));
        m_presets = std::make_unique<ScopedPresetStore>(folder + QStringLiteral("/presets.json"));
    }
    // Runs after every data row, also when the test stopped half way. The order matters: the model
    // tester goes before the window whose model it watches, and the stores go last, in the reverse
    // order of init(). By now the test's own locals are gone, including those its Apply handler
    // captured by reference.
    void cleanup() {
        m_previewTester.reset();
        // Tests that end by applying or cancelling have already closed the window, so there may be
        // no panel left to delete.
        if (QWidget* panel = BatchRenameWindowController::shared().panel())
            delete panel;
        m_presets.reset();
        m_settings.reset();
    }

    // Covers the plural of the subtitle: 0 and 3 take "files", 1 takes "file".
    void opens_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("none") << 0 << "0 files \u2014 renames actual files on disk.";
        QTest::newRow("one") << 1 << "1 file \u2014 renames actual files on disk.";
        QTest::newRow("three") << 3 << "3 files \u2014 renames actual files on disk.";
    }
    void opens() {
        QFETCH(int, count);
        QFETCH(QString, subtitle);
        BatchRenameView* view = open(count);
        QVERIFY(view);
        QWidget* panel = view->window();
        QCOMPARE(panel->windowTitle(), QStringLiteral("Batch Rename"));
        QCOMPARE(panel->width(), 500);
        QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(find<QLabel>(view, "subtitle")->text(), subtitle);
        // Simple mode: find and replace, prefix and suffix, counter switch, extension switch, preview.
        QVERIFY(!shown(view, "trimSection"));
        QVERIFY(!shown(view, "caseSection"));
        QVERIFY(!shown(view, "regexToggle"));
        QVERIFY(shown(view, "findField") && shown(view, "replaceField"));
        QVERIFY(shown(view, "prefixField") && shown(view, "suffixField"));
        // The switch for the counter is part of Simple mode, but its block stays closed until the
        // switch is on.
        QVERIFY(shown(view, "counterToggle") && !shown(view, "counterBlock"));
        QVERIFY(find<QCheckBox>(view, "keepExtToggle")->isChecked());
        QVERIFY(shown(view, "previewTable"));
        // Apply follows the preview, which may arrive a little later, hence the waiting
        // comparison. With no files the button has to be off.
        QTRY_COMPARE(applyButton(view)->isEnabled(), count > 0);
        // The names are joined into one string so that a failure prints which controls lack an
        // accessible label; an empty list joins to an empty string, which compares equal to
        // QString().
        QCOMPARE(WidgetLabels::unnamedControls(panel).join(QLatin1Char(',')), QString());
    }

    // Switching modes only shows and hides: values of hidden controls stay.
    void modesKeepHiddenValues() {
        BatchRenameView* view = open(2);
        click(view, "advancedMode");
        QVERIFY(shown(view, "trimSection") && shown(view, "caseSection") && shown(view, "regexToggle"));
        // These two hang on the regular-expression switch as well as on the mode, so entering
        // Advanced mode alone does not bring them up.
        QVERIFY(!shown(view, "caseSensitiveToggle") && !shown(view, "cheatsheetButton"));
        find<QSpinBox>(view, "trimHead")->stepBy(2);
        click(view, "case_upper");
        click(view, "regexToggle");
        QVERIFY(shown(view, "caseSensitiveToggle") && shown(view, "cheatsheetButton"));
        click(view, "simpleMode");
        QVERIFY(!shown(view, "trimSection") && !shown(view, "regexToggle"));
        // Read while the trim section is hidden: the value is still part of the settings in Simple
        // mode.
        QCOMPARE(view->settings().trimHead, 2);
        click(view, "advancedMode");
        // The text is checked and not just the value, so the unit has to come back along with the
        // number.
        QCOMPARE(find<QSpinBox>(view, "trimHead")->text(), QStringLiteral("2 chars"));
        QVERIFY(find<QRadioButton>(view, "case_upper")->isChecked());
        // Reset returns the settings, not the mode.
        click(view, "resetButton");
        QVERIFY(view->isAdvanced());
        QCOMPARE(view->settings().trimHead, 0);
        QVERIFY(find<QRadioButton>(view, "case_unchanged")->isChecked());
        // Reset has turned regular expressions off as well, which takes the dependent switch away.
        QVERIFY(!shown(view, "caseSensitiveToggle"));
    }

    // The mode switch moves the sections of the other mode along its spring, frame by frame on the
    // scheduler: the sections below make way as the trim section opens, and close up as it goes.
    void modeSwitchSprings() {
        // Put up before the window opens, so that its animations run on the manual clock from the
        // start.
        ScopedManualScheduler scheduler;
        BatchRenameView* view = open(2);
        auto* trim = find<ToolSectionReveal>(view, "trimReveal");
        QVERIFY(!trim->isVisible());
        const int findTop = formY(view, "findField");
        // Opening the window leaves no frame waiting, so every frame seen later belongs to the
        // mode switch.
        QCOMPARE(scheduler->pendingCount(), 0);
        // The same curve the sections are expected to follow; the positions below are computed
        // from it. A change to the form's spring has to be made here too.
        const SpringCurve spring(0.25, 0.825);
        const int settle = spring.settleMs();
        // Widgets sit on whole pixels while the curve gives fractions, so the comparison leaves a
        // pixel and a half.
        const auto near = [](int value, double expected) { return qAbs(value - expected) <= 1.5; };

        // A plain mouse click, not the click() helper, because the helper would run the animation
        // to its end before returning.
        QTest::mouseClick(find<QPushButton>(view, "advancedMode"), Qt::LeftButton);
        QVERIFY(view->isAdvanced());
        QVERIFY(trim->isMoving());
        // At time zero nothing has moved yet; the first change comes with the first frame.
        QCOMPARE(formY(view, "findField"), findTop);
        scheduler->advance(64);
        const int middle = formY(view, "findField") - findTop;
        // On top of the 64 ms already run, so the total is past the settling time of the spring.
        scheduler->advance(settle);
        QVERIFY(!trim->isMoving());
        const int full = formY(view, "findField") - findTop;
        QVERIFY(full > 40);
        // The Find field has moved by exactly the height of the trim section, so opening it adds
        // no further spacing above the field.
        QCOMPARE(trim->height(), full);
        // The curve takes seconds while the scheduler takes milliseconds: 64 ms is 0.064. The
        // expected shift is that share of the full one.
        QVERIFY2(near(middle, full * spring.valueAt(0.064)),
                 qPrintable(QStringLiteral("%1 of %2").arg(middle).arg(full)));
        // Rules out a section that jumps straight to either end, which the tolerance above might
        // let through if the curve were close to 0 or 1.
        QVERIFY(middle > 0 && middle < full);
        QVERIFY(shown(view, "caseSection") && shown(view, "regexToggle"));
        QCOMPARE(scheduler->pendingCount(), 0);

        QTest::mouseClick(find<QPushButton>(view, "simpleMode"), Qt::LeftButton);
        scheduler->advance(48);
        const int closing = formY(view, "findField") - findTop;
        // While closing, what is left is the full height less the share already travelled, so the
        // factor is one minus the curve at 48 ms.
        QVERIFY2(qAbs(closing - full * (1 - spring.valueAt(0.048))) <= 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(closing).arg(full)));
        // The section stays visible while it shrinks and is hidden only once it has come to rest.
        QVERIFY(shown(view, "trimSection"));
        scheduler->advance(settle);
        QCOMPARE(formY(view, "findField"), findTop);
        QVERIFY(!shown(view, "trimSection") && !shown(view, "caseSection") && !shown(view, "regexToggle"));
        QCOMPARE(scheduler->pendingCount(), 0);

        // A preset that brings its mode along switches at once.
        RenamePreset preset = view->makePreset(QStringLiteral("p"));
        // The preset was taken in Simple mode, so the flag is set by hand to make applying it
        // cross from one mode to the other.
        preset.isAdvanced = true;
        view->applyPreset(preset);
        QVERIFY(!trim->isMoving());
        // Visible without the clock having been advanced, so no frame was needed to get here.
        QVERIFY(shown(view, "trimSection"));
    }

    // The counter block comes in from the top edge while it fades in, and leaves the same way.
    void counterBlockSprings() {
        ScopedManualScheduler scheduler;
        BatchRenameView* view = open(2);
        auto* reveal = find<ToolSectionReveal>(view, "counterReveal");
        auto* block = find<QWidget>(view, "counterBlock");
        const int keepTop = formY(view, "keepExtToggle");
        // A different spring from that of the mode switch; the expected height, opacity and
        // settling time all come from it.
        const SpringCurve spring(0.2, 0.825);
        // Clicked directly, since the click() helper would run the animation to its end. The point
        // lies on the check mark.
        QTest::mouseClick(find<QCheckBox>(view, "counterToggle"), Qt::LeftButton, {},
                          QPoint(6, find<QCheckBox>(view, "counterToggle")->height() / 2));
        QVERIFY(view->settings().useCounter);
        QVERIFY(reveal->isMoving());
        scheduler->advance(48);
        const double progress = spring.valueAt(0.048);
        const int shownHeight = formY(view, "keepExtToggle") - keepTop;
        const int full = block->height();
        QVERIFY(full > 60);
        // The block's share follows the spring, but the 10 pixels of spacing come in whole with
        // the first frame. A block 100 pixels high that is half way in would push the next control
        // down by 60.
        QVERIFY2(qAbs(shownHeight - (full * progress + 10)) <= 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(shownHeight).arg(full)));
        // The block's bottom edge leads: its top is above the section's.
        QCOMPARE(block->y(), reveal->height() - full);
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(reveal->graphicsEffect());
        QVERIFY(fade);
        // Opacity stops at 1, so the expected value is capped in case the spring passes its
        // target.
        QVERIFY(qAbs(fade->opacity() - std::min(progress, 1.0)) < 1e-6);
        scheduler->advance(spring.settleMs());
        QCOMPARE(formY(view, "keepExtToggle") - keepTop, full + 10);
        QCOMPARE(block->y(), 0);
        QCOMPARE(reveal->height(), full);
        // The effect is needed only during the fade and is taken off once the block rests.
        QVERIFY(!reveal->graphicsEffect());

        QTest::mouseClick(find<QCheckBox>(view, "counterToggle"), Qt::LeftButton, {},
                          QPoint(6, find<QCheckBox>(view, "counterToggle")->height() / 2));
        scheduler->advance(32);
        // Part of the way back after 32 ms: the space below has begun to close while the block is
        // still drawn, partly above the section's top edge.
        QVERIFY(formY(view, "keepExtToggle") - keepTop < full + 10);
        QVERIFY(block->isVisible());
        QVERIFY(block->y() < 0);
        scheduler->advance(spring.settleMs());
        QVERIFY(!block->isVisible());
        // Back to the very first position, so the 10 pixels of spacing have gone together with the
        // block.
        QCOMPARE(formY(view, "keepExtToggle"), keepTop);
        QCOMPARE(scheduler->pendingCount(), 0);
    }

    // A status line needs Advanced mode, the switch on and a pattern that is not empty. The last
    // two rows use the same lone parenthesis, which is an error as a pattern but fine as plain
    // text.
    void regexStatusFollowsTyping_data() {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("status"); // empty: no status line
        QTest::addColumn<bool>("canApply");
        const QString hint = QStringLiteral("Use $1, $2 to reference capture groups in the Replace field.");
        QTest::newRow("empty pattern") << true << true << ""
                                       << "" << true;
        QTest::newRow("lone parenthesis") << true << true << "("
                                          << "Invalid regular expression" << false;
        QTest::newRow("group") << true << true << "a(b)" << hint << true;
        QTest::newRow("regex off: plain text") << true << false << "("
                                               << "" << true;
        // The switch is turned on in Advanced mode and keeps its state in Simple mode, yet the
        // text is then taken literally, so "(" is accepted.
        QTest::newRow("simple mode: plain text") << false << true << "("
                                                 << "" << true;
    }
    void regexStatusFollowsTyping() {
        QFETCH(bool, advanced);
        QFETCH(bool, regex);
        // This local hides the helper of the same name, so the lines below reach the helper as
        // ::find.
        QFETCH(QString, find);
        QFETCH(QString, status);
        QFETCH(bool, canApply);
        BatchRenameView* view = open(2);
        // Goes through Advanced mode in every row, because the regular-expression switch can be
        // clicked only there. Rows for Simple mode go back afterwards.
        click(view, "advancedMode");
        if (regex)
            click(view, "regexToggle");
        if (!advanced)
            click(view, "simpleMode");
        type(view, "findField", find);
        QCOMPARE(view->settings().findText, find);
        QCOMPARE(shown(view, "regexStatus"), !status.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(::find<QLabel>(view, "regexStatusText")->text(), status);
        QTRY_COMPARE(applyButton(view)->isEnabled(), canApply);
        if (!canApply) {
            // Return does nothing while Apply is off.
            QTest::keyClick(::find<QLineEdit>(view, "findField"), Qt::Key_Return);
            QVERIFY(BatchRenameWindowController::shared().panel());
            // Completing the pattern enables Apply again at once.
            QTest::keyClicks(::find<QLineEdit>(view, "findField"), QStringLiteral(")"));
            // The field now reads "()", a valid pattern with one empty group. The check does not
            // wait, so the button has to be on as soon as the key has been handled.
            QVERIFY(applyButton(view)->isEnabled());
            QCOMPARE(::find<QLabel>(view, "regexStatusText")->text(),
                     QStringLiteral("Use $1, $2 to reference capture groups in the Replace field."));
        }
    }

    // The number for a file is start plus its index times step, padded with zeros to at least the
    // given digits. Start 7, step 5 and 3 digits give 007 and 012 for the two files, and 017 and
    // 022 to complete the sequence text. Padding never shortens: 12345 stays whole at 3 digits.
    void counterTexts_data() {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("defaults") << false << "_" << 1 << 1 << 1 << "1, 2, 3, 4\u2026"
                                  << "Example: filename_1.ext" << QStringList{"a_1.txt", "b_2.txt"};
        QTest::newRow("before, padded")
            << true << "-" << 7 << 5 << 3 << "007, 012, 017, 022\u2026"
            << "Example: 007-filename.ext" << QStringList{"007-a.txt", "012-b.txt"};
        QTest::newRow("no separator") << false << "" << 1 << 1 << 1 << "1, 2, 3, 4\u2026"
                                      << "Example: filename1.ext" << QStringList{"a1.txt", "b2.txt"};
        QTest::newRow("never cut") << false << "_" << 12345 << 1 << 3 << "12345, 12346, 12347, 12348\u2026"
                                   << "Example: filename_12345.ext"
                                   << QStringList{"a_12345.txt", "b_12346.txt"};
    }
    void counterTexts() {
        QFETCH(bool, before);
        QFETCH(QString, separator);
        QFETCH(int, start);
        QFETCH(int, step);
        QFETCH(int, digits);
        QFETCH(QString, sequence);
        QFETCH(QString, example);
        QFETCH(QStringList, names);
        BatchRenameView* view = open(2);
        click(view, "advancedMode");
        click(view, "counterToggle");
        QVERIFY(shown(view, "counterBlock") && shown(view, "stepRow"));
        if (before)
            click(view, "position_prefix");
        // One row passes an empty separator, which type() turns into deleting the default one.
        type(view, "separatorField", separator);
        find<QSpinBox>(view, "counterStart")->setValue(start);
        find<QSpinBox>(view, "counterStep")->setValue(step);
        find<QSpinBox>(view, "counterPad")->setValue(digits);
        // The sequence and the example are compared without waiting, so they have to follow the
        // steppers at once. The preview names below may come later.
        QCOMPARE(find<QLabel>(view, "sequenceText")->text(), sequence);
        QCOMPARE(find<QLabel>(view, "exampleText")->text(), example);
        QTRY_COMPARE(shownNewNames(view->previewModel()), names);
        // Simple mode keeps the position, separator, start and example rows, not step and sequence.
        click(view, "simpleMode");
        QVERIFY(shown(view, "exampleText") && !shown(view, "stepRow") && !shown(view, "sequenceText"));
    }

    // The text at the maximum also pins the decoration of each stepper: a unit after the trim
    // counts, a plus sign before the step, and nothing for the others.
    void steppersStayInTheirLimits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("textAtMaximum");
        QTest::newRow("trim start") << "trimHead" << 0 << 99 << "99 chars";
        QTest::newRow("trim end") << "trimTail" << 0 << 99 << "99 chars";
        QTest::newRow("start at") << "counterStart" << 0 << 99999 << "99999";
        QTest::newRow("step") << "counterStep" << 1 << 1000 << "+1000";
        QTest::newRow("min digits") << "counterPad" << 1 << 8 << "8";
    }
    void steppersStayInTheirLimits() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, textAtMaximum);
        BatchRenameView* view = open(1);
        click(view, "advancedMode");
        click(view, "counterToggle");
        auto* stepper = find<QSpinBox>(view, name);
        // Setting the limit and then stepping once beyond it shows that the value stops there: a
        // stepper that wrapped would land on the opposite limit, for example 0 minus 1 giving 99.
        stepper->setValue(minimum);
        stepper->stepBy(-1);
        QCOMPARE(stepper->value(), minimum);
        stepper->setValue(maximum);
        stepper->stepBy(1);
        QCOMPARE(stepper->value(), maximum);
        QCOMPARE(stepper->text(), textAtMaximum);
        const RenamePreset preset = view->makePreset(QString());
        // Picks the preset field that belongs to the stepper under test. Any name not listed falls
        // through to counterPad, so a new data row needs its own branch here. The values are
        // brought to one integer type for the comparison.
        const qint64 stored = name == "trimHead"       ? preset.trimHead
                              : name == "trimTail"     ? preset.trimTail
                              : name == "counterStart" ? preset.counterStart
                              : name == "counterStep"  ? preset.counterStep
                                                       : preset.counterPad;
        QCOMPARE(stored, qint64(maximum));
    }

    // Only 1 takes the singular; 0 counts as plural.
    void charsText() {
        QCOMPARE(BatchRenameForm::charsText(0), QStringLiteral("0 chars"));
        QCOMPARE(BatchRenameForm::charsText(1), QStringLiteral("1 char"));
        QCOMPARE(BatchRenameForm::charsText(2), QStringLiteral("2 chars"));
    }

    // New names show at once; an unchanged name is plain, a changed one bold; a name that cannot name a
    // file is flagged and keeps Apply off.
    void previewFlagsInvalidNames() {
        bool applied = false;
        BatchRenameView* view =
            open(files({"photo.JPG", "notes.txt"}), [&](const RenameMap&) { applied = true; });
        RenamePreviewModel* model = view->previewModel();
        type(view, "findField", QStringLiteral("photo"));
        type(view, "replaceField", QStringLiteral("pic"));
        // Only the stem changes: "photo" becomes "pic" while ".JPG" keeps its capitals, and the
        // second name has no match and stays as it is.
        QTRY_COMPARE(shownNewNames(model), (QStringList{"pic.JPG", "notes.txt"}));
        // Reads the weight from the font the model hands the view, so the check needs no painting.
        const auto weight = [model](int row) {
            return model->index(row, RenamePreviewModel::renamedColumn)
                .data(Qt::FontRole)
                .value<QFont>()
                .weight();
        };
        QCOMPARE(weight(0), QFont::DemiBold);
        QCOMPARE(weight(1), QFont::Normal);
        QCOMPARE(model->index(0, RenamePreviewModel::arrowColumn).data().toString(),
                 QStringLiteral("\u2192"));
        QTRY_VERIFY(applyButton(view)->isEnabled());

        // Trimming the whole name without its extension kept leaves nothing: no name at all.
        click(view, "advancedMode");
        // The switch starts out on, so this click turns it off and the extension becomes part of
        // what is trimmed.
        click(view, "keepExtToggle");
        // 20 is more than either name has: "pic.JPG" has 7 characters and "notes.txt" has 9.
        // Trimming past the end leaves an empty name.
        find<QSpinBox>(view, "trimHead")->setValue(20);
        QTRY_COMPARE(shownNewNames(model), (QStringList{"", ""}));
        QVERIFY(model->index(0, RenamePreviewModel::renamedColumn)
                    .data(RenamePreviewModel::invalidRole)
                    .toBool());
        QTRY_VERIFY(!applyButton(view)->isEnabled());
        view->apply(); // should it run anyway, nothing happens
        QVERIFY(!applied);
        QVERIFY(BatchRenameWindowController::shared().panel());
        // A suffix gives every file a name again.
        type(view, "suffixField", QStringLiteral("x"));
        QTRY_VERIFY(applyButton(view)->isEnabled());
        // The suffix is added after trimming, so each empty name becomes "x". Both files now have
        // the same new name and Apply is still on: the invalid flag judges each name by itself,
        // not against the others.
        QTRY_COMPARE(shownNewNames(model), (QStringList{"x", "x"}));
    }

    // The full pass runs off the main thread; the rows show their current names until it ends, and a
    // stale pass never overwrites a newer one.
    void previewOfManyFiles() {
        // These paths are never created. The preview works from the names in the records, so it
        // needs no file on disk.
        QList<ShelfFile> many;
        for (int i = 0; i < 3000; ++i)
            many.append({QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/nowhere/f%1.txt").arg(i)),
                         std::nullopt, std::nullopt});
        BatchRenameView* view = open(many);
        RenamePreviewModel* model = view->previewModel();
        // Three separate keys change the prefix three times in quick succession. The names must
        // end up with "abc" and not with what an earlier pass made for "a" or "ab".
        for (const QChar c : QStringLiteral("abc"))
            QTest::keyClicks(find<QLineEdit>(view, "prefixField"), QString(c));
        // The last row is read only after the pass is complete; until then it would still show its
        // current name.
        QTRY_VERIFY(model->isComplete());
        QCOMPARE(model->index(2999, RenamePreviewModel::renamedColumn).data().toString(),
                 QStringLiteral("abcf2999.txt"));
        QCOMPARE(model->newNames().size(), 3000);
        QCOMPARE(model->newNames().first(), QStringLiteral("abcf0.txt"));
        QCOMPARE(model->invalidCount(), 0);
        QVERIFY(applyButton(view)->isEnabled());
    }

    // A pattern that backtracks without end on some names never holds up the window: a timer of the main
    // thread keeps firing while the names are made, the pattern is refused as too slow, and Apply stays
    // off.
    void slowPatternKeepsTheWindowResponsive_data() {
        // Nested repetition is what makes both patterns slow. In "(a+)+$" the closing "!" keeps
        // the end from matching, so the engine tries every way to divide the run of letters
        // between the two repeats. Three letters can be divided in 4 ways, and each further letter
        // doubles that.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QStringList thousand;
        for (int i = 0; i < 1000; ++i)
            thousand << QStringLiteral("holiday-photo-%1-final-version.txt").arg(i, 4, 10, QLatin1Char('0'));
        QTest::newRow("(.*)*x over 1,000 names") << "(.*)*x" << thousand;
        QTest::newRow("(a+)+$ on 26 characters") << "(a+)+$" << QStringList{"aaaaaaaaaaaaaaaaaaaaaaaaa!"};
    }
    void slowPatternKeepsTheWindowResponsive() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        QList<ShelfFile> shelfFiles;
        for (const QString& name : std::as_const(names))
            shelfFiles.append({QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/nowhere/") + name),
                               std::nullopt, std::nullopt});
        BatchRenameView* view = open(shelfFiles);
        click(view, "advancedMode");
        click(view, "regexToggle");

        // Measures the time between two ticks of a 10 ms timer on the main thread. If the event
        // loop is held up, the next tick comes late and its gap is long.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticks;
        // restart() returns the time since the previous tick and starts counting again, so the
        // longest gap is found without storing the ticks.
        connect(&ticks, &QTimer::timeout, this,
                [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticks.start(10);
        type(view, "findField", pattern);
        // The verdict comes back asynchronously, so this waits up to 30 seconds while the event
        // loop, and with it the timer, keeps running.
        QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>(view, "regexStatusText")->text(),
                                  QStringLiteral("Pattern too slow"), 30'000);
        ticks.stop();
        // Ticks are due every 10 ms; up to a second is allowed, so an ordinary hiccup of the
        // machine does not fail the test.
        QVERIFY2(longestGap < 1000,
                 qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(longestGap)));
        QVERIFY(shown(view, "regexStatus"));
        QVERIFY(!applyButton(view)->isEnabled());
        // A refused pattern never counts as a completed preview, so waiting for isComplete() here
        // would run into its timeout.
        QVERIFY(!view->previewModel()->isComplete());
        // The rows keep their current names.
        QCOMPARE(shownNewNames(view->previewModel()), names);
    }

    // The heading shows the hovered cell in full; leaving brings the hint back; an exit from a cell whose
    // hover a newer one replaced changes nothing.
    void hoverShowsFullName() {
        // 64 characters, too long for one line of the heading. The label breaks the text with
        // newlines, which the comparisons below take out again.
        const QString longName = QString(60, QLatin1Char('n')) + QStringLiteral(".txt");
        BatchRenameView* view = open(files({longName, "b.txt"}));
        type(view, "prefixField", QStringLiteral("new-"));
        QTRY_VERIFY(view->previewModel()->isComplete());
        RenamePreviewTable* table = view->previewTable();
        QVERIFY(shown(view, "hoverHint"));
        hover(table, 0, RenamePreviewModel::originalColumn);
        QTRY_COMPARE(view->previewHoverLabel(), std::optional<QString>(QStringLiteral("Original")));
        QCOMPARE(find<QLabel>(view, "hoverLabel")->text(), QStringLiteral("ORIGINAL"));
        QCOMPARE(find<QLabel>(view, "hoverText")->text().remove(QLatin1Char('\n')), longName);
        // The hint fades out before it is hidden, so this check has to wait, while the label and
        // the text are already there.
        QTRY_VERIFY(!shown(view, "hoverHint"));
        hover(table, 0, RenamePreviewModel::renamedColumn);
        QTRY_COMPARE(find<QLabel>(view, "hoverLabel")->text(), QStringLiteral("RENAMED"));
        QCOMPARE(find<QLabel>(view, "hoverText")->text().remove(QLatin1Char('\n')),
                 QStringLiteral("new-") + longName);
        // The hovered file goes by its original name even when the pointer is over the new-name
        // column.
        QCOMPARE(view->previewHoveredFile(), std::optional<QString>(longName));
        hover(table, 1, RenamePreviewModel::originalColumn);
        QTRY_COMPARE(view->previewHoveredFile(), std::optional<QString>(QStringLiteral("b.txt")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(table->viewport(), &leave);
        // Leaving clears the hovered text before sendEvent() returns; only the fade back to the
        // hint takes time.
        QVERIFY(!view->previewHoverText());
        QVERIFY(shown(view, "hoverHint"));
    }

    // The hovered name and the hint cross-fade in 0.08 s, easing out.
    void hoverFades() {
        ScopedManualScheduler scheduler;
        BatchRenameView* view = open(files({"a.txt", "b.txt"}));
        // The preview completes through the event loop and does not need the manual clock, so
        // waiting works here without advancing it.
        QTRY_VERIFY(view->previewModel()->isComplete());
        auto* hint = find<QLabel>(view, "hoverHint");
        auto* readout = find<QWidget>(view, "hoverReadout");
        // Relies on the effect being present. Unlike the sections, these two widgets keep theirs
        // after the fade, as it is read again once they rest.
        const auto opacity = [](QWidget* w) {
            return qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())->opacity();
        };
        QVERIFY(hint->isVisible() && !readout->isVisible());
        hover(view->previewTable(), 0, RenamePreviewModel::originalColumn);
        // During the fade both are visible, one over the other.
        QVERIFY(readout->isVisible() && hint->isVisible());
        QCOMPARE(opacity(readout), 0.0);
        scheduler->advance(48);
        // This local hides the shown() helper for the rest of the function. It is the eased share
        // after 48 of 80 ms: linear progress would be 0.6, and easing out has to be ahead of that,
        // which is checked below.
        const double shown = TimingCurve::easeOut().valueForProgress(48.0 / BatchRenameView::hoverFadeMs);
        QVERIFY(qAbs(opacity(readout) - shown) < 1e-6);
        QVERIFY(qAbs(opacity(hint) - (1 - shown)) < 1e-6);
        QVERIFY(shown > 48.0 / BatchRenameView::hoverFadeMs);
        // 48 and 32 ms make up the full 80 ms, so the fade ends exactly on this step.
        scheduler->advance(32);
        QCOMPARE(opacity(readout), 1.0);
        QVERIFY(!hint->isVisible());
        // The hint and the name share one place: nothing below moves.
        QCOMPARE(hint->geometry().topLeft(), readout->geometry().topLeft());

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->previewTable()->viewport(), &leave);
        QVERIFY(hint->isVisible());
        scheduler->advance(16);
        // One frame into the way back, the name is partly faded: it neither vanishes at once nor
        // stays at full strength.
        QVERIFY(opacity(readout) < 1.0 && opacity(readout) > 0.0);
        // 16 and 64 ms again make 80, the same duration as the way in.
        scheduler->advance(64);
        QVERIFY(!readout->isVisible());
        QCOMPARE(opacity(hint), 1.0);
        QCOMPARE(scheduler->pendingCount(), 0);
    }

    void cheatsheetAppendsToFind() {
        // The manual clock keeps the flash of a clicked row from depending on real time; click()
        // advances it for the sections.
        ScopedManualScheduler scheduler;
        BatchRenameView* view = open(2);
        click(view, "advancedMode");
        click(view, "regexToggle");
        click(view, "cheatsheetButton");
        RegexCheatsheetView* sheet = view->regexCheatsheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->width(), RegexCheatsheetView::sheetWidth);
        QStringList titles;
        int rows = 0;
        for (const RegexCheatsheetView::Section& section : sheet->sections()) {
            titles << section.title;
            rows += section.entries.size();
        }
        QCOMPARE(titles, (QStringList{"Match", "Quantifiers", "Anchors", "Groups & Classes",
                                      "Before / After a Word or Character", "Examples"}));
        // The total over all six sections. Adding or removing an entry in the reference means
        // changing this number.
        QCOMPARE(rows, 28);
        QCOMPARE(find<QLabel>(sheet, "findText")->text(),
                 QStringLiteral("Click rows below to append to the Find field"));
        QVERIFY(!find<QToolButton>(sheet, "clearFind")->isVisible());

        // The rows share one object name, so a row is told apart by the pattern it carries as a
        // property. Null means that no row has the pattern.
        const auto row = [sheet](const QString& pattern) -> QAbstractButton* {
            for (auto* button : sheet->findChildren<QAbstractButton*>(QStringLiteral("cheatsheetRow"))) {
                if (button->property("pattern").toString() == pattern)
                    return button;
            }
            return nullptr;
        };
        QVERIFY(row(QStringLiteral("^(.*?)_")));
        // Two clicks on the same row add the pattern twice: a click appends to the Find field and
        // does not replace it. The field and the sheet's own line show the same text.
        QTest::mouseClick(row(QStringLiteral("\\d")), Qt::LeftButton);
        QTest::mouseClick(row(QStringLiteral("\\d")), Qt::LeftButton);
        QCOMPARE(find<QLineEdit>(view, "findField")->text(), QStringLiteral("\\d\\d"));
        QCOMPARE(find<QLabel>(sheet, "findText")->text(), QStringLiteral("\\d\\d"));
        QVERIFY(find<QToolButton>(sheet, "clearFind")->isVisible());
        QTest::mouseClick(row(QStringLiteral("{n,m}")), Qt::LeftButton);
        QCOMPARE(view->settings().findText, QStringLiteral("\\d\\d{n,m}"));
        // "{n,m}" is no valid quantifier: the form says so at once; the sheet stays open.
        QCOMPARE(find<QLabel>(view, "regexStatusText")->text(), QStringLiteral("Invalid regular expression"));
        QVERIFY(sheet->isVisible());
        QVERIFY(view->settings().useRegex);
        QTRY_VERIFY(!applyButton(view)->isEnabled());

        QTest::mouseClick(find<QToolButton>(sheet, "clearFind"), Qt::LeftButton);
        QCOMPARE(view->settings().findText, QString());
        QVERIFY(!find<QToolButton>(sheet, "clearFind")->isVisible());
        // Clearing leaves an empty pattern, which is no error, so the status line goes away.
        QVERIFY(!shown(view, "regexStatus"));

        QTest::mouseClick(find<QPushButton>(sheet, "cheatsheetDone"), Qt::LeftButton);
        // Closing takes effect a little later, so this waits until the view no longer has a sheet.
        // The flag checked next has to agree with it.
        QTRY_VERIFY(!view->regexCheatsheet());
        QVERIFY(!view->showRegexCheatsheet());
    }

    // A row flashes for 0.18 s after each click; every click schedules its own end.
    void cheatsheetRowFlash() {
        ScopedManualScheduler scheduler;
        BatchRenameView* view = open(1);
        // Changes the settings directly, without clicks, so the clock still stands at the start
        // when the flash is timed.
        view->edit([](RenamePreset& s) {
            s.isAdvanced = true;
            s.useRegex = true;
        });
        view->setShowRegexCheatsheet(true);
        auto* row =
            view->regexCheatsheet()->findChildren<QAbstractButton*>(QStringLiteral("cheatsheetRow")).first();
        const auto flashing = [row] { return row->property("flashTick").toBool(); };
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(flashing());
        scheduler->advance(100);
        QTest::mouseClick(row, Qt::LeftButton);
        // The clock is now at 180 ms. The end scheduled by the first click, at 0, falls due and
        // switches the flash off, although the second click was only 80 ms ago. The second end,
        // due at 280 ms, then finds nothing left to do.
        scheduler->advance(80);
        QVERIFY(!flashing());
        scheduler->advance(100);
        QVERIFY(!flashing());
        // The first row carries ".", and two clicks append it twice.
        QCOMPARE(view->settings().findText, QStringLiteral(".."));
    }

    void presets() {
        BatchRenameView* view = open(2);
        click(view, "advancedMode");
        click(view, "case_title");
        click(view, "counterToggle");
        click(view, "position_prefix");
        type(view, "findField", QStringLiteral("a"));
        ToolPresetBar* bar = view->presetBar();
        bar->beginSavePreset();
        // The blanks around the name are there to be trimmed, and the ampersand tests the label,
        // since Qt reads a lone "&" in a button text as a shortcut mark.
        QTest::keyClicks(bar->savePopover()->findChild<QLineEdit*>(QStringLiteral("presetNameField")),
                         QStringLiteral("  Tidy & number "));
        bar->savePreset();
        QCOMPARE(m_presets->get().renamePresets().size(), 1);
        const RenamePreset stored = m_presets->get().renamePresets().first();
        QCOMPARE(stored.name, QStringLiteral("Tidy & number"));
        QVERIFY(stored.isAdvanced);
        QCOMPARE(stored.caseMode, QStringLiteral("title"));
        QCOMPARE(stored.counterPosition, QStringLiteral("prefix"));
        QCOMPARE(stored.findText, QStringLiteral("a"));
        // None of these but the counter was touched, so the preset has to record default values as
        // well as changed ones.
        QVERIFY(stored.caseSensitive && stored.keepExt && stored.useCounter);
        QCOMPARE(stored.counterSep, QStringLiteral("_"));
        // The list names labels in which the ampersand would be taken as a shortcut mark; it has
        // to be empty for the name to show in full.
        QCOMPARE(WidgetLabels::mnemonicLabels(view, QStringLiteral("Tidy & number")), QStringList());

        // Picking the preset brings back its settings and its mode.
        click(view, "resetButton");
        click(view, "simpleMode");
        // With a single stored preset, the first button of this name is the right one. The window
        // was reset and set to Simple mode just before, so what is checked next can come only from
        // the preset.
        QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("presetName")), Qt::LeftButton);
        QVERIFY(view->isAdvanced());
        QVERIFY(find<QRadioButton>(view, "case_title")->isChecked());
        QVERIFY(find<QPushButton>(view, "position_prefix")->isChecked());
        QCOMPARE(find<QLineEdit>(view, "findField")->text(), QStringLiteral("a"));

        // Unknown raw values fall back.
        RenamePreset odd = stored;
        odd.caseMode = QStringLiteral("shouting");
        odd.counterPosition = QStringLiteral("middle");
        view->applyPreset(odd);
        QVERIFY(find<QRadioButton>(view, "case_unchanged")->isChecked());
        // The settings hold the value that was fallen back to, so the unknown text is not carried
        // on into the next saved preset.
        QCOMPARE(view->settings().counterPosition, QStringLiteral("suffix"));

        QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("presetRemove")), Qt::LeftButton);
        QVERIFY(m_presets->get().renamePresets().isEmpty());
    }

    // A preset handed to show() is applied once, when the window first appears.
    void initialPreset() {
        // The fields are set by hand and not taken from a view. keepExt matters for the result:
        // upper case turns "a.txt" into "A.txt" and leaves the extension alone.
        RenamePreset preset;
        preset.isAdvanced = true;
        preset.caseMode = QStringLiteral("upper");
        preset.counterPosition = QStringLiteral("suffix");
        preset.keepExt = true;
        preset.counterStart = 1;
        preset.counterStep = 1;
        preset.counterPad = 1;
        BatchRenameView* view = open(files({"a.txt"}), {}, preset);
        QVERIFY(view->isAdvanced());
        QTRY_COMPARE(shownNewNames(view->previewModel()), QStringList{"A.txt"});
    }

    void cancelAndReplace() {
        // Both windows count into this one variable, so 0 at the end means that neither replacing
        // the first nor cancelling the second applied anything.
        int applied = 0;
        BatchRenameView* first = open(files({"a.txt"}), [&](const RenameMap&) { ++applied; });
        type(first, "prefixField", QStringLiteral("x"));
        // Becomes null when the panel is destroyed, which tells a window that is really gone from
        // one that is only hidden.
        QPointer<QWidget> firstPanel = first->window();
        BatchRenameView* second = open(files({"a.txt"}), [&](const RenameMap&) { ++applied; });
        QTRY_VERIFY(!firstPanel);
        // The replacement starts from fresh settings; the prefix typed into the first window does
        // not carry over.
        QCOMPARE(second->settings().prefix, QString());
        QTest::keyClick(second, Qt::Key_Escape);
        QTRY_VERIFY(!BatchRenameWindowController::shared().panel());
        QCOMPARE(applied, 0);
        QCOMPARE(listing(m_folder), QStringList{"a.txt"});
    }

    // Apply hands over a name for every file and closes; the shelf's callback renames for real, the
    // records and bookmarks follow, and what fails is said in one alert.
    void applyRenamesOnDisk_data() {
        // The records column is in shelf order and the folder column in name order, as listing()
        // sorts it.
        QTest::addColumn<QStringList>("shelf");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("swap"); // renumber "2.txt", "1.txt" as "1.txt", "2.txt"
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QStringList>("failures");
        // Takes the wording for "file exists" from the same function the program uses, so the
        // expected text holds on any platform.
        const QString exists = FileOps::describe(EEXIST);
        QTest::newRow("all renamed") << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList() << "new-"
                                     << false << QStringList{"new-a.txt", "new-b.txt", "new-c.txt"}
                                     << QStringList{"new-a.txt", "new-b.txt", "new-c.txt"} << QStringList();
        // "new-b.txt" is already there, so "b.txt" keeps its name while the files before and after
        // it are renamed. The folder ends up with four files.
        QTest::newRow("clash fails that file only")
            << QStringList{"a.txt", "b.txt", "c.txt"} << QStringList{"new-b.txt"} << "new-" << false
            << QStringList{"new-a.txt", "b.txt", "new-c.txt"}
            << QStringList{"b.txt", "new-a.txt", "new-b.txt", "new-c.txt"} << QStringList{"b.txt: " + exists};
        // "2.txt" wants "1.txt" and "1.txt" wants "2.txt". Each target is still taken when its
        // turn comes, so both are refused; there is no detour through a temporary name.
        QTest::newRow("swap fails both")
            << QStringList{"2.txt", "1.txt"} << QStringList() << "" << true << QStringList{"2.txt", "1.txt"}
            << QStringList{"1.txt", "2.txt"} << QStringList{"2.txt: " + exists, "1.txt: " + exists};
    }
    void applyRenamesOnDisk() {
        QFETCH(QStringList, shelf);
        QFETCH(QStringList, others);
        QFETCH(QString, prefix);
        QFETCH(bool, swap);
        QFETCH(QStringList, records);
        QFETCH(QStringList, folder);
        QFETCH(QStringList, failures);
        // Stands in for the real alerts and has to exist before Apply, so that the warning ends up
        // in its list and no dialog opens.
        FakeUserPrompts prompts;
        for (const QString& name : others)
            QVERIFY(touch(m_folder + QLatin1Char('/') + name));
        // Every file gets its old name as its contents. After the renaming that shows which file a
        // record really points to, even where names were exchanged.
        QList<QByteArray> contents;
        ShelfManager manager;
        Shelf record = Shelf::create(QStringLiteral("Work"), ShelfColorData::fromColor(QColor()),
                                     QStringLiteral("tray"));
        record.files = files(shelf);
        for (int i = 0; i < record.files.size(); ++i) {
            QFile file(record.files[i].url.toLocalFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            contents << shelf[i].toUtf8();
            file.write(contents.last());
        }
        // The manager is given a copy. The local record keeps the old names, which is why the
        // result is read back from the manager at the end.
        manager.setShelves({record});

        int calls = 0;
        // Counts the callback at the end of the renaming. It runs once even when every file was
        // refused, as in the swap row.
        int renamed = 0;
        BatchRenameView* view = open(record.files, [&](const RenameMap& map) {
            ++calls;
            // The map has an entry for every file of the shelf. A failure here leaves only the
            // handler, so the renaming is skipped and the waits further down fail too.
            QCOMPARE(map.size(), record.files.size());
            // The shelf's own callback: rename, alert on failure.
            RenameOnDisk::applyRenames(map, manager, record.id, true, [&](const QStringList&) { ++renamed; });
        });
        // Trimming one character takes the digit off "2" and "1" and leaves empty stems. The
        // counter without a separator then gives "1" to the first file and "2" to the second, so
        // the two names are exchanged.
        if (swap) {
            click(view, "advancedMode");
            find<QSpinBox>(view, "trimHead")->setValue(1);
            click(view, "counterToggle");
            click(view, "position_prefix");
            type(view, "separatorField", QString());
        } else {
            type(view, "prefixField", prefix);
        }
        QTRY_VERIFY(applyButton(view)->isEnabled());
        // Return in a text field does the same as pressing Apply.
        QTest::keyClick(find<QLineEdit>(view, "prefixField"), Qt::Key_Return);
        // The names are made off the main thread; Apply takes effect once they are known.
        QTRY_COMPARE(calls, 1);
        QTRY_VERIFY(!BatchRenameWindowController::shared().panel());
        // The files are renamed on a worker.
        QTRY_COMPARE(renamed, 1);

        QCOMPARE(listing(m_folder), folder);
        const Shelf after = *manager.shelf(record.id);
        QStringList names;
        for (int i = 0; i < after.files.size(); ++i) {
            const ShelfFile& file = after.files[i];
            names << file.url.fileName();
            // The bookmark has to resolve to the new path, so it was brought up to date along with
            // the URL.
            QCOMPARE(file.resolvedURL(), file.url);
            QFile moved(file.url.toLocalFile());
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.readAll(), contents[i]); // each record still names its own file
        }
        QCOMPARE(names, records);
        // However many files failed, there is one warning; with no failure there is none. Its text
        // has one line per file, in shelf order.
        QTRY_COMPARE(prompts.warnings.size(), failures.isEmpty() ? 0 : 1);
        if (!failures.isEmpty()) {
            QCOMPARE(prompts.warnings[0].first, QStringLiteral("Some files could not be renamed"));
            QCOMPARE(prompts.warnings[0].second, failures.join(QLatin1Char('\n')));
        }
    }

    // However long the Advanced form grows, the preview stays within the window and unclipped, and the
    // counter's controls line up on one left edge, each on its label's baseline, in every theme's face.
    // Simple mode shows every option and the preview's heading whole, the table starting below them; no
    // text is cut anywhere in the window.
    void simpleFormShowsWhole_data() { looksInEachTheme_data(); }
    void simpleFormShowsWhole() {
        QFETCH(AppTheme, theme);
        // Set before the window opens, so the form is built and measured in this theme from the
        // start.
        m_settings->get().setTheme(theme);
        BatchRenameView* view = open(3);
        QCoreApplication::processEvents();
        auto* scroll = find<QScrollArea>(view, "formScroll");
        const QRect viewport = scroll->viewport()->rect();
        for (const char* name : {"findField", "replaceField", "prefixField", "suffixField", "counterToggle",
                                 "keepExtToggle", "previewSection"}) {
            QWidget* widget = find<QWidget>(view, QLatin1String(name));
            // The widget's rectangle in viewport coordinates. The whole of it has to fit, so a
            // control cut off at the bottom edge fails.
            const QRect area(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            QVERIFY2(viewport.contains(area), name);
        }
        const QWidget* table = view->previewTable();
        // A point 30 pixels below the table's top has to lie above the viewport's bottom edge, so
        // the start of the table is in view without scrolling.
        QVERIFY(table->mapTo(scroll->viewport(), QPoint(0, 30)).y() < viewport.bottom());
        QCOMPARE(PictureChecks::cutTexts(view->window()), QStringList());
        // The first row's name keeps clear of the cell's left edge.
        QTRY_VERIFY(view->previewModel()->isComplete());
        const QImage rows = view->previewTable()->viewport()->grab().toImage();
        const QColor ground = PictureChecks::groundOf(rows, rows.rect());
        // Looks for the leftmost column with ink in the top 20 pixel rows. The width of the
        // picture stands for none found yet and also keeps the outer loop going; a contrast above
        // 2 against the ground counts as ink.
        int firstInk = rows.width();
        for (int x = 0; x < rows.width() && firstInk == rows.width(); ++x) {
            for (int y = 0; y < 20; ++y) {
                if (PictureChecks::contrast(QColor(rows.pixel(x, y)), ground) > 2) {
                    firstInk = x;
                    break;
                }
            }
        }
        QVERIFY2(firstInk >= RenamePreviewTable::nameInset, qPrintable(QString::number(firstInk)));
    }

    // In Advanced mode the counter's labels and controls line up in one column and on one baseline.
    void counterRowsInLine_data() { looksInEachTheme_data(); }
    void counterRowsInLine() {
        QFETCH(AppTheme, theme);
        m_settings->get().setTheme(theme);
        BatchRenameView* view = open(3);
        click(view, "advancedMode");
        // The regular-expression controls make the form longer, which puts the layout under more
        // pressure than the counter alone.
        click(view, "regexToggle");
        click(view, "counterToggle");
        QCoreApplication::processEvents();
        auto* block = find<QWidget>(view, "counterBlock");
        // The captions have no object names, so they are found by their text. A changed caption
        // gives null, which is reported by name below.
        const auto label = [block](const QString& text) {
            for (QLabel* l : block->findChildren<QLabel*>())
                if (l->text() == text)
                    return l;
            return static_cast<QLabel*>(nullptr);
        };
        // Where the first line of text drawn vertically centred in `widget`'s `area` sits.
        const auto baseline = [block](const QWidget* widget, const QFont& font, QRect area) {
            // Computes where centred text sits. With an area 24 high, a font height of 15 and an
            // ascent of 12, the text starts (24 - 15 + 1) / 2 = 5 below the top and its baseline
            // is at 17. Comparing baselines and not tops lets label and control differ in height.
            const QFontMetrics metrics(font);
            return widget->mapTo(block, area.topLeft()).y() + (area.height() - metrics.height() + 1) / 2 +
                   metrics.ascent();
        };
        const struct {
            const char* label;
            const char* control;
        } rows[] = {{"Position:", "position_prefix"},
                    {"Separator:", "separatorField"},
                    {"Start at:", "counterStart"},
                    {"Step:", "counterStep"}};
        // The first control sets the column, and the others are measured against it, so no pixel
        // position is written down here.
        std::optional<int> left;
        for (const auto& row : rows) {
            QLabel* caption = label(QLatin1String(row.label));
            auto* control = find<QWidget>(block, QLatin1String(row.control));
            QVERIFY2(caption && control, row.label);
            const int x = control->mapTo(block, QPoint(0, 0)).x();
            if (!left)
                left = x;
            QVERIFY2(x == *left, qPrintable(QStringLiteral("%1 starts at %2, the first control at %3")
                                                .arg(QLatin1String(row.control))
                                                .arg(x)
                                                .arg(*left)));
            // A spin box draws its value in its line edit.
            const QWidget* text =
                control->findChild<QLineEdit*>() ? control->findChild<QLineEdit*>() : control;
            const int labelLine = baseline(caption, caption->font(), caption->contentsRect());
            const int controlLine = baseline(text, text->font(), text->contentsRect());
            // One pixel of difference is allowed, since halving an odd height rounds.
            QVERIFY2(qAbs(labelLine - controlLine) <= 1, qPrintable(QStringLiteral("%1: label %2, control %3")
                                                                        .arg(QLatin1String(row.label))
                                                                        .arg(labelLine)
                                                                        .arg(controlLine)));
        }
    }

    // Every theme draws the full form; BRIMVALE_SCREENSHOTS names a folder to keep the pictures in.
    void looksInEachTheme_data() {
        // Also supplies the rows for the two layout tests above. A new theme joins all three
        // through allCases().
        QTest::addColumn<AppTheme>("theme");
        for (const AppTheme theme : allCases<AppTheme>())
            QTest::newRow(qPrintable(rawValue(theme))) << theme;
    }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        m_settings->get().setTheme(theme);
        // Stored before the window opens, so the preset bar has a name to draw, with an ampersand
        // in it.
        RenamePreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Photos & scans");
        m_presets->get().upsertRenamePreset(preset);
        BatchRenameView* view = open(files(
            {"IMG_0001 holiday at the seaside with the whole family.JPG", "IMG_0002.JPG", "notes.txt"}));
        click(view, "advancedMode");
        click(view, "regexToggle");
        // In the field this reads IMG_(\d+). The first file becomes "Photo 0001 holiday...",
        // before the counter is added, and "notes.txt" has no match, so the picture shows both
        // kinds of row.
        type(view, "findField", QStringLiteral("IMG_(\\d+)"));
        type(view, "replaceField", QStringLiteral("Photo $1"));
        click(view, "counterToggle");
        QTRY_VERIFY(view->previewModel()->isComplete());
        // Empty when the variable is not set. The pictures are then still drawn and checked, just
        // not written.
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        const auto save = [&folder, theme](QWidget* widget, const QString& name) {
            QCoreApplication::processEvents(); // the layout, as before any paint
            const QImage image = widget->grab().toImage();
            QVERIFY(!image.isNull());
            // The ground of the picture has to be dark or light as the theme says; on a failure
            // the measured lightness is printed.
            QVERIFY2(PictureGround::is(image, ToolWindowStyle::isDark(theme)),
                     qPrintable(name + u' ' + QString::number(PictureGround::lightness(image))));
            if (!folder.isEmpty())
                QVERIFY(image.save(folder + QLatin1Char('/') + name + QLatin1Char('-') + rawValue(theme) +
                                   QStringLiteral(".png")));
        };
        save(view->window(), QStringLiteral("batchrename"));
        // The lower half: counter, extension and the preview with a hovered name.
        auto* scroll = find<QScrollArea>(view, "formScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        hover(view->previewTable(), 0, RenamePreviewModel::renamedColumn);
        QVERIFY(view->previewHoverText());
        // Waits for the cross-fade to end, so the picture shows the hovered name alone and not the
        // hint behind it.
        QTRY_VERIFY(!shown(view, "hoverHint"));
        save(view->window(), QStringLiteral("batchrename-preview"));
        view->setShowRegexCheatsheet(true);
        QVERIFY(QTest::qWaitForWindowExposed(view->regexCheatsheet()));
        save(view->regexCheatsheet(), QStringLiteral("regexreference"));
        QCOMPARE(WidgetLabels::unnamedControls(view->regexCheatsheet()), QStringList());
    }
};

// Supplies main() with an application object. The class with Q_OBJECT lives in this source file,
// so its generated moc code has to be included below.
QTEST_MAIN(TestBatchRenameWindow)
#include "tst_batchrenamewindow.moc"
