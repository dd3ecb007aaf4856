// The Shortcuts pane on its own, shown for real (offscreen): its recorders write the settings, which
// register the hot keys again; the per-shelf rows follow the shelf list; the defaults come back.
#include "DesktopPalette.h"
#include "PictureChecks.h"
#include "ScopedTestSettings.h"
#include "ThemeScreenshots.h"
#include "hotkeys/HotkeyManager.h"
#include "hotkeys_ui/HotkeyRecorderField.h"
#include "hotkeys_ui/HotkeyRecorderView.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Scheduler.h"
#include "settings/AppTheme.h"
#include "settings/RawEnum.h"
#include "settings_ui/ShortcutsPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
// The combo the recorder stores for the K key with Control held; the rows display it as "Ctrl+K".
const KeyCombo kControlK{40, KeyCombo::controlFlag};
// What a recorder displays while it holds no combo, so comparing with it is how the tests check
// that a row is unset.
const QString kEmpty = QStringLiteral("Double-click to record…");
} // namespace

// Every test starts on new settings, a new shelf manager and a manual clock, all made in init().
// The pane is not made there: each test first arranges settings and shelves, then calls
// makePane(), so it decides what the pane finds at construction and what reaches it later as a
// live change.
class TestShortcutsPane final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ScopedTestSettings> m_settings;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<ShortcutsPane> m_pane;
    // Numbers the settings files. m_dir lasts for the whole run, so the count is what keeps one
    // test from opening the file of another.
    int m_files = 0;

    // Valid only between init() and cleanup(), since it goes through m_settings.
    AppSettings& settings() { return m_settings->get(); }
    void makePane() {
        m_pane = std::make_unique<ShortcutsPane>(settings());
        m_pane->resize(580, 440);
        m_pane->show();
        // The tests that follow send mouse events, ask for isVisible() and grab pictures, all of
        // which need the window to be really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    }
    // Looks a recorder up by object name. The callers use the result without a null check, so the
    // names they pass must match those set in the pane.
    HotkeyRecorderView* recorder(const QString& name) { return m_pane->findChild<HotkeyRecorderView*>(name); }
    // Records a combo the way a user does: a double-click starts the recording and the next key
    // press ends it. The check in between makes sure the key goes to a recording field and not to
    // an idle one.
    static void record(HotkeyRecorderView* view, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::mouseDClick(view->field(), Qt::LeftButton);
        QVERIFY(view->field()->isRecording());
        QTest::keyPress(view->field(), key, modifiers);
    }
    // Lists the displayed texts in a fixed order: the four application-wide rows at 0 to 3, then
    // the shelf rows from 4 on. The index column of globalRows and the mid(4) in shelfRows both
    // count on this order.
    QStringList shown() {
        QStringList texts;
        for (const char* name :
             {"showAllRecorder", "newShelfRecorder", "tuckLeftRecorder", "tuckRightRecorder"})
            texts << recorder(QLatin1String(name))->field()->displayedText();
        for (HotkeyRecorderView* view : m_pane->shelfRecorders())
            texts << view->field()->displayedText();
        return texts;
    }
    // Appends at the end, so shelves stand in the list in the order they were added. The returned
    // id is what the settings need to address the shelf's entry.
    QUuid add(const QString& name) {
        const Shelf shelf =
            Shelf::create(name, ShelfColorData::fromColor(Qt::darkCyan), QStringLiteral("tray"));
        m_manager->appendShelf(shelf);
        return shelf.id;
    }
    // Asks the process-wide manager what is registered at this moment, so it checks the effect of
    // a setting and not just its stored value.
    bool registered(const KeyCombo& combo) {
        for (const auto& r : HotkeyManager::shared().registrations()) {
            if (r.combo == combo)
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void init() {
        QApplication::setPalette(DesktopPalette::light());
        // Emptied before the manager is made, so that ShelfManager cannot start from anything an
        // earlier test left in this folder.
        QDir(AppPaths::applicationSupport()).removeRecursively();
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_settings =
            std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_files)));
        m_manager = std::make_unique<ShelfManager>();
    }

    // Takes things down in the reverse order of their making: the pane works on the settings, and
    // the manager was made while the manual scheduler was in place, so each goes before what it
    // was built on.
    void cleanup() {
        m_pane.reset();
        m_manager.reset();
        m_settings.reset();
        m_scheduler.reset();
    }

    void withoutShelves() {
        makePane();
        QVERIFY(m_pane->shelfRecorders().isEmpty());
        auto* none = m_pane->findChild<QLabel*>(QStringLiteral("noShelvesText"));
        QVERIFY(none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("No shelves yet — create a shelf first."));
        QVERIFY(m_pane->findChild<QCheckBox*>(QStringLiteral("holdShelfAtCursor"))->isVisible());
        // Exactly four texts: without shelves no row follows the application-wide ones.
        QCOMPARE(shown(), (QStringList{kEmpty, kEmpty, kEmpty, kEmpty}));
    }

    // Each application-wide row writes its own setting; the hot keys are registered again at once.
    void globalRows_data() {
        QTest::addColumn<QString>("row");
        // The row's position, both in shown() and in the array of stored combos below.
        QTest::addColumn<int>("index");
        QTest::newRow("show / hide") << QStringLiteral("showAllRecorder") << 0;
        QTest::newRow("new shelf") << QStringLiteral("newShelfRecorder") << 1;
        QTest::newRow("tuck left") << QStringLiteral("tuckLeftRecorder") << 2;
        QTest::newRow("tuck right") << QStringLiteral("tuckRightRecorder") << 3;
    }
    void globalRows() {
        QFETCH(QString, row);
        QFETCH(int, index);
        // Both are cleared first so that a combo found later can only come from the recording.
        settings().setCustomShowAllCombo(std::nullopt);
        settings().setCustomNewShelfCombo(std::nullopt);
        // An older preset shortcut is replaced for good by a recorded one.
        settings().setGlobalShortcut(GlobalShortcut::optionSpace);
        settings().setNewShelfShortcut(GlobalShortcut::optionD);
        makePane();
        HotkeyRecorderView* view = recorder(row);
        record(view, Qt::Key_K, Qt::ControlModifier);
        // Read in the order of the index column. For "tuck left", index 2, only stored[2] may hold
        // Ctrl+K and the other three must be empty, which shows that a row does not write its
        // neighbour's setting.
        const std::optional<KeyCombo> stored[] = {
            settings().customShowAllCombo(), settings().customNewShelfCombo(),
            settings().customTuckLeftCombo(), settings().customTuckRightCombo()};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(stored[i], i == index ? std::optional<KeyCombo>(kControlK) : std::nullopt);
        // The manual clock has not been advanced since the key press, so the registration cannot
        // have waited for a scheduled task.
        QVERIFY(registered(kControlK));
        // Only the row that owns a preset switches it off: row 0 the show / hide preset, row 1 the
        // new shelf preset. The two tuck rows leave both presets as they were.
        QCOMPARE(settings().globalShortcut(),
                 index == 0 ? GlobalShortcut::none : GlobalShortcut::optionSpace);
        QCOMPARE(settings().newShelfShortcut(), index == 1 ? GlobalShortcut::none : GlobalShortcut::optionD);

        // The clear button reaches its full width of 18 some time after a combo appears, so the
        // test waits for that before clicking it.
        QTRY_COMPARE(view->clearButton()->width(), 18);
        QTest::mouseClick(view->clearButton(), Qt::LeftButton);
        // The row falls back to the empty text and not to the older preset, because recording has
        // already set that preset to none.
        QCOMPARE(shown().at(index), kEmpty);
        QVERIFY(!registered(kControlK));
    }

    // One row per shelf, in list order and following it live; writes go to that shelf's entry.
    void shelfRows() {
        // Alpha exists before the pane and Beta comes after it, so one row is built with the pane
        // and the other is added while it is shown.
        const QUuid a = add(QStringLiteral("Alpha"));
        makePane();
        const QUuid b = add(QStringLiteral("Beta"));
        QCOMPARE(m_pane->shelfRecorders().size(), 2);
        QVERIFY(!m_pane->findChild<QLabel*>(QStringLiteral("noShelvesText"))->isVisible());
        record(m_pane->shelfRecorders().at(1), Qt::Key_F5, Qt::NoModifier);
        // The whole map is compared, so this also proves that Alpha got no entry. KeyCombo{96, 0}
        // is F5 without modifiers.
        QCOMPARE(settings().customShelfCombos(),
                 (QMap<QString, KeyCombo>{{AppSettings::shelfKey(b), KeyCombo{96, 0}}}));
        QVERIFY(registered(KeyCombo{96, 0}));
        // A change from elsewhere shows in the row.
        settings().setShelfCombo(kControlK, a);
        QCOMPARE(shown().mid(4), (QStringList{QStringLiteral("Ctrl+K"), QStringLiteral("F5")}));
        m_manager->deleteShelf(m_manager->shelves().first());
        // Time stands still unless advanced, so this lets work scheduled by the deletion run
        // before the rows are counted.
        m_scheduler->get().advance(1000);
        QCOMPARE(m_pane->shelfRecorders().size(), 1);
        // Fetched again because the list has changed: Beta was at position 1 and is now the first
        // and only row, still with its own combo.
        HotkeyRecorderView* beta = m_pane->shelfRecorders().first();
        QCOMPARE(beta->field()->displayedText(), QStringLiteral("F5"));
        QTRY_COMPARE(beta->clearButton()->width(), 18);
        QTest::mouseClick(beta->clearButton(), Qt::LeftButton);
        // Clearing removes the shelf's entry altogether; it does not leave an empty combo behind.
        QVERIFY(!settings().customShelfCombos().contains(AppSettings::shelfKey(b)));
    }

    // Sets up each kind of shortcut that a reset has to deal with: a recorded application-wide
    // combo, a recorded shelf combo, a preset and the preset hot keys of shelves. One click must
    // then undo them all, in the rows, in the settings and in the registrations.
    void restoreDefaults() {
        const QUuid a = add(QStringLiteral("Alpha"));
        settings().setCustomTuckLeftCombo(kControlK);
        settings().setShelfCombo(KeyCombo{96, 0}, a);
        settings().setGlobalShortcut(GlobalShortcut::optionSpace);
        settings().setShelfHotkeysEnabled(true);
        settings().setShelfHotkeys({{AppSettings::shelfKey(a), QStringLiteral("ctrl1")}});
        makePane();
        auto* restore = m_pane->findChild<QPushButton*>(QStringLiteral("restoreDefaultShortcuts"));
        QCOMPARE(restore->text(), QStringLiteral("Restore Default Shortcuts"));
        restore->click();
        // Five texts, as Alpha adds a row. Only show / hide and new shelf have a default combo;
        // the tuck rows and the shelf row end up empty.
        QCOMPARE(shown(), (QStringList{QStringLiteral("Ctrl+Alt+D"), QStringLiteral("Alt+D"), kEmpty, kEmpty,
                                       kEmpty}));
        QCOMPARE(settings().globalShortcut(), GlobalShortcut::none);
        QVERIFY(!settings().shelfHotkeysEnabled());
        QVERIFY(settings().shelfHotkeys().isEmpty());
        QVERIFY(settings().customShelfCombos().isEmpty());
        // The two defaults and nothing else: a leftover Ctrl+K, F5 or preset would raise the
        // count.
        QCOMPARE(HotkeyManager::shared().registrations().size(), 2);
    }

    // Checks both directions: a click writes the setting, and a setting changed elsewhere moves
    // the box.
    void holdToggleFollowsTheSetting() {
        makePane();
        auto* hold = m_pane->findChild<QCheckBox*>(QStringLiteral("holdShelfAtCursor"));
        QCOMPARE(hold->isChecked(), settings().hotkeyHoldUntilHotkey());
        hold->click();
        QCOMPARE(settings().hotkeyHoldUntilHotkey(), hold->isChecked());
        // The opposite of what the box shows, so the next check passes only if the box really
        // changes.
        settings().setHotkeyHoldUntilHotkey(!hold->isChecked());
        QCOMPARE(hold->isChecked(), settings().hotkeyHoldUntilHotkey());
    }

    // The pane in every theme on a light and a dark desktop; BRIMVALE_SCREENSHOTS names a folder to keep
    // the pictures in.
    void looksInEachTheme_data() { ThemeScreenshots::addRows(); }
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        settings().setTheme(theme);
        // Gives the first two rows a combo and leaves the tuck rows empty, so the picture holds
        // both kinds of field.
        settings().resetShortcutsToDefaults();
        const QUuid inbox = add(QStringLiteral("Inbox"));
        // Too long for its row on purpose; the cutTexts check below then tells whether a text is
        // cut off.
        add(QStringLiteral("A shelf with a rather long name that will not fit"));
        settings().setShelfCombo(KeyCombo{18, KeyCombo::controlFlag | KeyCombo::shiftFlag}, inbox);
        makePane();
        // Tuck left records while tuck right stays idle. Neither holds a combo, so recording is
        // the difference between them.
        HotkeyRecorderField* recording = recorder(QStringLiteral("tuckLeftRecorder"))->field();
        QTest::mouseDClick(recording, Qt::LeftButton);
        const QImage image = m_pane->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(ThemeScreenshots::keep(image, QStringLiteral("shortcuts"), theme, darkDesktop));

        // Every title and shelf name reads against the box it stands in; the help lines, in the secondary
        // colour, less strongly.
        const qreal scale = image.devicePixelRatio();
        int read = 0;
        for (QLabel* label : m_pane->findChildren<QLabel*>()) {
            // Only the part that is not clipped or hidden can be measured. A hidden label, such as
            // the "no shelves" text here, gives an empty rectangle and is skipped.
            const QRect seen = label->visibleRegion().boundingRect();
            if (label->text().isEmpty() || seen.isEmpty())
                continue;
            // A label without this property gives false and so falls under the stricter limit.
            const bool help = label->property("help").toBool();
            const QRect area = PictureChecks::areaIn(m_pane.get(), label, scale);
            const double ratio = PictureChecks::inkContrast(
                image, QRect(area.topLeft() + seen.topLeft() * scale, seen.size() * scale));
            // A measured ratio of 3.6 passes for a help line but fails for a title or a shelf
            // name.
            QVERIFY2(ratio >= (help ? 3.0 : 4.5), qPrintable(label->text() + u' ' + QString::number(ratio)));
            ++read;
        }
        // Without a minimum count, the loop could skip every label and the test would still pass.
        QVERIFY(read >= 8); // the headers, the titles, the help lines and a shelf's name
        QCOMPARE(PictureChecks::cutTexts(m_pane.get()), QStringList());
        // The field being recorded stands out: its outline is not the idle fields' outline.
        const auto outline = [&](QWidget* field) {
            // Samples the left edge at half height, where the outline runs straight and clear of
            // the corners.
            const QRect area = PictureChecks::areaIn(m_pane.get(), field, scale);
            return image.pixelColor(area.left(), area.center().y());
        };
        const QColor idle = outline(recorder(QStringLiteral("tuckRightRecorder"))->field());
        // One idle field is empty and the other holds a combo; their outlines must match, so that
        // only recording changes the outline.
        QCOMPARE(outline(recorder(QStringLiteral("newShelfRecorder"))->field()), idle);
        QVERIFY2(PictureChecks::contrast(outline(recording), idle) > 1.2,
                 qPrintable(outline(recording).name() + u' ' + idle.name()));
    }
};

QTEST_MAIN(TestShortcutsPane)
#include "tst_shortcutspane.moc"
