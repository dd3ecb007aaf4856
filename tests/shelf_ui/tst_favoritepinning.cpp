/*
 * Drives the favourites star menu and the button menu as a user would, and checks what that leaves
 * in the live shelf and in shelves.json. A test builds a PinningFixture, queues the answers that
 * the fake prompts will give, and triggers a menu entry. It then compares the questions asked, the
 * favourites the manager holds and the saved file. The results are read straight after the
 * trigger, so answers and hooks have to be set before the entry is chosen. Where nothing may be
 * saved, the test looks for an empty file or for the same bytes as before.
 */
#include "FakeUserPrompts.h"
#include "FavoriteTestShelf.h"
#include "MenuActions.h"

#include "favorites/FavoriteNames.h"
#include "favorites/FavoritePinning.h"
#include "platform/Bookmark.h"
#include "shelf_ui/FavoriteMenus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>

#include <memory>

// The data tables below use these types as columns, and QTest carries column values as metatypes.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ShelfFavoriteDestinationMode)
Q_DECLARE_METATYPE(ShelfFavoriteButtonDisplayMode)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Zip and convert share this wording; only the alert's message names the tool.
const QString outputAlertText =
    QStringLiteral("Choose whether this favorite saves to a fixed folder or asks each time you run it.");
// Compared as a list, so the order counts too. The same titles serve as the queued answers.
const QStringList outputAlertButtons = {QStringLiteral("Saved Folder"), QStringLiteral("Ask Each Time"),
                                        QStringLiteral("Cancel")};

} // namespace

// A shelf with one file, a preset of each tool but flatten (the zip preset's name has an "&"), and the
// user's answers given through the fake prompts.
class PinningFixture final {
public:
    // Sets up the presets and folders but leaves shelves.json unwritten. The tests in which
    // nothing gets pinned rely on that when they expect savedBytes() to be empty.
    PinningFixture() {
        shelf.addFile(QStringLiteral("a.txt"));
        ArchivePreset zip;
        zip.id = QUuid::createUuid();
        zip.name = QStringLiteral("R&D Zip");
        RenamePreset rename;
        rename.id = QUuid::createUuid();
        rename.name = QStringLiteral("Tidy");
        ConversionPreset web;
        web.id = QUuid::createUuid();
        web.name = QStringLiteral("Web");
        // With this output mode, pinning asks where to save; with "overwrite" below it asks
        // nothing and the favourite gets no destination. The two presets cover both sides of the
        // convert rule.
        web.outputMode = QStringLiteral("mirrorTree");
        ConversionPreset inPlace;
        inPlace.id = QUuid::createUuid();
        inPlace.name = QStringLiteral("In Place");
        inPlace.outputMode = QStringLiteral("overwrite");
        store().setArchivePresets({zip});
        store().setRenamePresets({rename});
        // The order matters: favoriteOf() takes Web from index 0 and In Place from index 1.
        store().setConversionPresets({web, inPlace});
        // With no flatten preset, the pin menu shows its placeholder, and a flatten favourite
        // counts as one whose preset is missing.
        store().setFlattenPresets({});
        outFolder = shelf.folder(QStringLiteral("out"));
        otherFolder = shelf.folder(QStringLiteral("other"));
    }

    PresetStore& store() { return shelf.presets.get(); }
    // The list as the manager holds it now, saved or not. The shelf must still exist, since the
    // result of the lookup is dereferenced without a check.
    QList<ShelfFavoriteAction> favorites() const { return shelf.manager.shelf(shelf.id)->favorites; }
    // The shelf as the last save wrote it.
    std::optional<Shelf> savedShelf() const {
        // A file that is empty or not JSON gives an empty array, so the loop ends at once and the
        // result is nullopt. array() returns by value and so outlives the temporary document.
        for (const QJsonValue& value :
             QJsonDocument::fromJson(ModelTestEnvironment::read("shelves.json")).array()) {
            std::optional<Shelf> s = Shelf::fromJson(value);
            if (s && s->id == shelf.id)
                return s;
        }
        return std::nullopt;
    }
    // A shelf that was not saved and a saved shelf without favourites both give an empty list; use
    // savedShelf() to tell them apart.
    QList<ShelfFavoriteAction> savedFavorites() const {
        const std::optional<Shelf> s = savedShelf();
        return s ? s->favorites : QList<ShelfFavoriteAction>();
    }
    // Equal bytes before and after mean that the file's contents stayed as they were. Saving
    // unchanged data may give equal bytes too, so a test that must see a save changes the shelf
    // first, as unpin() does.
    QByteArray savedBytes() const { return ModelTestEnvironment::read("shelves.json"); }

    // Built afresh on each call, so it shows the settings and favourites of that moment. The
    // caller has to keep the menu while it uses the actions in it.
    std::unique_ptr<QMenu> starMenu() const {
        auto menu = std::make_unique<QMenu>();
        FavoriteMenus::fillStarMenu(*menu, shelf.id);
        return menu;
    }
    // The items are built from the favourite passed in, which need not be on the shelf. That lets
    // a test act through the menu of a favourite that is already gone.
    std::unique_ptr<QMenu> buttonMenu(const ShelfFavoriteAction& favorite) const {
        auto menu = std::make_unique<QMenu>();
        FavoriteMenus::addButtonEditingItems(*menu, shelf.id, favorite);
        return menu;
    }
    // Chooses the star menu's entry at `path`, as the user would.
    void chooseInStarMenu(const QString& path) const {
        // The menu stays in a local variable because the action would go with it. The path uses
        // the menu's own text, so the zip preset is "R&&D Zip" here. A failed QVERIFY2 leaves just
        // this helper: the failure is recorded, but the calling test runs on.
        const auto menu = starMenu();
        QAction* action = menuActionAt(menu.get(), path);
        QVERIFY2(action && action->isEnabled(), qPrintable(path));
        action->trigger();
    }
    // Takes the favourite as the caller holds it, which may be older than the one on the shelf,
    // just as with a menu left open.
    void chooseInButtonMenu(const ShelfFavoriteAction& favorite, const QString& path) const {
        const auto menu = buttonMenu(favorite);
        QAction* action = menuActionAt(menu.get(), path);
        QVERIFY2(action, qPrintable(path));
        action->trigger();
    }
    // Puts `favorite` on the shelf and saves, as an earlier pin would have.
    void add(const ShelfFavoriteAction& favorite) {
        // Shelves are changed by copy: take one out, edit it, hand it back. The save then makes
        // the file match, so savedBytes() read after this is a baseline that already holds the
        // favourite.
        Shelf s = *shelf.manager.shelf(shelf.id);
        s.favorites.append(favorite);
        shelf.manager.updateShelf(s);
        shelf.manager.saveShelves();
    }
    // Changes memory and leaves the file alone. The file then still names the favourite, so a
    // handler that saved afterwards would be seen by its changed bytes.
    void removeFavoriteBehindTheDialog(const QUuid& id) {
        Shelf s = *shelf.manager.shelf(shelf.id);
        s.favorites.removeIf([&](const ShelfFavoriteAction& f) { return f.id == id; });
        shelf.manager.updateShelf(s);
    }
    // Makes a favourite for a preset name without putting it on the shelf. Each call gives a new
    // id, so two calls with the same name give two distinct favourites; keep the returned one if
    // it has to be found again.
    ShelfFavoriteAction favoriteOf(const QString& presetName) {
        ShelfFavoriteAction f;
        f.id = QUuid::createUuid();
        f.presetName = presetName;
        if (presetName == QLatin1String("R&D Zip")) {
            f.tool = ShelfFavoriteToolKind::archive;
            f.presetID = store().archivePresets().constFirst().id;
        } else if (presetName == QLatin1String("Tidy")) {
            f.tool = ShelfFavoriteToolKind::rename;
            f.presetID = store().renamePresets().constFirst().id;
            // Renaming has no output folder. The other tools keep the default mode, In Place
            // included, so its menu can lack the folder items only because of its preset.
            f.destinationMode = ShelfFavoriteDestinationMode::none;
        } else if (presetName == QLatin1String("Web") || presetName == QLatin1String("In Place")) {
            f.tool = ShelfFavoriteToolKind::convert;
            const auto& presets = store().conversionPresets();
            f.presetID = presets[presetName == QLatin1String("Web") ? 0 : 1].id;
        } else {
            // Any name not listed above lands here, "Gone" in these tests. The random preset id
            // matches nothing in the store, which makes the favourite a missing-preset one.
            f.tool = ShelfFavoriteToolKind::flatten;
            f.presetID = QUuid::createUuid(); // no such preset
        }
        return f;
    }

    // Members are built in this order and destroyed in reverse, so the prompts are there before
    // the shelf and outlast it.
    FakeUserPrompts prompts;
    FavoriteTestShelf shelf;
    QString outFolder;
    QString otherFolder;
};

// Each test, and each data row, makes its own fixture, so no pins, queued answers or saved files
// are meant to carry over from one to the next.
class TestFavoritePinning final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- The star menu ---

    void starMenuContent_data() {
        // The expected strings are outline paths with the icon name in brackets and "-" for a
        // separator. A doubled "&" is how Qt menu text writes a plain one, so "R&D Zip" is listed
        // as "R&&D Zip".
        QTest::addColumn<bool>("switchesOn");
        QTest::addColumn<QStringList>("favorites"); // preset names of pinned favourites
        QTest::addColumn<QStringList>("expected");
        const QStringList pins = {
            "Pin Zip Favorite/R&&D Zip [archivebox.fill]",
            "Pin Rename Favorite/Tidy [character.cursor.ibeam]",
            "Pin Convert Favorite/Web [arrow.triangle.2.circlepath]",
            "Pin Convert Favorite/In Place [arrow.triangle.2.circlepath]",
            "Pin Flatten Favorite/No flatten presets yet (off)",
        };
        // With nothing to pin and nothing pinned, the menu is wholly empty, without even a
        // separator.
        QTest::newRow("switches off, no favourites") << false << QStringList{} << QStringList{};
        QTest::newRow("switches on, no favourites") << true << QStringList{} << pins;
        // Favourites pinned earlier can still be unpinned when their tools are switched off.
        // "Gone" is a flatten favourite without a preset, so its entry has the suffix and the
        // warning icon. The separator comes first even though no pin menus stand above it.
        QTest::newRow("switches off, favourites, one of them without its preset")
            << false << QStringList{"R&D Zip", "Gone"}
            << QStringList{"-",
                           "Button Appearance/Icon + Name [checkmark]",
                           "Button Appearance/Icon Only [circle]",
                           "Button Appearance/Name Only [circle]",
                           "Unpin Favorite/Zip: R&&D Zip [star.slash]",
                           "Unpin Favorite/Flatten: Gone (Missing Preset) [exclamationmark.triangle]"};
        // The pin menu still offers Tidy though it is already pinned; a repeat is sorted out when
        // it is chosen.
        QTest::newRow("switches on, a favourite")
            << true << QStringList{"Tidy"}
            << (pins + QStringList{"-", "Button Appearance/Icon + Name [checkmark]",
                                   "Button Appearance/Icon Only [circle]",
                                   "Button Appearance/Name Only [circle]",
                                   "Unpin Favorite/Rename: Tidy [star.slash]"});
    }
    void starMenuContent() {
        QFETCH(bool, switchesOn);
        QFETCH(QStringList, favorites);
        QFETCH(QStringList, expected);
        PinningFixture f;
        AppSettings& settings = f.shelf.env.settings();
        // The four switches move together here; eachPinMenuFollowsItsSwitch() tells them apart.
        settings.setShowZipFeature(switchesOn);
        settings.setShowBatchRenameFeature(switchesOn);
        settings.setShowConvertFeature(switchesOn);
        settings.setShowFlattenFeature(switchesOn);
        for (const QString& name : favorites)
            f.add(f.favoriteOf(name));
        const auto menu = f.starMenu();
        QCOMPARE(menuOutline(menu.get()), expected);
        QCOMPARE(menu->objectName(), QStringLiteral("favoritesStarMenu"));
    }

    // The two halves use opposite settings, so each of the four pin menus is seen once shown and
    // once hidden. A menu tied to the wrong switch would show up in one of them.
    void eachPinMenuFollowsItsSwitch() {
        PinningFixture f;
        AppSettings& settings = f.shelf.env.settings();
        auto pinMenus = [&] {
            QStringList titles;
            const auto menu = f.starMenu();
            // This works because the fixture has no favourites: the menu then holds submenus
            // alone. A pinned favourite would add a separator, whose menu() is null.
            for (const QAction* action : menu->actions())
                titles << action->text() + QLatin1Char('=') + action->menu()->objectName();
            return titles;
        };
        // Rename and flatten are not set here, so this half also relies on those two switches
        // being on by default.
        settings.setShowZipFeature(false);
        settings.setShowConvertFeature(false);
        QCOMPARE(pinMenus(), (QStringList{"Pin Rename Favorite=pinRenamePresetMenu",
                                          "Pin Flatten Favorite=pinFlattenPresetMenu"}));
        settings.setShowZipFeature(true);
        settings.setShowBatchRenameFeature(false);
        settings.setShowConvertFeature(true);
        settings.setShowFlattenFeature(false);
        QCOMPARE(pinMenus(), (QStringList{"Pin Zip Favorite=pinZipPresetMenu",
                                          "Pin Convert Favorite=pinConvertPresetMenu"}));
    }

    // --- Pinning a preset ---

    void pinFollowsTheOutputRule_data() {
        // Each row gives the user's answers, then the questions expected, then the resulting pin.
        // In rows that pin nothing, the mode and bookmark columns are fillers, as the test returns
        // before it reads them.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("answer");       // the output alert's button; empty: closed
        QTest::addColumn<QString>("folderAnswer"); // "out", "missing" (no bookmark possible) or cancelled
        QTest::addColumn<QString>("alert");        // the alert's message; empty: no alert
        QTest::addColumn<QString>("panel");        // the folder panel's message; empty: no panel
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<ShelfFavoriteDestinationMode>("mode");
        QTest::addColumn<bool>("bookmarked");
        using M = ShelfFavoriteDestinationMode;
        const QString zip = QStringLiteral("Pin Zip Favorite/R&&D Zip");
        QTest::newRow("rename asks nothing") << "Pin Rename Favorite/Tidy"
                                             << ""
                                             << ""
                                             << ""
                                             << "" << true << M::none << false;
        // The same tool as the next row, but the preset overwrites its files, so there is no
        // folder to ask about and the mode is none rather than askEachTime.
        QTest::newRow("convert in place asks nothing") << "Pin Convert Favorite/In Place"
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << "" << true << M::none << false;
        QTest::newRow("convert to a folder asks") << "Pin Convert Favorite/Web"
                                                  << "Ask Each Time"
                                                  << ""
                                                  << "Convert Favorite Output"
                                                  << "" << true << M::askEachTime << false;
        // The longest path: the alert is answered "Saved Folder", the panel gives the folder, and
        // the pin keeps both its path and a bookmark.
        QTest::newRow("zip to a saved folder")
            << zip << "Saved Folder"
            << "out"
            << "Zip Favorite Output"
            << "Choose Zip output folder" << true << M::savedFolder << true;
        // Having no bookmark does not stop the pin: it is kept with the bare path.
        QTest::newRow("zip to a folder no bookmark can name")
            << zip << "Saved Folder"
            << "missing"
            << "Zip Favorite Output"
            << "Choose Zip output folder" << true << M::savedFolder << false;
        // Cancelling the second question drops the whole pin; it does not fall back to asking each
        // time.
        QTest::newRow("saved folder, panel cancelled")
            << zip << "Saved Folder"
            << ""
            << "Zip Favorite Output"
            << "Choose Zip output folder" << false << M::none << false;
        QTest::newRow("zip alert cancelled") << zip << "Cancel"
                                             << ""
                                             << "Zip Favorite Output"
                                             << "" << false << M::none << false;
        QTest::newRow("convert alert closed without a button") << "Pin Convert Favorite/Web"
                                                               << ""
                                                               << ""
                                                               << "Convert Favorite Output"
                                                               << "" << false << M::none << false;
    }
    void pinFollowsTheOutputRule() {
        QFETCH(QString, item);
        QFETCH(QString, answer);
        QFETCH(QString, folderAnswer);
        QFETCH(QString, alert);
        QFETCH(QString, panel);
        QFETCH(bool, pinned);
        QFETCH(ShelfFavoriteDestinationMode, mode);
        QFETCH(bool, bookmarked);
        PinningFixture f;
        // Queued even when it is empty. Rows without an alert leave it unused, while for an alert
        // the empty string stands for closing it.
        f.prompts.choiceAnswers << answer;
        // "missing" becomes a "gone" subfolder of the out folder that is not created, so the path
        // is well formed but there is nothing to bookmark.
        const QString folder = folderAnswer == QLatin1String("out") ? f.outFolder
                               : folderAnswer == QLatin1String("missing")
                                   ? f.outFolder + QStringLiteral("/gone")
                                   : QString();
        // With no folder queued, the panel acts as cancelled.
        if (!folder.isEmpty())
            f.prompts.folderAnswers << folder;

        f.chooseInStarMenu(item);

        // The counts also catch a question too many, such as an alert for a rename preset.
        QCOMPARE(f.prompts.choiceAlerts.size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QCOMPARE(f.prompts.choiceAlerts[0].message, alert);
            QCOMPARE(f.prompts.choiceAlerts[0].informativeText, outputAlertText);
            QCOMPARE(f.prompts.choiceAlerts[0].buttons, outputAlertButtons);
        }
        QCOMPARE(f.prompts.folderPanels.size(), panel.isEmpty() ? 0 : 1);
        if (!panel.isEmpty())
            QCOMPARE(f.prompts.folderPanels[0].message, panel);

        if (!pinned) {
            // Giving up has to leave both memory and disk untouched. The file was not written
            // before, so empty bytes mean that no save took place.
            QVERIFY(f.favorites().isEmpty());
            QVERIFY(f.savedBytes().isEmpty());
            return;
        }
        const QList<ShelfFavoriteAction> saved = f.savedFavorites();
        // Compares whole favourites, so a field lost on the way through JSON fails here.
        QCOMPARE(saved, f.favorites());
        QCOMPARE(saved.size(), 1);
        const ShelfFavoriteAction& pin = saved[0];
        QVERIFY(!pin.id.isNull());
        // The pin stores the preset's real name, not its menu text. "Pin Zip Favorite/R&&D Zip" is
        // cut after the slash to "R&&D Zip", then becomes "R&D Zip".
        QCOMPARE(pin.presetName,
                 item.section(QLatin1Char('/'), 1).replace(QStringLiteral("&&"), QStringLiteral("&")));
        // The name alone could match by chance; this checks that the pin also leads to a preset in
        // the store.
        QVERIFY(FavoriteNames::favoritePresetExists(pin));
        QCOMPARE(pin.scope, ShelfFavoriteScope::selectionOrAll);
        QCOMPARE(pin.destinationMode, mode);
        QVERIFY(!pin.customLabel);
        // A destination is present exactly when the mode is savedFolder; the other two modes must
        // not carry one.
        QCOMPARE(pin.destination.has_value(), mode == ShelfFavoriteDestinationMode::savedFolder);
        if (pin.destination) {
            QCOMPARE(pin.destination->path, folder);
            QCOMPARE(pin.destination->bookmarkData.has_value(), bookmarked);
            // Having a bookmark is not enough: it has to lead back to the chosen folder.
            if (bookmarked)
                QCOMPARE(Bookmark::resolve(*pin.destination->bookmarkData)->path, folder);
        }
    }

    // Each step pins through the star menu with an output answer ("" for none asked, "ask", or a folder
    // name for a saved folder), or "label" gives the first favourite a label of its own.
    void pinningAgainAddsOnlyWhatDiffers_data() {
        // The count is the number of favourites left after all the steps. For "ask", "out", "ask"
        // the first two differ in destination and are both kept, and the third repeats the first,
        // which leaves 2.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("count");
        const QString zip = QStringLiteral("Pin Zip Favorite/R&&D Zip");
        QTest::newRow("rename twice") << "Pin Rename Favorite/Tidy" << QStringList{"", ""} << 1;
        QTest::newRow("zip ask, saved, ask") << zip << QStringList{"ask", "out", "ask"} << 2;
        QTest::newRow("zip saved to the same folder twice") << zip << QStringList{"out", "out"} << 1;
        QTest::newRow("zip saved to two folders") << zip << QStringList{"out", "other"} << 2;
        // The label makes the first favourite differ from a plain pin of the same preset, so the
        // second pin is no duplicate and the count is 2.
        QTest::newRow("a labelled favourite is distinct")
            << "Pin Rename Favorite/Tidy" << QStringList{"", "label", ""} << 2;
    }
    void pinningAgainAddsOnlyWhatDiffers() {
        QFETCH(QString, item);
        QFETCH(QStringList, steps);
        QFETCH(int, count);
        PinningFixture f;
        for (const QString& step : steps) {
            if (step == QLatin1String("label")) {
                // A text answer is the button pressed, then the text typed.
                f.prompts.textAnswers.append({QStringLiteral("Save"), QStringLiteral("Mine")});
                f.chooseInButtonMenu(f.favorites().constFirst(), QStringLiteral("Rename Label\u2026"));
                // The label step has to skip the check below: it leaves the number of favourites
                // alone but does write the file.
                continue;
            }
            if (step == QLatin1String("ask")) {
                f.prompts.choiceAnswers << QStringLiteral("Ask Each Time");
            } else if (!step.isEmpty()) {
                f.prompts.choiceAnswers << QStringLiteral("Saved Folder");
                // Any step name other than "out" means the other folder.
                f.prompts.folderAnswers << (step == QLatin1String("out") ? f.outFolder : f.otherFolder);
            }
            // Read anew for each step, since the earlier pins have already changed the file.
            const QByteArray before = f.savedBytes();
            const qsizetype had = f.favorites().size();
            f.chooseInStarMenu(item);
            // A duplicate is dropped silently and nothing is written.
            if (f.favorites().size() == had)
                QCOMPARE(f.savedBytes(), before);
        }
        QCOMPARE(f.favorites().size(), count);
        // The file has to agree with memory after the whole run, also when the last step was a
        // dropped duplicate.
        QCOMPARE(f.savedFavorites().size(), count);
        QVERIFY(f.prompts.warnings.isEmpty());
    }

    // --- Editing a favourite ---

    void buttonMenuShowsOutputFolderOnlyWhereUsed_data() {
        // Web and In Place are both convert favourites and differ here just in their preset's
        // output mode. Flatten keeps the folder items even when its preset cannot be looked up.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("outputFolder");
        QTest::newRow("zip") << "R&D Zip" << true;
        QTest::newRow("flatten, even without its preset") << "Gone" << true;
        QTest::newRow("convert to a folder") << "Web" << true;
        QTest::newRow("rename") << "Tidy" << false;
        QTest::newRow("convert in place") << "In Place" << false;
    }
    void buttonMenuShowsOutputFolderOnlyWhereUsed() {
        QFETCH(QString, preset);
        QFETCH(bool, outputFolder);
        PinningFixture f;
        // The favourite is not on the shelf; building the menu needs just the value passed in.
        const auto menu = f.buttonMenu(f.favoriteOf(preset));
        QStringList expected = {"Rename Label\u2026"};
        if (outputFolder)
            expected << "Output Folder/Choose Saved Folder\u2026"
                     << "Output Folder/Ask Each Time";
        expected << "-"
                 << "Unpin Favorite";
        QCOMPARE(menuOutline(menu.get()), expected);
        QCOMPARE(menuActionAt(menu.get(), QStringLiteral("Unpin Favorite"))->objectName(),
                 QStringLiteral("destructive"));
    }

    void labelEditor_data() {
        // The stored label is what the favourite starts with and the last label what it should end
        // with. An absent label means that the preset name is shown, so clearing must give nullopt
        // and not an empty string.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("button"); // empty: the alert was closed without a button
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<bool>("saved");
        using L = std::optional<QString>;
        // Trimming takes blanks from both ends and leaves the one inside: " \tWeekly run\n "
        // becomes "Weekly run".
        QTest::newRow("save trims blanks and line breaks") << L() << "Save"
                                                           << " \tWeekly run\n " << L("Weekly run") << true;
        QTest::newRow("save empty clears") << L("Old") << "Save"
                                           << "" << L() << true;
        // U+2028 is Unicode's line separator, so trimming has to know more than the ASCII blanks.
        QTest::newRow("save blank clears") << L("Old") << "Save"
                                           << " \n\t\u2028" << L() << true;
        // Reset wins over the text in the field: "New" is typed, yet the label ends up absent.
        QTest::newRow("reset clears whatever was typed") << L("Old") << "Reset"
                                                         << "New" << L() << true;
        QTest::newRow("cancel keeps") << L("Old") << "Cancel"
                                      << "New" << L("Old") << false;
        QTest::newRow("closed keeps") << L("Old") << ""
                                      << "New" << L("Old") << false;
    }
    void labelEditor() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, label);
        QFETCH(bool, saved);
        PinningFixture f;
        ShelfFavoriteAction favorite = f.favoriteOf(QStringLiteral("R&D Zip"));
        favorite.customLabel = stored;
        f.add(favorite);
        const QByteArray before = f.savedBytes();
        // When nothing is queued, the fake alert counts as closed, which has to act like Cancel.
        if (!button.isEmpty())
            f.prompts.textAnswers.append({button, typed});

        f.chooseInButtonMenu(favorite, QStringLiteral("Rename Label\u2026"));

        QCOMPARE(f.prompts.textAlerts.size(), 1);
        const UserPrompts::TextAlert& alert = f.prompts.textAlerts[0];
        QCOMPARE(alert.message, QStringLiteral("Favorite Label"));
        QCOMPARE(
            alert.informativeText,
            QStringLiteral("Set a custom label for this favorite. Leave it empty to use the preset name."));
        QCOMPARE(alert.buttons, (QStringList{"Save", "Reset", "Cancel"}));
        // The field starts with the current label, or empty without one. It is not filled with the
        // preset name, which Save would otherwise turn into a custom label.
        QCOMPARE(alert.text, stored.value_or(QString()));
        QCOMPARE(alert.fieldSize, QSize(240, 24));
        QCOMPARE(f.favorites().constFirst().customLabel, label);
        if (saved) {
            QCOMPARE(f.savedFavorites(), f.favorites());
            // Without a label the button shows the name the preset was pinned with.
            QCOMPARE(FavoriteNames::favoriteDisplayName(f.favorites().constFirst()),
                     label.value_or(QStringLiteral("R&D Zip")));
        } else {
            // Cancelling or closing must not write the file, even with other text typed.
            QCOMPARE(f.savedBytes(), before);
        }
    }

    void outputFolderActions_data() {
        // The favourites all start with a saved folder, which is why the cancelled row still
        // expects savedFolder. "Gone" shows that the folder can be changed while the preset is
        // missing.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("folderChosen");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<ShelfFavoriteDestinationMode>("mode");
        using M = ShelfFavoriteDestinationMode;
        const QString choose = QStringLiteral("Output Folder/Choose Saved Folder\u2026");
        QTest::newRow("zip saved folder")
            << "R&D Zip" << choose << true << "Choose Zip output folder" << M::savedFolder;
        QTest::newRow("flatten saved folder")
            << "Gone" << choose << true << "Choose Flatten output folder" << M::savedFolder;
        QTest::newRow("convert saved folder")
            << "Web" << choose << true << "Choose Convert output folder" << M::savedFolder;
        QTest::newRow("panel cancelled keeps the old folder")
            << "R&D Zip" << choose << false << "Choose Zip output folder" << M::savedFolder;
        QTest::newRow("ask each time drops folder and bookmark")
            << "R&D Zip"
            << "Output Folder/Ask Each Time" << false << "" << M::askEachTime;
    }
    void outputFolderActions() {
        QFETCH(QString, preset);
        QFETCH(QString, item);
        QFETCH(bool, folderChosen);
        QFETCH(QString, panel);
        QFETCH(ShelfFavoriteDestinationMode, mode);
        PinningFixture f;
        ShelfFavoriteAction favorite = f.favoriteOf(preset);
        // Changing the output must leave the other settings alone; this label is checked again
        // afterwards.
        favorite.customLabel = QStringLiteral("Kept");
        favorite.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
        // Starts with the other folder and a working bookmark, so that an old path or bookmark
        // left behind can be told from the new one.
        favorite.destination = ShelfFavoriteDestination{f.otherFolder, Bookmark::create(f.otherFolder)};
        f.add(favorite);
        const QByteArray before = f.savedBytes();
        if (folderChosen)
            f.prompts.folderAnswers << f.outFolder;

        f.chooseInButtonMenu(favorite, item);

        QCOMPARE(f.prompts.folderPanels.size(), panel.isEmpty() ? 0 : 1);
        if (!panel.isEmpty())
            QCOMPARE(f.prompts.folderPanels[0].message, panel);
        // These entries already say which kind of output is wanted, so the question asked on
        // pinning must not come up again.
        QVERIFY(f.prompts.choiceAlerts.isEmpty());
        const ShelfFavoriteAction now = f.favorites().constFirst();
        QCOMPARE(now.destinationMode, mode);
        QCOMPARE(now.customLabel, favorite.customLabel);
        if (mode == ShelfFavoriteDestinationMode::askEachTime) {
            QVERIFY(!now.destination);
        } else {
            const QString expected = folderChosen ? f.outFolder : f.otherFolder;
            QCOMPARE(now.destination->path, expected);
            // Path and bookmark have to change together. A new path beside the old bookmark would
            // pass the line above and fail here.
            QCOMPARE(Bookmark::resolve(now.destination->bookmarkData.value())->path, expected);
        }
        // Both a new folder and "Ask Each Time" are saved at once; a cancelled panel leaves the
        // file as it was.
        if (folderChosen || mode == ShelfFavoriteDestinationMode::askEachTime)
            QCOMPARE(f.savedFavorites(), f.favorites());
        else
            QCOMPARE(f.savedBytes(), before);
    }

    // --- Unpinning and the buttons' look ---

    void unpin_data() {
        QTest::addColumn<QString>("from"); // "star" or "button"
        QTest::newRow("star menu, preset missing") << "star";
        QTest::newRow("button menu") << "button";
    }
    void unpin() {
        QFETCH(QString, from);
        PinningFixture f;
        const ShelfFavoriteAction keep = f.favoriteOf(QStringLiteral("Tidy"));
        const ShelfFavoriteAction gone = f.favoriteOf(QStringLiteral("Gone"));
        // The one to remove goes first, with another after it, so the test also sees that the
        // right one is taken and the other kept.
        f.add(gone);
        f.add(keep);
        if (from == QLatin1String("star"))
            f.chooseInStarMenu(QStringLiteral("Unpin Favorite/Flatten: Gone (Missing Preset)"));
        else
            f.chooseInButtonMenu(gone, QStringLiteral("Unpin Favorite"));
        QCOMPARE(f.favorites(), QList<ShelfFavoriteAction>{keep});
        QCOMPARE(f.savedFavorites(), f.favorites());

        // A second unpin of the same favourite (its menu was still open) finds nothing and still saves.
        Shelf s = *f.shelf.manager.shelf(f.shelf.id);
        // This name is in memory alone so far. Finding it in the file below shows that the second
        // unpin saved the shelf.
        s.name = QStringLiteral("Renamed meanwhile");
        f.shelf.manager.updateShelf(s);
        f.chooseInButtonMenu(gone, QStringLiteral("Unpin Favorite"));
        QCOMPARE(f.favorites(), QList<ShelfFavoriteAction>{keep});
        QCOMPARE(f.savedShelf()->name, QStringLiteral("Renamed meanwhile"));
    }

    void displayMode_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<ShelfFavoriteButtonDisplayMode>("mode");
        QTest::newRow("icon only") << "Icon Only" << ShelfFavoriteButtonDisplayMode::iconOnly;
        QTest::newRow("name only") << "Name Only" << ShelfFavoriteButtonDisplayMode::nameOnly;
        QTest::newRow("icon and name") << "Icon + Name" << ShelfFavoriteButtonDisplayMode::iconAndName;
    }
    void displayMode() {
        QFETCH(QString, title);
        QFETCH(ShelfFavoriteButtonDisplayMode, mode);
        PinningFixture f;
        // The star menu has its appearance entries only when something is pinned.
        f.add(f.favoriteOf(QStringLiteral("Tidy")));
        Shelf s = *f.shelf.manager.shelf(f.shelf.id);
        // Starts from a mode other than the one under test: name only when the row is icon only,
        // otherwise icon only. The choice therefore has to change something.
        s.favoriteButtonDisplayMode = mode == ShelfFavoriteButtonDisplayMode::iconOnly
                                          ? ShelfFavoriteButtonDisplayMode::nameOnly
                                          : ShelfFavoriteButtonDisplayMode::iconOnly;
        f.shelf.manager.updateShelf(s);

        f.chooseInStarMenu(QStringLiteral("Button Appearance/") + title);

        QCOMPARE(f.shelf.manager.shelf(f.shelf.id)->favoriteButtonDisplayMode, mode);
        QCOMPARE(f.savedShelf()->favoriteButtonDisplayMode, mode);
        // A second menu is needed because the tick is set when the menu is filled. Of the three
        // modes, the chosen one alone may have it.
        const auto menu = f.starMenu();
        for (const QString other : {"Icon + Name", "Icon Only", "Name Only"}) {
            const QAction* action = menuActionAt(menu.get(), QStringLiteral("Button Appearance/") + other);
            QCOMPARE(action->icon().name(),
                     other == title ? QStringLiteral("checkmark") : QStringLiteral("circle"));
        }
    }

    // --- A favourite that goes while its dialog is open ---

    void favouriteGoneWhileDialogOpen_data() {
        // Save, Reset and the folder panel each write to the favourite in their own way, so each
        // has to cope with its absence.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("answer");
        QTest::newRow("label saved") << "Rename Label\u2026"
                                     << "Save";
        QTest::newRow("label reset") << "Rename Label\u2026"
                                     << "Reset";
        QTest::newRow("saved folder chosen") << "Output Folder/Choose Saved Folder\u2026"
                                             << "";
    }
    void favouriteGoneWhileDialogOpen() {
        QFETCH(QString, item);
        QFETCH(QString, answer);
        PinningFixture f;
        ShelfFavoriteAction doomed = f.favoriteOf(QStringLiteral("R&D Zip"));
        doomed.customLabel = QStringLiteral("Old");
        const ShelfFavoriteAction other = f.favoriteOf(QStringLiteral("Web"));
        f.add(doomed);
        f.add(other);
        const QByteArray before = f.savedBytes();
        // Both kinds of answer are queued for every row, and the dialog that opens takes its own.
        // In the folder row the text answer stays unused.
        f.prompts.textAnswers.append({answer, QStringLiteral("New")});
        f.prompts.folderAnswers << f.outFolder;
        // Runs while the dialog is open, so the handler still holds the old favourite when it gets
        // its answer.
        f.prompts.whileAlertShown = [&] { f.removeFavoriteBehindTheDialog(doomed.id); };
        f.prompts.whileFolderPanelShown = f.prompts.whileAlertShown;

        f.chooseInButtonMenu(doomed, item);

        // Exactly one dialog must have opened; otherwise the removal did not happen at the moment
        // under test.
        QCOMPARE(f.prompts.textAlerts.size() + f.prompts.folderPanels.size(), 1);
        QCOMPARE(f.favorites(), QList<ShelfFavoriteAction>{other});
        // The removal was not saved, so the file still names the lost favourite. Any save by the
        // handler would have dropped it and changed the bytes.
        QCOMPARE(f.savedBytes(), before);
    }

    // The whole shelf goes between the question and the answer, so the pin has nowhere to land. It
    // must neither bring the shelf back nor write a file. favorites() cannot be used here, as it
    // needs the shelf.
    void shelfGoneWhileOutputQuestionOpen() {
        PinningFixture f;
        f.prompts.choiceAnswers << QStringLiteral("Ask Each Time");
        f.prompts.whileAlertShown = [&] { f.shelf.manager.setShelves({}); };
        f.chooseInStarMenu(QStringLiteral("Pin Zip Favorite/R&&D Zip"));
        QCOMPARE(f.prompts.choiceAlerts.size(), 1);
        QVERIFY(f.shelf.manager.shelves().isEmpty());
        QVERIFY(f.savedBytes().isEmpty());
    }
};

// Provides main() with an application object, which the menus need as widgets. The moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFavoritePinning)
#include "tst_favoritepinning.moc"
