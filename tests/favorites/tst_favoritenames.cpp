/*
 * Checks the texts and the readiness rules derived from a favourite: display name, run title,
 * panel and error messages, help text, position badge, and whether it can run at all. Several of
 * these depend on shared settings and presets, so init() builds the stores anew before each data
 * row and installs them as the shared instances, and cleanup() takes them away again. favorite()
 * makes the action under test, which refers to one of four fixed preset ids. The rows then vary
 * tool, preset and destination, so a rule often shows as the difference between two neighbouring
 * rows.
 */
#include "favorites/FavoriteNames.h"
#include "model/PresetStore.h"
#include "platform/Bookmark.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(ShelfFavoriteToolKind)
Q_DECLARE_METATYPE(ShelfFavoriteDestinationMode)

namespace {

// Stable ids: presets A of each tool exist; B never does.
const QUuid presetA = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
// No store gets this id, so a favourite with it stands for one whose preset was deleted after
// pinning.
const QUuid presetB = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid inPlace = QUuid::fromString(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));
// A conversion preset whose output mode, "beside", is not a known one; it is treated like a preset
// that writes to a folder.
const QUuid oddMode = QUuid::fromString(QStringLiteral("{44444444-4444-4444-4444-444444444444}"));

// `presetName` is "Weekly" whatever the store says, so a test can tell the pinned name from the
// stored one. `withDestination` adds a path without a bookmark, which is enough where only the
// presence of a folder matters.
ShelfFavoriteAction favorite(ShelfFavoriteToolKind tool, const QUuid& preset,
                             ShelfFavoriteDestinationMode mode = ShelfFavoriteDestinationMode::askEachTime,
                             bool withDestination = false) {
    ShelfFavoriteAction f;
    f.id = QUuid::createUuid();
    f.tool = tool;
    f.presetID = preset;
    f.presetName = QStringLiteral("Weekly");
    f.destinationMode = mode;
    if (withDestination)
        f.destination = ShelfFavoriteDestination{QStringLiteral("/tmp/out"), std::nullopt};
    return f;
}

} // namespace

class TestFavoriteNames final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<PresetStore> m_presets;

    // Maps a tool to its own switch in the settings. The switch statement has no default, so a
    // compiler can warn when a tool is added without a case here.
    void setSwitch(ShelfFavoriteToolKind tool, bool on) {
        switch (tool) {
        case ShelfFavoriteToolKind::archive:
            return m_settings->setShowZipFeature(on);
        case ShelfFavoriteToolKind::flatten:
            return m_settings->setShowFlattenFeature(on);
        case ShelfFavoriteToolKind::rename:
            return m_settings->setShowBatchRenameFeature(on);
        case ShelfFavoriteToolKind::convert:
            return m_settings->setShowConvertFeature(on);
        }
    }

private Q_SLOTS:
    void init() {
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        m_presets = std::make_unique<PresetStore>(*m_defaults);
        // FavoriteNames takes only the action or its tool as argument, so the stores reach it
        // through these shared instances.
        AppSettings::setShared(m_settings.get());
        PresetStore::setShared(m_presets.get());

        ArchivePreset archive;
        archive.id = presetA;
        archive.name = QStringLiteral("Renamed in the store");
        m_presets->setArchivePresets({archive});
        FlattenPreset flatten;
        // The same id is used for a preset of each of the four tools, so a lookup has to go by the
        // favourite's tool as well as by the id.
        flatten.id = presetA;
        m_presets->setFlattenPresets({flatten});
        RenamePreset rename;
        rename.id = presetA;
        m_presets->setRenamePresets({rename});
        ConversionPreset folder;
        folder.id = presetA;
        folder.outputMode = QStringLiteral("mirrorTree");
        ConversionPreset overwrite;
        overwrite.id = inPlace;
        overwrite.outputMode = QStringLiteral("overwrite");
        ConversionPreset unknown;
        unknown.id = oddMode;
        unknown.outputMode = QStringLiteral("beside");
        m_presets->setConversionPresets({folder, overwrite, unknown});
    }
    void cleanup() {
        // The shared pointers are cleared before their objects are destroyed, so nothing can reach
        // a store that is gone through them; the defaults go last because the other two were built
        // on them.
        PresetStore::setShared(nullptr);
        AppSettings::setShared(nullptr);
        m_presets.reset();
        m_settings.reset();
        m_defaults.reset();
    }

    void namesAndTitles_data() {
        QTest::addColumn<ShelfFavoriteToolKind>("tool");
        QTest::addColumn<QVariant>("customLabel"); // invalid: no label
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("runTitle");
        using K = ShelfFavoriteToolKind;
        QTest::newRow("zip, pinned name") << K::archive << QVariant() << "Weekly"
                                          << "Zip: Weekly";
        QTest::newRow("flatten, label") << K::flatten << QVariant(QStringLiteral("Photos")) << "Photos"
                                        << "Flatten: Photos";
        QTest::newRow("rename, label padded") << K::rename << QVariant(QStringLiteral("  Tidy \n")) << "Tidy"
                                              << "Rename: Tidy";
        // A label of white space alone is empty after trimming, so the pinned name "Weekly" is
        // used in its place.
        QTest::newRow("convert, blank label")
            << K::convert << QVariant(QStringLiteral(" \n\t \r\n")) << "Weekly"
            << "Convert: Weekly";
        QTest::newRow("zip, empty label") << K::archive << QVariant(QString()) << "Weekly"
                                          << "Zip: Weekly";
    }
    void namesAndTitles() {
        QFETCH(ShelfFavoriteToolKind, tool);
        QFETCH(QVariant, customLabel);
        QFETCH(QString, displayName);
        QFETCH(QString, runTitle);
        // presetA of the archive tool is named differently in the store; the pinned name wins.
        ShelfFavoriteAction f = favorite(tool, presetA);
        if (customLabel.isValid())
            f.customLabel = customLabel.toString();
        QCOMPARE(FavoriteNames::favoriteDisplayName(f), displayName);
        QCOMPARE(FavoriteNames::favoriteRunTitle(f), runTitle);
    }

    void toolTexts_data() {
        QTest::addColumn<ShelfFavoriteToolKind>("tool");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("missing");
        using K = ShelfFavoriteToolKind;
        QTest::newRow("archive") << K::archive << "archivebox.fill"
                                 << "Choose Zip output folder"
                                 << "The saved Zip preset could not be found.";
        QTest::newRow("flatten") << K::flatten << "folder.badge.minus"
                                 << "Choose Flatten output folder"
                                 << "The saved Flatten preset could not be found.";
        QTest::newRow("rename") << K::rename << "character.cursor.ibeam" << QString()
                                << "The saved Rename preset could not be found.";
        QTest::newRow("convert") << K::convert << "arrow.triangle.2.circlepath"
                                 << "Choose Convert output folder"
                                 << "The saved Convert preset could not be found.";
    }
    void toolTexts() {
        QFETCH(ShelfFavoriteToolKind, tool);
        QFETCH(QString, symbol);
        QFETCH(QString, panel);
        QFETCH(QString, missing);
        QCOMPARE(FavoriteNames::toolSymbol(tool), symbol);
        QCOMPARE(FavoriteNames::outputFolderPanelMessage(tool), panel);
        QCOMPARE(FavoriteNames::presetMissingMessage(tool), missing);
    }

    // Two separate answers. A favourite is runnable if its preset exists and, where it uses an
    // output folder and is set to a saved one, that folder is stored. Whether it uses a folder
    // depends on the tool, and for a conversion on the output mode of its preset.
    void readiness_data() {
        QTest::addColumn<ShelfFavoriteToolKind>("tool");
        QTest::addColumn<QUuid>("preset");
        QTest::addColumn<ShelfFavoriteDestinationMode>("mode");
        QTest::addColumn<bool>("hasDestination");
        QTest::addColumn<bool>("runnable");
        QTest::addColumn<bool>("usesFolder");
        using K = ShelfFavoriteToolKind;
        using M = ShelfFavoriteDestinationMode;
        QTest::newRow("zip ask") << K::archive << presetA << M::askEachTime << false << true << true;
        QTest::newRow("zip none") << K::archive << presetA << M::none << false << true << true;
        QTest::newRow("zip saved without folder")
            << K::archive << presetA << M::savedFolder << false << false << true;
        QTest::newRow("zip saved with folder")
            << K::archive << presetA << M::savedFolder << true << true << true;
        // Zip uses a folder whatever its preset says, so usesFolder stays true although the preset
        // is gone; compare the convert row at the end, where it turns false.
        QTest::newRow("zip preset gone") << K::archive << presetB << M::askEachTime << false << false << true;
        QTest::newRow("flatten saved without folder")
            << K::flatten << presetA << M::savedFolder << false << false << true;
        // savedFolder with nothing stored does not block the run here, since a rename makes no use
        // of an output folder.
        QTest::newRow("rename saved without folder")
            << K::rename << presetA << M::savedFolder << false << true << false;
        QTest::newRow("rename preset gone") << K::rename << presetB << M::none << false << false << false;
        QTest::newRow("convert to folder, saved without folder")
            << K::convert << presetA << M::savedFolder << false << false << true;
        QTest::newRow("convert to folder, ask")
            << K::convert << presetA << M::askEachTime << false << true << true;
        // The same settings as in the folder row above give the opposite result: an overwriting
        // preset makes the missing folder irrelevant.
        QTest::newRow("convert in place, saved without folder")
            << K::convert << inPlace << M::savedFolder << false << true << false;
        QTest::newRow("convert unknown mode counts as folder")
            << K::convert << oddMode << M::savedFolder << false << false << true;
        // Without the preset its output mode cannot be read, and the answer is then that no folder
        // is used.
        QTest::newRow("convert preset gone") << K::convert << presetB << M::none << false << false << false;
    }
    void readiness() {
        QFETCH(ShelfFavoriteToolKind, tool);
        QFETCH(QUuid, preset);
        QFETCH(ShelfFavoriteDestinationMode, mode);
        QFETCH(bool, hasDestination);
        QFETCH(bool, runnable);
        QFETCH(bool, usesFolder);
        const ShelfFavoriteAction f = favorite(tool, preset, mode, hasDestination);
        QCOMPARE(FavoriteNames::isFavoriteRunnable(f), runnable);
        QCOMPARE(FavoriteNames::favoriteUsesOutputFolder(f), usesFolder);
    }

    // A switched-off tool hides its favourites, and they come back unchanged.
    void toolSwitches_data() {
        QTest::addColumn<ShelfFavoriteToolKind>("tool");
        // The rows come from the enum itself, so a new tool is tested without a change here. Each
        // row is named by the tool's raw value.
        for (ShelfFavoriteToolKind tool : allCases<ShelfFavoriteToolKind>())
            QTest::newRow(qPrintable(rawValue(tool))) << tool;
    }
    void toolSwitches() {
        QFETCH(ShelfFavoriteToolKind, tool);
        const ShelfFavoriteAction f = favorite(tool, presetA);
        QVERIFY(FavoriteNames::isFavoriteRunnable(f));
        setSwitch(tool, false);
        QVERIFY(!FavoriteNames::isFavoriteRunnable(f));
        // The other switches must not be touched: turning off Zip, for example, leaves Flatten,
        // Rename and Convert enabled.
        for (ShelfFavoriteToolKind other : allCases<ShelfFavoriteToolKind>()) {
            if (other != tool)
                QVERIFY(FavoriteNames::isFavoriteToolEnabled(other));
        }
        setSwitch(tool, true);
        QVERIFY(FavoriteNames::isFavoriteRunnable(f));
    }

    // The text is the run title, followed after a middle dot by what happens about the folder:
    // "asks for folder", the name of the saved folder, or nothing when none is needed.
    void helpTexts_data() {
        QTest::addColumn<ShelfFavoriteToolKind>("tool");
        QTest::addColumn<QUuid>("preset");
        QTest::addColumn<ShelfFavoriteDestinationMode>("mode");
        QTest::addColumn<QVariant>("destination"); // invalid: none stored
        QTest::addColumn<QString>("help");
        using K = ShelfFavoriteToolKind;
        using M = ShelfFavoriteDestinationMode;
        const QVariant none;
        const QVariant out(QStringLiteral("/tmp/Out Box"));
        QTest::newRow("zip none") << K::archive << presetA << M::none << none
                                  << QStringLiteral("Zip: Weekly \u00B7 asks for folder");
        QTest::newRow("flatten none") << K::flatten << presetA << M::none << none
                                      << QStringLiteral("Flatten: Weekly \u00B7 asks for folder");
        QTest::newRow("rename none") << K::rename << presetA << M::none << none << "Rename: Weekly";
        // The mode alone decides here: askEachTime adds the hint even for a rename, although
        // favoriteUsesOutputFolder() is false for that tool.
        QTest::newRow("rename ask") << K::rename << presetA << M::askEachTime << none
                                    << QStringLiteral("Rename: Weekly \u00B7 asks for folder");
        QTest::newRow("convert to folder, none") << K::convert << presetA << M::none << none
                                                 << QStringLiteral("Convert: Weekly \u00B7 asks for folder");
        QTest::newRow("convert in place, none")
            << K::convert << inPlace << M::none << none << "Convert: Weekly";
        QTest::newRow("convert preset gone, none")
            << K::convert << presetB << M::none << none << "Convert: Weekly";
        QTest::newRow("convert unknown mode, none")
            << K::convert << oddMode << M::none << none
            << QStringLiteral("Convert: Weekly \u00B7 asks for folder");
        // A folder is stored but must not be named, because askEachTime ignores it.
        QTest::newRow("zip ask") << K::archive << presetA << M::askEachTime << out
                                 << QStringLiteral("Zip: Weekly \u00B7 asks for folder");
        QTest::newRow("zip saved") << K::archive << presetA << M::savedFolder << out
                                   << QStringLiteral("Zip: Weekly \u00B7 Out Box");
        // The trailing slash has to be dropped before the last component is taken; otherwise the
        // name after "/tmp/Sorted/" would be empty.
        QTest::newRow("flatten saved, trailing slash")
            << K::flatten << presetA << M::savedFolder << QVariant(QStringLiteral("/tmp/Sorted/"))
            << QStringLiteral("Flatten: Weekly \u00B7 Sorted");
        // A general wording stands in when the mode is savedFolder but no folder is stored; the
        // readiness test calls such a favourite not runnable.
        QTest::newRow("convert saved without folder")
            << K::convert << presetA << M::savedFolder << none
            << QStringLiteral("Convert: Weekly \u00B7 Saved folder");
    }
    void helpTexts() {
        QFETCH(ShelfFavoriteToolKind, tool);
        QFETCH(QUuid, preset);
        QFETCH(ShelfFavoriteDestinationMode, mode);
        QFETCH(QVariant, destination);
        QFETCH(QString, help);
        ShelfFavoriteAction f = favorite(tool, preset, mode);
        if (destination.isValid())
            f.destination = ShelfFavoriteDestination{destination.toString(), std::nullopt};
        QCOMPARE(FavoriteNames::favoriteHelpText(f), help);
    }

    // The saved folder is named where its bookmark finds it now, not by the path stored at pinning.
    void helpTextFollowsMovedFolder() {
        const QString before = m_dir.filePath(QStringLiteral("Drafts"));
        const QString after = m_dir.filePath(QStringLiteral("Final"));
        QVERIFY(QDir().mkpath(before));
        // The bookmark must be made while the folder still has its first name; only then can the
        // rename show whether it is followed.
        const std::optional<QByteArray> bookmark = Bookmark::create(before);
        QVERIFY(bookmark);
        QVERIFY(QDir().rename(before, after));
        ShelfFavoriteAction f =
            favorite(ShelfFavoriteToolKind::archive, presetA, ShelfFavoriteDestinationMode::savedFolder);
        // Path and bookmark now disagree: the path ends in "Drafts", which no longer exists, and
        // the bookmark leads to "Final". The help text has to prefer the bookmark.
        f.destination = ShelfFavoriteDestination{before, bookmark};
        QCOMPARE(FavoriteNames::favoriteHelpText(f), QStringLiteral("Zip: Weekly \u00B7 Final"));
    }

    void positionBadges_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("4") << 4 << "4";
        // The limit lies between 9 and 10: a single digit is shown as it is, while 10 and 23 both
        // become "9+", which keeps the badge to two characters.
        QTest::newRow("9") << 9 << "9";
        QTest::newRow("10") << 10 << "9+";
        QTest::newRow("23") << 23 << "9+";
    }
    void positionBadges() {
        QFETCH(int, position);
        QFETCH(QString, text);
        QCOMPARE(FavoriteNames::positionBadgeText(position), text);
    }
};

QTEST_GUILESS_MAIN(TestFavoriteNames)
#include "tst_favoritenames.moc"
