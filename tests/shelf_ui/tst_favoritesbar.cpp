/*
 * Tests the row of favourite buttons above a shelf's files: which favourites get a button, how
 * runs show on it, and whether it stays readable in each theme. A test builds a BarFixture, pins
 * favourites on its shelf and looks at the buttons the bar made of them; the colour and shake
 * formulas are tested without one. Taps and direct calls lead to the same runner, whose tool
 * starter only records the run. The first run therefore keeps going and later ones queue up behind
 * it until a test finishes it, and the outcome is read from the badges, spinners, colours and
 * shakes.
 */
#include "DesktopPalette.h"
#include "FavoriteTestShelf.h"
#include "PictureChecks.h"
#include "TextContrast.h"
#include "ThemeScreenshots.h"
#include "WidgetLabels.h"

#include "favorites/FavoriteRunner.h"
#include "platform/SystemColors.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/FavoriteButton.h"
#include "shelf_ui/FavoriteShakeEffect.h"
#include "shelf_ui/FavoritesBar.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfWindowTheme.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <memory>

// Data columns hold their values in a QVariant, so the enums used as columns are declared as
// metatypes.
Q_DECLARE_METATYPE(ShelfFavoriteButtonDisplayMode)
Q_DECLARE_METATYPE(FavoriteRunFeedback)

namespace {
// Scales the alpha the colour already has instead of replacing it: at 0.2 an opaque colour gets
// alpha 0.2, and one at alpha 0.5 gets 0.1.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
} // namespace

// A shelf of real files with its window's selection and runner, whose tool only records the runs it is
// given, and the bar over them.
class BarFixture final {
public:
    // Puts files and presets in place and replaces the tool starter before the bar is made, so the
    // first tap already goes to the recorder. Nothing is pinned yet; with a fileCount of 0 the
    // shelf stays empty.
    explicit BarFixture(int fileCount = 3)
        : runner(shelf.manager, shelf.id, selection, progress) {
        for (int i = 0; i < fileCount; ++i)
            files.append(shelf.addFile(QStringLiteral("f%1.txt").arg(i)));
        ArchivePreset archive;
        archive.id = QUuid::createUuid();
        RenamePreset rename;
        rename.id = QUuid::createUuid();
        shelf.presets.get().setArchivePresets({archive});
        shelf.presets.get().setRenamePresets({rename});
        archiveID = archive.id;
        renameID = rename.id;
        // Holds this, so the fixture has to stay where it was built. The run is noted and not
        // ended, which keeps it running until finishFavoriteRun().
        runner.setToolStarter([this](FavoriteRunner&, const QueuedFavoriteRun& run) { started.append(run); });
        bar = std::make_unique<FavoritesBar>(shelf.id, runner, selection);
        bar->resize(360, 40);
    }

    // Makes a favourite of the fixture's own preset, so it can run; it is on the shelf only once
    // passed to pin().
    ShelfFavoriteAction rename(const QString& name) const {
        ShelfFavoriteAction f = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::rename, renameID,
                                                            ShelfFavoriteDestinationMode::none);
        f.presetName = name;
        return f;
    }
    // In savedFolder mode a favourite needs a destination to get a button; runnableButtons() takes
    // it away again to show that.
    ShelfFavoriteAction zipToFolder() {
        ShelfFavoriteAction f = FavoriteTestShelf::favorite(ShelfFavoriteToolKind::archive, archiveID,
                                                            ShelfFavoriteDestinationMode::savedFolder);
        f.destination = ShelfFavoriteDestination{shelf.folder(QStringLiteral("out")), std::nullopt};
        return f;
    }
    // Replaces the whole list, so pin({}) unpins everything, and a call without a mode goes back
    // to icon and name. It edits a copy of the shelf and hands it to updateShelf(); the bar has
    // its new buttons when that returns, and tests read them straight away.
    void pin(const QList<ShelfFavoriteAction>& favorites,
             ShelfFavoriteButtonDisplayMode mode = ShelfFavoriteButtonDisplayMode::iconAndName) {
        Shelf s = *shelf.manager.shelf(shelf.id);
        s.favorites = favorites;
        s.favoriteButtonDisplayMode = mode;
        shelf.manager.updateShelf(s);
    }
    // Null for an index without a button, since value() gives a default then.
    FavoriteButton* button(int i) const { return bar->buttons().value(i); }
    // Aims at the capsule, which need not fill the button's whole widget.
    void click(int i) const {
        FavoriteButton* b = button(i);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->capsuleRect().center());
    }
    // One entry for each button, in the bar's order; empty where a button has no badge.
    QStringList badges() const {
        QStringList out;
        for (FavoriteButton* b : bar->buttons())
            out << b->badgeText();
        return out;
    }
    QToolButton* star() const { return bar->findChild<QToolButton*>(QStringLiteral("favoritesStarButton")); }
    QToolButton* selectAll() const {
        return bar->findChild<QToolButton*>(QStringLiteral("favoritesSelectAllButton"));
    }
    QScrollArea* strip() const { return bar->findChild<QScrollArea*>(QStringLiteral("favoritesStrip")); }
    QWidget* spacer() const { return bar->findChild<QWidget*>(QStringLiteral("favoritesSpacer")); }

    // The order of these members matters. The runner is constructed from the shelf, the selection
    // and the progress, and the bar from the runner, so each stands after what it uses.
    // Destruction goes the other way and takes the bar first.
    FavoriteTestShelf shelf;
    ShelfSelection selection;
    ShelfProgressState progress;
    FavoriteRunner runner;
    QList<ShelfFile> files;
    QUuid archiveID, renameID;
    // Only runs that have begun; those still waiting are not in it.
    QList<QueuedFavoriteRun> started;
    std::unique_ptr<FavoritesBar> bar;
};

// Each test makes its own fixture, so runs and pins do not carry over from one to the next. The
// application's palette does, so a test that changes it sets it back.
class TestFavoritesBar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // waitingOutranksFeedback() compares with the light variant of orange, so the tests start from
    // a light desktop.
    void initTestCase() { QApplication::setPalette(DesktopPalette::light()); }

    // Which favourites get a button, and what stands beside them.
    void runnableButtons_data() {
        QTest::addColumn<QString>("kind");
        // The outlined star is for a shelf with no favourites at all. Pinned ones that cannot run
        // still fill it, which is why a filled star can stand beside 0 buttons.
        QTest::addColumn<QString>("star");
        QTest::addColumn<int>("buttons");
        QTest::newRow("no favourites") << "none"
                                       << "star" << 0;
        QTest::newRow("preset gone") << "missing preset"
                                     << "star.fill" << 0;
        QTest::newRow("saved folder without destination") << "no folder"
                                                          << "star.fill" << 0;
        QTest::newRow("tool switched off") << "switched off"
                                           << "star.fill" << 0;
        QTest::newRow("runnable beside unrunnable") << "mixed"
                                                    << "star.fill" << 2;
    }
    void runnableButtons() {
        QFETCH(QString, kind);
        QFETCH(QString, star);
        QFETCH(int, buttons);
        BarFixture f;
        ShelfFavoriteAction gone = f.rename(QStringLiteral("Gone"));
        // A fresh id that no preset in the store has.
        gone.presetID = QUuid::createUuid();
        ShelfFavoriteAction noFolder = f.zipToFolder();
        noFolder.destination.reset();
        if (kind == u"missing preset")
            f.pin({gone});
        else if (kind == u"no folder")
            f.pin({noFolder});
        else if (kind == u"switched off") {
            // Switched off before pinning, so the bar has to look at the setting while it makes
            // its buttons; toolSwitch() covers a change made afterwards.
            f.shelf.env.settings().setShowBatchRenameFeature(false);
            f.pin({f.rename(QStringLiteral("Tidy"))});
        } else if (kind == u"mixed")
            f.pin({gone, f.rename(QStringLiteral("Tidy")), noFolder, f.zipToFolder()});
        // isVisible() is false for every child of a bar that is not shown, so this comes before
        // the checks.
        f.bar->show();

        QCOMPARE(f.star()->property("symbol").toString(), star);
        QCOMPARE(f.bar->buttons().size(), buttons);
        // Strip and spacer take turns: the spacer stands in when there are no buttons.
        QCOMPARE(f.strip()->isVisible(), buttons > 0);
        QCOMPARE(f.spacer()->isVisible(), buttons == 0);
        QVERIFY(f.selectAll()->isVisible());
        QCOMPARE(f.selectAll()->text(), QStringLiteral("Select All"));
        if (kind == u"mixed") {
            // The gaps close up and the order stays: the second and fourth of the four pinned
            // become buttons 0 and 1.
            QCOMPARE(f.button(0)->accessibleName(), QStringLiteral("Tidy"));
            QCOMPARE(f.button(1)->favorite().tool, ShelfFavoriteToolKind::archive);
        }
        QCOMPARE(WidgetLabels::unnamedControls(f.bar.get()), QStringList());
    }

    // A tool switched off takes its buttons away and brings them back, unpinned never.
    void toolSwitch() {
        BarFixture f;
        f.pin({f.zipToFolder(), f.rename(QStringLiteral("Tidy"))});
        QCOMPARE(f.bar->buttons().size(), 2);
        f.shelf.env.settings().setShowZipFeature(false);
        QCOMPARE(f.bar->buttons().size(), 1);
        QCOMPARE(f.button(0)->favorite().tool, ShelfFavoriteToolKind::rename);
        // The bar filters what it shows; the shelf's own list keeps both.
        QCOMPARE(f.shelf.manager.shelf(f.shelf.id)->favorites.size(), 2);
        f.shelf.env.settings().setShowZipFeature(true);
        QCOMPARE(f.bar->buttons().size(), 2);
        // The button returns to its old place in front, since the order comes from the shelf's
        // list.
        QCOMPARE(f.button(0)->favorite().tool, ShelfFavoriteToolKind::archive);

        // The same goes for a preset that leaves the store and comes back.
        const QList<RenamePreset> renames = f.shelf.presets.get().renamePresets();
        // Saving the list first matters: favourites look for the preset's id, so the very same
        // presets have to come back.
        f.shelf.presets.get().setRenamePresets({});
        QCOMPARE(f.bar->buttons().size(), 1);
        f.shelf.presets.get().setRenamePresets(renames);
        QCOMPARE(f.bar->buttons().size(), 2);
    }

    // Without files there is no bar; the first file brings it back with every favourite.
    void hiddenWithoutFiles() {
        // The fixture's own bar plays no part here. The file area makes another one for the same
        // runner, inside a row that hides along with it.
        BarFixture f(0);
        f.pin({f.rename(QStringLiteral("Tidy"))});
        ShelfFileArea area(f.shelf.id);
        area.showFavoritesBar(f.runner);
        area.resize(300, 200);
        area.show();
        QWidget* row = area.findChild<QWidget*>(QStringLiteral("favoritesRow"));
        QVERIFY(row);
        QVERIFY(!row->isVisible());
        QVERIFY(!area.favoritesBar()->isVisible());

        f.shelf.addFile(QStringLiteral("first.txt"));
        QVERIFY(row->isVisible());
        QVERIFY(area.favoritesBar()->isVisible());
        QCOMPARE(area.favoritesBar()->buttons().size(), 1);
        // The row sits at the top, 4 down and 8 in, and the files start below it.
        QCOMPARE(row->geometry().top(), 0);
        // Waited for, as the layout may place the bar only after the row has become visible.
        QTRY_COMPARE(area.favoritesBar()->geometry().left(), 8);
        // QRect::right() is the last pixel inside, hence the extra 1: in a row 300 wide the bar
        // covers 8 to 291.
        QCOMPARE(area.favoritesBar()->geometry().right(), row->width() - 8 - 1);
        QVERIFY(area.favoritesBar()->geometry().top() >= 4);
        QVERIFY(area.sizeHint().height() >= row->height());

        Shelf s = *f.shelf.manager.shelf(f.shelf.id);
        s.files.clear();
        f.shelf.manager.updateShelf(s);
        QVERIFY(!row->isVisible());
        // The bar went with the last file, but the favourite stays pinned.
        QCOMPARE(f.shelf.manager.shelf(f.shelf.id)->favorites.size(), 1);
    }

    // The numbers in selected and after are indexes into the fixture's files, as the ids are new
    // each time. A partial selection counts as not all: the tap completes it instead of clearing
    // it. "all of three" lists the files out of order because the selection is a set.
    void selectAllToggle_data() {
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("one file, selected") << 1 << QList<int>{0} << "Deselect All" << QList<int>{};
        QTest::newRow("all of three") << 3 << QList<int>{2, 0, 1} << "Deselect All" << QList<int>{};
        QTest::newRow("none selected") << 3 << QList<int>{} << "Select All" << QList<int>{0, 1, 2};
        QTest::newRow("some selected") << 3 << QList<int>{1} << "Select All" << QList<int>{0, 1, 2};
    }
    void selectAllToggle() {
        QFETCH(int, fileCount);
        QFETCH(QList<int>, selected);
        QFETCH(QString, text);
        QFETCH(QList<int>, after);
        BarFixture f(fileCount);
        f.bar->show();
        QSet<QUuid> ids;
        for (int i : selected)
            ids.insert(f.files[i].id);
        // Set on the selection and not through the bar, so the button's text has to follow a
        // change made elsewhere.
        f.selection.setSelectedIDs(ids);
        QCOMPARE(f.selectAll()->text(), text);
        QCOMPARE(f.selectAll()->accessibleName(), text);

        QTest::mouseClick(f.selectAll(), Qt::LeftButton);
        QSet<QUuid> expected;
        for (int i : after)
            expected.insert(f.files[i].id);
        QCOMPARE(f.selection.selectedIDs(), expected);
        // After the tap nothing is selected or everything is, so an empty list is enough to tell
        // which text to expect.
        QCOMPARE(f.selectAll()->text(),
                 after.isEmpty() ? QStringLiteral("Select All") : QStringLiteral("Deselect All"));
    }

    // Blanks around a custom label are dropped, and if nothing remains the preset's name "Weekly"
    // is shown. The ampersand stays single in the accessible name and the tooltip, which do not
    // treat it as a shortcut mark.
    void labels_data() {
        QTest::addColumn<QVariant>("customLabel");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blanks and line breaks") << QVariant(QStringLiteral("  \n \t\r\n")) << "Weekly";
        QTest::newRow("padded word") << QVariant(QStringLiteral("  Tidy up \n")) << "Tidy up";
        QTest::newRow("ampersand") << QVariant(QStringLiteral("R&D")) << "R&D";
    }
    void labels() {
        QFETCH(QVariant, customLabel);
        QFETCH(QString, shown);
        BarFixture f;
        ShelfFavoriteAction fav = f.rename(QStringLiteral("Weekly"));
        fav.customLabel = customLabel.toString();
        f.pin({fav});
        QCOMPARE(f.button(0)->accessibleName(), shown);
        QCOMPARE(f.button(0)->toolTip(), QStringLiteral("Rename: ") + shown);
    }

    // Taps in this order; the badges of the buttons then, and who started.
    void badges_data() {
        // A badge is the favourite's place in line, the running one being 1, and a lone run has
        // none. The lists of badges are in button order, not tap order: taps 0, 3, 1, 2 put R3 at
        // 2, R1 at 3 and R2 at 4, which reads "1", "3", "4", "2", "".
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QStringList>("badges");
        QTest::newRow("one running") << QList<int>{0} << QStringList{"", "", "", "", ""};
        QTest::newRow("running and one waiting") << QList<int>{0, 1} << QStringList{"1", "2", "", "", ""};
        QTest::newRow("running and three waiting")
            << QList<int>{0, 3, 1, 2} << QStringList{"1", "3", "4", "2", ""};
        // R4 waits at places 2 and 4, and its badge shows the lower one; R1 stands between them at
        // 3.
        QTest::newRow("queued twice shows its first place")
            << QList<int>{0, 4, 1, 4} << QStringList{"1", "3", "", "", "2"};
        // R0 runs at place 1 and waits again at 3, so the lower place counts here too.
        QTest::newRow("the running one waiting again stays 1")
            << QList<int>{0, 1, 0} << QStringList{"1", "2", "", "", ""};
    }
    void badges() {
        QFETCH(QList<int>, taps);
        QFETCH(QStringList, badges);
        BarFixture f;
        QList<ShelfFavoriteAction> favorites;
        for (int i = 0; i < 5; ++i)
            favorites << f.rename(QStringLiteral("R%1").arg(i));
        f.pin(favorites);
        f.bar->show();
        for (int i : taps)
            f.click(i);
        // However many taps there are, only the first one starts, because nothing finishes it.
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.started[0].favorite.id, favorites[taps[0]].id);
        QCOMPARE(f.badges(), badges);
        // The spinner marks the running favourite alone; those waiting have just their badge.
        QVERIFY(f.button(taps[0])->isShowingSpinner());
        for (int i = 0; i < 5; ++i) {
            if (i != taps[0])
                QVERIFY(!f.button(i)->isShowingSpinner());
        }
    }

    // The place is the index plus 1: R8 is ninth and keeps its digit, while R9 and R10, at places
    // 10 and 11, both read "9+".
    void badgeFromTen() {
        BarFixture f;
        QList<ShelfFavoriteAction> favorites;
        for (int i = 0; i < 11; ++i)
            favorites << f.rename(QStringLiteral("R%1").arg(i));
        f.pin(favorites, ShelfFavoriteButtonDisplayMode::iconOnly);
        // Queued through the runner, so the bar need not be shown nor all eleven buttons be in
        // view.
        for (int i = 0; i < 11; ++i)
            f.runner.runOrQueueFavorite(favorites[i]);
        QCOMPARE(f.button(8)->badgeText(), QStringLiteral("9"));
        QCOMPARE(f.button(9)->badgeText(), QStringLiteral("9+"));
        QCOMPARE(f.button(10)->badgeText(), QStringLiteral("9+"));
    }

    // The capsule's colour: a waiting position wins over what the last run left.
    void background_data() {
        QTest::addColumn<int>("position"); // 0: none
        QTest::addColumn<FavoriteRunFeedback>("feedback");
        // A colour name and an opacity with a blank between them, which background() takes apart:
        // "red 0.18" is the system's red at alpha 0.18.
        QTest::addColumn<QString>("color");
        using F = FavoriteRunFeedback;
        QTest::newRow("idle") << 0 << F::idle << "tint 0.12";
        QTest::newRow("running") << 0 << F::running << "tint 0.2";
        QTest::newRow("success") << 0 << F::success << "green 0.2";
        QTest::newRow("failure") << 0 << F::failure << "red 0.18";
        QTest::newRow("waiting after a failure") << 2 << F::failure << "orange 0.18";
        QTest::newRow("waiting after a success") << 3 << F::success << "orange 0.18";
        // A running favourite has a position only while others wait. Alone it has none and keeps
        // the tint at 0.2, as in the "running" row.
        QTest::newRow("running first of several") << 1 << F::running << "orange 0.18";
    }
    void background() {
        QFETCH(int, position);
        QFETCH(FavoriteRunFeedback, feedback);
        QFETCH(QString, color);
        // Covers a theme that uses the system's accent and two with a tint of their own, each
        // light and dark, so every row is checked six times.
        for (const AppTheme theme : {AppTheme::system, AppTheme::onyx, AppTheme::retro}) {
            for (const bool dark : {false, true}) {
                FavoriteButton::State state;
                state.theme = theme;
                state.dark = dark;
                state.feedback = feedback;
                // Position 0 in a row means that the optional stays empty, not that it holds 0.
                if (position > 0)
                    state.position = position;
                const QString name = color.section(u' ', 0, 0);
                const double opacity = color.section(u' ', 1, 1).toDouble();
                // Any name other than tint, green or red ends up as orange, so the rows have to
                // spell the names as they are here.
                const QColor base = name == u"tint"    ? FavoriteButton::favoritesTint(theme, dark)
                                    : name == u"green" ? SystemColors::green(dark)
                                    : name == u"red"   ? SystemColors::red(dark)
                                                       : SystemColors::orange(dark);
                QCOMPARE(FavoriteButton::backgroundColor(state), withOpacity(base, opacity));
            }
        }
    }

    // Onyx and retro have fixed tints; the system and dark rows expect the system's accent in its
    // light and dark variant.
    void tintByTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("tint");
        QTest::newRow("onyx") << AppTheme::onyx << true << QColor::fromRgbF(0.55f, 0.40f, 0.95f);
        QTest::newRow("retro") << AppTheme::retro << false << QColor::fromRgbF(0, 0, 0.6f);
        QTest::newRow("system light") << AppTheme::system << false << SystemColors::accent(false);
        QTest::newRow("dark") << AppTheme::dark << true << SystemColors::accent(true);
    }
    void tintByTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, dark);
        QFETCH(QColor, tint);
        // rgb() compares 8 bits per channel and ignores alpha. QColor's own comparison is finer
        // and could tell apart colours that are built differently but look the same.
        QCOMPARE(FavoriteButton::favoritesTint(theme, dark).rgb(), tint.rgb());
    }

    // A waiting favourite whose last run failed shows orange, and the running one too while others wait.
    void waitingOutranksFeedback() {
        BarFixture f;
        const ShelfFavoriteAction a = f.rename(QStringLiteral("A"));
        const ShelfFavoriteAction b = f.rename(QStringLiteral("B"));
        f.pin({a, b});
        f.bar->show();
        f.click(0);
        // Ends the run as a failure and leaves nothing running, so the next tap starts B at once
        // instead of queueing it.
        f.runner.finishFavoriteRun(*f.runner.runningRunID(), false, QStringLiteral("no"));
        QCOMPARE(f.button(0)->state().feedback, FavoriteRunFeedback::failure);
        f.click(1);
        QCOMPARE(f.button(1)->state().feedback, FavoriteRunFeedback::running);
        QVERIFY(!f.button(1)->state().position);
        // Changes both buttons: A waits at 2, and B, which had no position while it ran alone,
        // becomes 1.
        f.click(0);
        QCOMPARE(f.button(0)->state().position, std::optional<int>(2));
        QCOMPARE(f.button(1)->state().position, std::optional<int>(1));
        const QColor orange = withOpacity(SystemColors::orange(false), 0.18);
        QCOMPARE(FavoriteButton::backgroundColor(f.button(0)->state()), orange);
        QCOMPARE(FavoriteButton::backgroundColor(f.button(1)->state()), orange);

        // What is painted is that colour: the capsule's padding, left of the symbol.
        const QImage image = f.button(0)->grab().toImage();
        const QRect capsule = f.button(0)->capsuleRect();
        // The symbol begins about 7 pixels in, so at 3 there is only the capsule's fill.
        const QColor painted = image.pixelColor(capsule.left() + 3, capsule.center().y());
        // At an opacity of 0.18 the orange is faint and mixes with what lies behind it, so the
        // check asks for clearly more red than blue and not for an exact colour.
        QVERIFY2(painted.red() > painted.blue() + 20, qPrintable(painted.name(QColor::HexArgb)));
    }

    // Changes of the runs, the selection or the theme restyle the buttons there are; only a change of the
    // favourites makes new ones.
    void buttonsKeptAcrossStateChanges() {
        BarFixture f;
        f.pin({f.rename(QStringLiteral("A")), f.rename(QStringLiteral("B"))});
        f.bar->show();
        // Goes null if the bar deletes the button, which tells a rebuilt button from a restyled
        // one.
        const QPointer<FavoriteButton> first = f.button(0);
        f.click(0);
        f.click(1);
        f.selectAll()->click();
        f.shelf.env.settings().setTheme(AppTheme::onyx);
        f.shelf.addFile(QStringLiteral("late.txt"));
        QVERIFY(first);
        QCOMPARE(f.button(0), first.data());
        QCOMPARE(f.button(0)->state().theme, AppTheme::onyx);
        QCOMPARE(f.badges(), (QStringList{"1", "2"}));
        // The click had selected the three files, but the one added later is not selected, so the
        // button offers "Select All" again.
        QCOMPARE(f.selectAll()->text(), QStringLiteral("Select All"));

        f.pin({f.rename(QStringLiteral("C"))});
        // Waited for, since the old button may be deleted only when events are next processed.
        QTRY_VERIFY(!first);
        QCOMPARE(f.bar->buttons().size(), 1);
    }

    // What each display mode shows, running or not.
    void displayModes_data() {
        QTest::addColumn<ShelfFavoriteButtonDisplayMode>("mode");
        using M = ShelfFavoriteButtonDisplayMode;
        QTest::newRow("icon and name") << M::iconAndName;
        QTest::newRow("icon only") << M::iconOnly;
        QTest::newRow("name only") << M::nameOnly;
    }
    void displayModes() {
        QFETCH(ShelfFavoriteButtonDisplayMode, mode);
        BarFixture f;
        const ShelfFavoriteAction a = f.rename(QStringLiteral("Tidy the names"));
        f.pin({a, f.rename(QStringLiteral("Other"))}, mode);
        f.bar->show();
        FavoriteButton* button = f.button(0);
        // Measured while idle, as the tap below swaps the symbol for the spinner.
        const int idleWidth = button->capsuleRect().width();
        f.click(0);
        QVERIFY(button->isShowingSpinner());
        // The spinner stands in for the symbol; a bare name gains one in front.
        if (mode == ShelfFavoriteButtonDisplayMode::nameOnly)
            QVERIFY(button->capsuleRect().width() > idleWidth);
        else
            QCOMPARE(button->capsuleRect().width(), idleWidth);
        // An icon alone takes at most 12 for the symbol and 7 of padding on either side, 26 in
        // all; with a name the capsule is well wider.
        if (mode == ShelfFavoriteButtonDisplayMode::iconOnly)
            QVERIFY(idleWidth <= 12 + 2 * 7);
        else
            QVERIFY(idleWidth > 40);
        // Capsules stand 6 apart, also after the first one grew.
        const int gap = f.button(1)->geometry().left() + f.button(1)->capsuleRect().left() -
                        (button->geometry().left() + button->capsuleRect().right() + 1);
        QCOMPARE(gap, 6);
        // The name stays available to screen readers even when only the icon is shown.
        QCOMPARE(button->accessibleName(), QStringLiteral("Tidy the names"));
    }

    void contextMenuRuns() {
        BarFixture f;
        f.pin({f.rename(QStringLiteral("Tidy"))});
        // Owned here and declared after the fixture, so the menu is gone before the button it came
        // from.
        std::unique_ptr<QMenu> menu(f.button(0)->contextMenu());
        QVERIFY(!menu->actions().isEmpty());
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Run"));
        // Takes the same way to the runner as a tap: with nothing running, the favourite starts at
        // once.
        menu->actions().first()->trigger();
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.started[0].favorite.presetName, QStringLiteral("Tidy"));
    }

    // An item of a button's menu that unpins its favourite takes the button away without pulling the
    // menu from under itself.
    void menuItemRemovingItsButton() {
        BarFixture f;
        f.pin({f.rename(QStringLiteral("Tidy"))});
        // Left as a plain pointer, because the menu has to go by itself once its button is
        // removed; the guard below watches for that.
        QMenu* menu = f.button(0)->contextMenu();
        QAction* unpin = menu->addAction(QStringLiteral("Unpin"));
        // pin({}) removes the button while the menu's action is still emitting triggered. With the
        // menu as context, the connection ends along with it.
        connect(unpin, &QAction::triggered, menu, [&f] { f.pin({}); });
        const QPointer<QMenu> guard(menu);
        unpin->trigger();
        // The button has left the bar by now, while the menu may live a little longer: deleting it
        // during trigger() would destroy the action in the middle of its own signal.
        QVERIFY(f.bar->buttons().isEmpty());
        QTRY_VERIFY(!guard);
    }

    // At whole values the button is at rest and in between it is moved, so a shake animated from
    // one whole number to the next begins and ends in place.
    void shakeOffsets_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("moved");
        QTest::newRow("0") << 0.0 << false;
        QTest::newRow("1") << 1.0 << false;
        QTest::newRow("7") << 7.0 << false;
        QTest::newRow("0.5") << 0.5 << true;
        QTest::newRow("1.1") << 1.1 << true;
        QTest::newRow("2.9") << 2.9 << true;
    }
    void shakeOffsets() {
        QFETCH(double, value);
        QFETCH(bool, moved);
        const FavoriteShakeEffect effect{FavoriteButton::shakeAmount, FavoriteButton::shakesPerUnit, value};
        const QTransform t = effect.effectValue(QSizeF(80, 20));
        // A tiny tolerance instead of 0, since floating-point results at whole values need not
        // come out exactly zero.
        QCOMPARE(qAbs(t.dx()) > 1e-6, moved);
        // The shift stays within 5 to either side and is purely horizontal.
        QVERIFY(qAbs(t.dx()) <= 5 + 1e-9);
        QCOMPARE(t.dy(), 0.0);
    }

    // Each failed run shakes its button, which comes to rest where it was.
    void failureShakes() {
        BarFixture f;
        f.pin({f.rename(QStringLiteral("A")), f.rename(QStringLiteral("B"))});
        f.bar->show();
        FavoriteButton* button = f.button(0);
        f.click(0);
        qreal widest = 0;
        f.runner.finishFavoriteRun(*f.runner.runningRunID(), false);
        // The assignment runs again on every retry and keeps the largest offset seen so far, as a
        // single look may catch the button just as it passes its middle. More than 1 pixel within
        // 2 seconds counts as a shake.
        QTRY_VERIFY_WITH_TIMEOUT((widest = std::max(widest, qAbs(button->shakeOffset()))) > 1, 2000);
        // Asked only after the movement was seen; before the shake begins the offset is 0 as well.
        QTRY_COMPARE_WITH_TIMEOUT(button->shakeOffset(), 0.0, 3000);
        // The other button has to stay still, as the failure belongs to one favourite.
        QCOMPARE(f.button(1)->shakeOffset(), 0.0);
        QCOMPARE(f.runner.shakeCount(f.button(0)->favorite().id), 1);
    }

    // The bar in its three display modes, one favourite running and two waiting, in every theme, its
    // "Select All" readable.
    void looksInEachTheme_data() { ThemeScreenshots::addRows(); }
    // One fixture serves all three display modes: the runs stay queued while the buttons are made
    // anew for each mode. Each picture is checked on its own, and then the three are joined into
    // one sheet.
    void looksInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        BarFixture f;
        f.shelf.env.settings().setTheme(theme);
        ShelfFavoriteAction zip = f.zipToFolder();
        zip.customLabel = QStringLiteral("Send to Ann");
        QList<ShelfFavoriteAction> favorites{zip, f.rename(QStringLiteral("Tidy")),
                                             f.rename(QStringLiteral("Dated")),
                                             f.rename(QStringLiteral("Lower"))};
        QList<QImage> rows;
        const bool dark =
            ShelfWindowTheme::isDark(ShelfWindowTheme::forTheme(theme, darkDesktop).colorScheme, darkDesktop);
        const QColor fill = ShelfWindowTheme::forTheme(theme, darkDesktop).fill;
        for (const ShelfFavoriteButtonDisplayMode mode : allCases<ShelfFavoriteButtonDisplayMode>()) {
            f.pin(favorites, mode);
            // True in the first round only, since the run is not finished. Afterwards button 1
            // runs, 3 waits at place 2, 0 at place 3, and 2 is idle; the checks below rely on
            // these roles.
            if (!f.runner.runningFavoriteID()) {
                f.runner.runOrQueueFavorite(favorites[1]);
                f.runner.runOrQueueFavorite(favorites[3]);
                f.runner.runOrQueueFavorite(favorites[0]);
            }
            f.bar->resize(380, f.bar->sizeHint().height());
            f.bar->show();
            QImage image(f.bar->size(), QImage::Format_ARGB32);
            // An opaque theme fill is used as it is. For a translucent one, plain dark or light
            // grey stands in for what would lie behind the window.
            image.fill(fill.alpha() == 255 ? fill : (dark ? QColor(40, 40, 44) : QColor(246, 246, 246)));
            // Only the children are drawn, so the fill painted above stays as their ground.
            f.bar->render(&image, {}, {}, QWidget::DrawChildren);
            // "Select All" stands out from the bar by at least 4.5 to 1.
            const QWidget* selectAll = f.bar->findChild<QWidget*>(QStringLiteral("favoritesSelectAllButton"));
            QVERIFY(selectAll && selectAll->isVisible());
            // The picture was made at the bar's own size with a pixel ratio of 1, so widget
            // coordinates can be used in it directly.
            const double contrast = TextContrast::of(image.copy(selectAll->geometry()));
            QVERIFY2(contrast >= TextContrast::smallTextFloor, qPrintable(QString::number(contrast, 'f', 2)));
            rows << image;

            // The favourites in the queue stand out from the idle one, and the running one from those
            // waiting by its spinner; a name reads against its capsule.
            const auto capsuleOf = [&](int i) {
                return f.button(i)->capsuleRect().translated(f.button(i)->pos());
            };
            // Drawn in by 2 on each side, to keep the capsule's edge out of the sample.
            const auto fillOf = [&](int i) {
                return PictureChecks::groundOf(image, capsuleOf(i).adjusted(2, 2, -2, -2));
            };
            // (Narrower capsules are mostly their symbol, their text and a neighbour's badge.)
            if (mode == ShelfFavoriteButtonDisplayMode::iconAndName) {
                // Buttons 3 and 0 both wait and share one colour; button 2 is idle and must differ
                // from them.
                QCOMPARE(fillOf(3), fillOf(0));
                QVERIFY2(fillOf(0) != fillOf(2), qPrintable(fillOf(0).name()));
            }
            // The part of the capsule behind its left padding of 7, where the symbol stands or,
            // during a run, the spinner.
            const auto symbolOf = [&](int i) {
                const QRect capsule = capsuleOf(i);
                return image.copy(capsule.left() + 7, capsule.top() + 2, 11, capsule.height() - 4);
            };
            // Both are rename favourites, so their symbols would be alike; what is looked for is
            // the spinner on button 1.
            QVERIFY(PictureChecks::differingPixels(symbolOf(1), symbolOf(3)) > 5);
            if (mode != ShelfFavoriteButtonDisplayMode::iconOnly) {
                // The idle button is measured, as neither a badge nor a spinner gets in the way of
                // its name.
                const QRect capsule = f.button(2)->capsuleRect().translated(f.button(2)->pos());
                // Starts 20 from the left to get past the symbol, so that the ratio is that of the
                // name. The floor of 2.5 is looser than the one for "Select All".
                const double ratio = PictureChecks::inkContrast(image, capsule.adjusted(20, 3, -6, -3));
                QVERIFY2(ratio >= 2.5, qPrintable(rawValue(mode) + u' ' + QString::number(ratio)));
            }
        }
        // Three rows with two gaps of 4 between them, hence the 8: rows 40 high would give a sheet
        // of 128, with the rows drawn at 0, 44 and 88.
        QImage sheet(380, rows[0].height() * 3 + 8, QImage::Format_ARGB32);
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage& row : rows) {
            painter.drawImage(0, y, row);
            y += row.height() + 4;
        }
        // The painter has to be done with the sheet before the picture is kept.
        painter.end();
        // In button order: 0 is third in line, 1 runs, 2 is idle and 3 comes next. Switching the
        // display mode twice has not disturbed the queue.
        QCOMPARE(f.badges(), (QStringList{"3", "1", "", "2"}));
        QCOMPARE(WidgetLabels::unnamedControls(f.bar.get()), QStringList());
        QVERIFY(ThemeScreenshots::keep(sheet, QStringLiteral("favoritesbar"), theme, darkDesktop));
        f.shelf.env.settings().setTheme(AppTheme::system);
        // The palette belongs to the whole application, so the light one from initTestCase() is
        // put back for the next row.
        QApplication::setPalette(DesktopPalette::light());
    }
};

QTEST_MAIN(TestFavoritesBar)
#include "tst_favoritesbar.moc"
