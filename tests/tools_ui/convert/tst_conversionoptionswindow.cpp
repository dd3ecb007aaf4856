// The conversion panel: scanning, the sheet's sections for the media found, output and start, presets.
#include "ConversionTestSupport.h"
#include "MediaFixtures.h"
#include "PictureChecks.h"
#include "PictureGround.h"
#include "ScopedTestSettings.h"
#include "SheetTestPrompts.h"

#include "model/PresetStore.h"
#include "platform/AppPaths.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "tools/convert/ConversionOptionNames.h"
#include "tools/convert/ConversionSheetState.h"
#include "tools_ui/ToolPresetBar.h"
#include "tools_ui/ToolSectionReveal.h"
#include "tools_ui/ToolWindowStyle.h"
#include "tools_ui/convert/ConversionLoadingView.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/convert/MediaFileListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

// Drives the conversion options sheet as a user would and checks what it shows, stores and hands
// back. A test gets its sheet either from sheet(), built directly over files that need not exist,
// or from scan(), which goes through the shared window controller over real files in a temporary
// folder. Both pass in the handler from recorder(), so the outcome is read from m_done. Widgets
// are found by object name, pressed with click() and judged with shown(). Settings, presets and
// prompts are rebuilt around each test row, and tests of movement put a manual scheduler in place
// before the sheet exists.
Q_DECLARE_METATYPE(AppTheme)

namespace {

// Looks in the whole tree under `root` for a widget with both this name and this class; the right
// name on another class gives null too. Many callers use the result without a check, so the
// warning is what tells which name was missing when a test stops there.
template <typename T = QWidget> T* child(QWidget* root, const QString& name) {
    T* widget = root ? root->findChild<T*>(name) : nullptr;
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// There, or on its way in: a row whose section is closing counts as gone.
bool shown(QWidget* root, const QString& name) {
    // isVisibleTo() asks whether the widget would be visible if `root` were, so the answer does
    // not depend on the window itself being on screen. A missing widget counts as not shown, but
    // child() logs it.
    QWidget* widget = child(root, name);
    if (!widget || !widget->isVisibleTo(root))
        return false;
    // The walk starts at the widget itself, so the name of a reveal can be asked for as well as a
    // row inside one. A closing reveal stays visible until its spring has run out; asking isOpen()
    // lets a test check the outcome right after a click, without waiting for the movement.
    for (QWidget* above = widget; above && above != root; above = above->parentWidget()) {
        if (auto* reveal = qobject_cast<ToolSectionReveal*>(above); reveal && !reveal->isOpen())
            return false;
    }
    return true;
}

// Where `name` stands in `root`.
QRect placeIn(QWidget* root, const QString& name) {
    // Mapped into the coordinates of `root`, so a move of any widget in between shows up in the
    // result. A missing widget gives a null rectangle.
    QWidget* widget = child(root, name);
    return widget ? QRect(widget->mapTo(root, QPoint()), widget->size()) : QRect();
}

// Each file gets a fresh id, so two files with the same name stay distinct. The path leads nowhere
// on purpose: a conversion started over such files ends with no outputs, which several tests rely
// on.
ResolvedMediaFile fileOf(MediaType type, const QString& name) {
    return {QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/nonexistent/") + name), type, name,
            std::nullopt};
}

// "a2v1i3" → two audio, one video and three image files that need not exist.
QList<ResolvedMediaFile> filesOf(const QString& kinds) {
    // Reads letter and digit in pairs: "a1v2" gives a0.wav, v0.mp4 and v1.mp4. A count is a single
    // digit, a last letter without one is ignored, and any letter other than a and v makes images.
    // Numbering restarts with each pair.
    QList<ResolvedMediaFile> files;
    for (qsizetype i = 0; i + 1 < kinds.size(); i += 2) {
        const int count = kinds.at(i + 1).digitValue();
        const QChar kind = kinds.at(i);
        for (int n = 0; n < count; ++n) {
            if (kind == u'a')
                files.append(fileOf(MediaType::audio, QStringLiteral("a%1.wav").arg(n)));
            else if (kind == u'v')
                files.append(fileOf(MediaType::video, QStringLiteral("v%1.mp4").arg(n)));
            else
                files.append(fileOf(MediaType::image, QStringLiteral("i%1.png").arg(n)));
        }
    }
    return files;
}

// What the completion handler was told. `mode` stays empty until the handler has run, which sets
// it apart from any real mode; `folder` can also be empty after a run, when none was handed over.
struct Completion {
    int calls = 0;
    QList<QUrl> outputs;
    std::optional<ConversionOutputMode> mode;
    std::optional<QUrl> folder;
};

} // namespace

// The temporary folder lives as long as the whole test object, so media written by one data row is
// still there for the next. The other members belong to a single row: init() makes the settings,
// stores and prompts, the helpers make the views, and cleanup() takes it all down in dependency
// order.
class TestConversionOptionsWindow final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    // The preset store is built on these defaults, so they are made before it and released after
    // it. Tests can open a second store on them to see what was really written.
    std::unique_ptr<UserDefaults> m_presetDefaults;
    std::unique_ptr<PresetStore> m_presets;
    std::unique_ptr<SheetTestPrompts> m_prompts;
    std::unique_ptr<ConversionOptionsView> m_view;
    // Watches the model of the current sheet's media list. It is replaced with each new sheet and
    // dropped first in cleanup(), before the view goes.
    std::unique_ptr<QAbstractItemModelTester> m_fileListTester;
    // Shared with the handler, so a completion that comes late still has somewhere to write, even
    // when the test has moved on to another sheet.
    std::shared_ptr<Completion> m_done;
    // Counts the close calls of sheets made by sheet(). It is reset per test row, not per sheet: a
    // test that closes two sheets in turn sees 1 and then 2. Panels opened by scan() do not touch
    // it.
    int m_closes = 0;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    void writeAudio(const QString& relative, double seconds = 0.2) {
        fixtures::AudioSpec wanted;
        wanted.seconds = seconds;
        // Makes every missing folder on the way, so callers can name nested files such as
        // "tree/Album/Disc 2/Bonus/04.wav" without preparing anything.
        QDir().mkpath(QFileInfo(path(relative)).path());
        // A QVERIFY in a helper marks the test as failed but returns only from the helper; the
        // calling test runs on.
        QVERIFY(fixtures::writeAudio(path(relative), wanted));
    }
    void writeVideo(const QString& relative) {
        fixtures::VideoSpec wanted;
        wanted.frames = 5;
        QDir().mkpath(QFileInfo(path(relative)).path());
        QVERIFY(fixtures::writeVideo(path(relative), wanted));
    }
    void writeImage(const QString& relative) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        // The file list test expects this size back as the chip "32×24", so the two have to change
        // together. The image format follows from the suffix of the path when it is saved.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path(relative)));
    }

    ConversionOptionsView::CompletionHandler recorder() {
        // Each call starts a new record and m_done points to the newest. The handler keeps its own
        // by value, so a late call from an earlier sheet cannot be mistaken for an answer from the
        // current one.
        m_done = std::make_shared<Completion>();
        return [done = m_done](const QList<QUrl>& outputs, const QList<QUrl>&, ConversionOutputMode mode,
                               const std::optional<QUrl>& folder) {
            // Counted rather than flagged, so that the tests can ask for exactly one call and also
            // for none. The second list the handler receives is not recorded.
            ++done->calls;
            done->outputs = outputs;
            done->mode = mode;
            done->folder = folder;
        };
    }

    // A sheet over files found earlier, as the panel builds it, shown.
    ConversionOptionsView* sheet(QList<ResolvedMediaFile> files, std::optional<ConversionPreset> preset = {},
                                 ShelfProgressState* progress = nullptr) {
        // The new sheet is built first and then the assignment destroys the one before, so a
        // pointer from an earlier sheet() call is dead from here on. Tests that need its options
        // afterwards copy them first. recorder() also makes m_done belong to this sheet.
        m_view = std::make_unique<ConversionOptionsView>(std::move(files), QStringLiteral("Photos"), progress,
                                                         recorder(), preset, [this] { ++m_closes; });
        m_view->show();
        // The keyboard reaches the sheet as it does the panel on screen: its window is the active one.
        m_view->activateWindow();
        (void)QTest::qWaitForWindowActive(m_view.get());
        testFileList(m_view.get());
        return m_view.get();
    }

    // Qt's own checks of the item model run over the media list while the test drives the sheet.
    void testFileList(ConversionOptionsView* view) {
        // In QtTest mode a broken model rule fails the running test by itself, with no check
        // written in the test. The tester keeps listening, so changes made by later clicks are
        // covered as well as the state at the start.
        m_fileListTester = std::make_unique<QAbstractItemModelTester>(
            child<QListView>(view, "fileListView")->model(),
            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Opens the panel through the controller and waits for the end of its scan.
    ConversionOptionsView* scan(const QStringList& relatives, ShelfProgressState* progress = nullptr) {
        // Paths go in relative to the temporary folder and keep their order, which the file list
        // tests depend on.
        QStringList paths;
        for (const QString& relative : relatives)
            paths.append(path(relative));
        ConversionOptionsWindowController::shared().show(shelfFiles(paths), QStringLiteral("Photos"),
                                                         progress, recorder(), std::nullopt);
        // The wait ends in one of two ways: the sheet has replaced the loading view, or the panel
        // has hidden itself because nothing could be converted. Waiting for the sheet alone would
        // spend the full minute on every empty scan.
        QWidget* panel = ConversionOptionsWindowController::shared().panel();
        (void)QTest::qWaitFor(
            [&] { return ConversionOptionsWindowController::shared().view() || !panel->isVisible(); }, 60000);
        // There is no sheet after an empty scan or a timeout. Then no tester is made and the
        // caller gets null, which tests either demand or rule out at once.
        if (ConversionOptionsView* view = ConversionOptionsWindowController::shared().view())
            testFileList(view);
        return ConversionOptionsWindowController::shared().view();
    }

    // Works for every kind of button: chips, check boxes, tool buttons. The click is handled
    // before the call returns, and a disabled button ignores it, as it would ignore a mouse.
    static void click(QWidget* root, const QString& name) {
        auto* button = child<QAbstractButton>(root, name);
        QVERIFY(button);
        button->click();
    }

private Q_SLOTS:
    // Without a usable folder nothing could be written. A failure here makes Qt Test skip all the
    // test functions instead of letting each fail in its own way.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init() {
        // Function name and data tag together give each row its own folder, so a default or preset
        // saved by one row never shows up in another. A function without rows has no tag and uses
        // its own folder directly.
        const QString folder =
            path(QStringLiteral("settings/") + QString::fromLatin1(QTest::currentTestFunction()) +
                 QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(folder);
        m_settings = std::make_unique<ScopedTestSettings>(folder + QStringLiteral("/defaults.json"));
        m_presetDefaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/presets.json"));
        m_presets = std::make_unique<PresetStore>(*m_presetDefaults);
        // Has to stand before any sheet is built: what the preset bar saves is expected to turn up
        // in m_presets, so the bar must find this store as the shared one.
        PresetStore::setShared(m_presets.get());
        // Takes the place of real alerts and folder panels: it records what would have been shown
        // and answers from lists the tests fill, so no test stops at a dialog.
        m_prompts = std::make_unique<SheetTestPrompts>();
        m_closes = 0;
    }
    void cleanup() {
        // Released first, while the model it listens to still exists.
        m_fileListTester.reset();
        // One test installs a lookup that writes to a local variable of its own. That variable is
        // gone by now, so the lookup must not survive into the next test.
        ConversionOptionsView::setLameLookup({});
        // Deleted directly rather than with deleteLater(), so the panel and its sheet are gone
        // before the settings and stores below are taken away. This also clears up after a test
        // that stopped halfway.
        if (QWidget* panel = ConversionOptionsWindowController::shared().panel())
            delete panel;
        m_view.reset();
        m_prompts.reset();
        // The shared pointer is withdrawn before the store it points to is destroyed, and the
        // store goes before the defaults it was built on.
        PresetStore::setShared(nullptr);
        m_presets.reset();
        m_presetDefaults.reset();
        m_settings.reset();
    }

    // The scan counts what it found in folders and files alike; everything else is left out.
    void scanCountsMediaInFoldersAndFiles_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("button");
        // Four WAV files lie at three depths, two in Album, one in Disc 2 and one in Bonus. The
        // text file and the PDF between them must not be counted.
        QTest::newRow("folder tree of audio and other files")
            << QStringList{"tree/Album"} << "FILES  (4)" << QStringList{"4 audio"} << "4 audio"
            << "Convert 4 Files";
        // A single file and two folders together: one song, two clips and three pictures, one of
        // them a folder deeper, make 1 + 2 + 3 = 6. The readme beside the pictures is left out.
        QTest::newRow("all three kinds")
            << QStringList{"mixed/song.wav", "mixed/clips", "mixed/pics"} << "FILES  (6)"
            << QStringList{"1 audio", "2 video", "3 image"} << "1 audio, 2 video, 3 image"
            << "Convert 6 Files";
        // A count of one is the case where the button says "File" instead of "Files"; badge and
        // summary have no plural to change.
        QTest::newRow("one image") << QStringList{"mixed/pics/p1.png"} << "FILES  (1)"
                                   << QStringList{"1 image"} << "1 image"
                                   << "Convert 1 File";
    }
    void scanCountsMediaInFoldersAndFiles() {
        QFETCH(QStringList, items);
        QFETCH(QString, header);
        QFETCH(QStringList, badges);
        QFETCH(QString, summary);
        QFETCH(QString, button);
        // The first row to run writes the files for all of them, and later rows find them in
        // place. The one folder stands for the whole set, so files added to this block must be
        // written together with it.
        if (!QFileInfo::exists(path("tree/Album"))) {
            writeAudio("tree/Album/01.wav");
            writeAudio("tree/Album/02.wav");
            writeAudio("tree/Album/Disc 2/03.wav");
            writeAudio("tree/Album/Disc 2/Bonus/04.wav");
            QVERIFY(writeFile(path("tree/Album/cover.txt"), "not media"));
            QVERIFY(writeFile(path("tree/Album/Disc 2/notes.pdf"), "%PDF-1.4"));
            writeAudio("mixed/song.wav");
            writeVideo("mixed/clips/c1.mp4");
            writeVideo("mixed/clips/c2.mov");
            writeImage("mixed/pics/p1.png");
            writeImage("mixed/pics/p2.jpg");
            writeImage("mixed/pics/deeper/p3.png");
            QVERIFY(writeFile(path("mixed/pics/readme.md"), "# pictures"));
        }
        ConversionOptionsView* view = scan(items);
        QVERIFY(view);
        QCOMPARE(child<QLabel>(view, "fileCount")->text(), header);
        QStringList shownBadges;
        // Asked for in a fixed order, so the result does not depend on how the badges are laid
        // out. findChild() is used directly because a kind that was not found has no badge, and
        // child() would log a warning for it.
        for (const QString& word :
             {QStringLiteral("audio"), QStringLiteral("video"), QStringLiteral("image")}) {
            if (auto* badge = view->findChild<QLabel*>(QStringLiteral("badge_") + word))
                shownBadges.append(badge->text());
        }
        QCOMPARE(shownBadges, badges);
        QCOMPARE(child<QLabel>(view, "summary")->text(), summary);
        QCOMPARE(child<QPushButton>(view, "convertButton")->text(), button);
        QWidget* panel = ConversionOptionsWindowController::shared().panel();
        QCOMPARE(panel->windowTitle(), QStringLiteral("Convert Files"));
        QVERIFY(panel->isVisible());
        QVERIFY(panel->height() <= ConversionOptionsView::maximumHeight);
    }

    void nothingConvertibleClosesThePanelWithAnAlert() {
        QVERIFY(writeFile(path("docs/a.txt"), "a"));
        QVERIFY(writeFile(path("docs/sub/b.pdf"), "b"));
        // Two ways to find nothing: a folder that holds only other files, and a path with an audio
        // suffix where no file exists. The suffix alone does not make it media.
        QVERIFY(!scan({"docs", "docs/missing.wav"}));
        QWidget* panel = ConversionOptionsWindowController::shared().panel();
        // The panel is hidden but still there, since the controller goes on returning it;
        // cleanup() deletes it.
        QVERIFY(panel && !panel->isVisible());
        QCOMPARE(m_prompts->information.size(), 1);
        QCOMPARE(m_prompts->information.first().first, QStringLiteral("No Supported Media Files"));
        QCOMPARE(
            m_prompts->information.first().second,
            QStringLiteral("None of the selected items contain supported audio, video, or image files."));
        QVERIFY(m_prompts->warnings.isEmpty());
        // The alert is the whole answer. The completion handler is not called, not even with an
        // empty list.
        QCOMPARE(m_done->calls, 0);
    }

    // A newer panel replaces one still scanning; a panel closed during its scan shows neither its sheet
    // nor, for an empty scan, the alert: it goes when its scan ends.
    void panelsReplacedOrClosedWhileScanning() {
        writeAudio("one/a.wav");
        auto& controller = ConversionOptionsWindowController::shared();
        // No completion handler is passed, as nothing is converted in this test.
        controller.show(shelfFiles({path("one/a.wav")}), "First", nullptr, {}, std::nullopt);
        // A QPointer turns null when its widget is deleted, which is how the test tells a panel
        // that is gone from one that is only hidden.
        QPointer<QWidget> first = controller.panel();
        controller.show(shelfFiles({path("one/a.wav")}), "Second", nullptr, {}, std::nullopt);
        QPointer<QWidget> second = controller.panel();
        // Being replaced hides the first panel at once; its deletion may come a little later and
        // is waited for.
        QVERIFY(!first->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!first, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(controller.view(), 60000);
        QCOMPARE(controller.view()->window(), second.data());
        QVERIFY(second->isVisible());

        controller.show(shelfFiles({path("one/a.wav")}), "Third", nullptr, {}, std::nullopt);
        QPointer<QWidget> third = controller.panel();
        // Closed before the event loop has run again, so the panel is still in its scanning state.
        third->close();
        QTRY_VERIFY_WITH_TIMEOUT(!third, 60000);
        QVERIFY(!controller.view());

        // An empty scan is the case that would normally raise the alert, so it shows whether
        // closing the panel silences that too.
        QVERIFY(writeFile(path("one/b.txt"), "b"));
        controller.show(shelfFiles({path("one/b.txt")}), "Fourth", nullptr, {}, std::nullopt);
        QPointer<QWidget> fourth = controller.panel();
        fourth->close();
        QTRY_VERIFY_WITH_TIMEOUT(!fourth, 60000);
        // Gives an alert that was queued behind the panel's deletion its chance to appear before
        // the list is checked.
        QCoreApplication::processEvents();
        QVERIFY(m_prompts->information.isEmpty());
    }

    void scanningDotsCycleEveryTick() {
        // Installed before the loading view exists, so the ticks of the view are scheduled here
        // and time moves only when the test says so.
        ScopedManualScheduler clock;
        ConversionLoadingView loading;
        loading.show();
        // Six texts cover one full round of zero to three dots and the first two steps of the
        // next, so the wrap from three dots back to none is seen as well.
        const QStringList expected{"Scanning files",    "Scanning files.", "Scanning files..",
                                   "Scanning files...", "Scanning files",  "Scanning files."};
        // The text is compared before the clock moves, so the first entry checks the state on
        // opening and each later one the effect of exactly one tick.
        for (const QString& text : expected) {
            QCOMPARE(child<QLabel>(&loading, "scanningText")->text(), text);
            clock->advance(ConversionLoadingView::tickMs);
        }
        QCOMPARE(loading.size(), QSize(480, 140));
    }

    // Rows keep scan order, show the duration and the probed values of their own kind.
    void fileListShowsProbedValues() {
        // 185 seconds are 3 × 60 + 5, which the row must show as "3:05". The length also makes
        // sure that the seconds are padded to two digits.
        writeAudio("list/long take.wav", 185.0);
        writeImage("list/still.png");
        ConversionOptionsView* view = scan({"list/long take.wav", "list/still.png"});
        QVERIFY(view);
        QVERIFY(!shown(view, "fileList"));
        // The list and the options share the height of the panel: opening the list lowers the
        // limit of the options from 520 to 320, so the panel still fits within 700.
        QCOMPARE(view->optionsMaximumHeight(), 520);
        click(view, "fileListHeader");
        QVERIFY(shown(view, "fileList"));
        QCOMPARE(child<QListView>(view, "fileListView")->height(), 352);
        QCOMPARE(view->optionsMaximumHeight(), 320);
        QVERIFY(ConversionOptionsWindowController::shared().panel()->height() <= 700);

        QAbstractItemModel* model = child<QListView>(view, "fileListView")->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("long take.wav"));
        QCOMPARE(model->index(0, 0).data(MediaFileListModel::DurationRole).toString(),
                 QStringLiteral("3:05"));
        QCOMPARE(model->index(0, 0).data(MediaFileListModel::ChipsRole).toStringList(),
                 (QStringList{"PCM", "44.1 kHz", "16-bit", "Stereo"}));
        // A still has no duration, and the role gives an empty string rather than "0:00".
        QCOMPARE(model->index(1, 0).data(MediaFileListModel::DurationRole).toString(), QString());
        // value(1) gives an empty string when there are fewer chips, so a missing chip fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(model->index(1, 0).data(MediaFileListModel::ChipsRole).toStringList().value(1),
                 QStringLiteral("32\u00D724"));
        click(view, "fileListHeader");
        // Holds right after the click, although the list is still closing, because shown() goes by
        // where the section is heading.
        QVERIFY(!shown(view, "fileList"));
    }

    void rowChipsFollowTheKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("chips");
        // The kind travels as an int and is cast back in the test. No bit depth is filled in, so
        // the audio row has three chips where a probed WAV file has four.
        QTest::newRow("audio ignores fps") << int(MediaType::audio) << QStringList{"AAC", "48 kHz", "Mono"};
        QTest::newRow("video") << int(MediaType::video) << QStringList{"H.264", "640 \u00D7 360", "25 fps"};
        QTest::newRow("image") << int(MediaType::image) << QStringList{"PNG", "640 \u00D7 360", "Alpha"};
    }
    void rowChipsFollowTheKind() {
        QFETCH(int, kind);
        QFETCH(QStringList, chips);
        // Every kind's fields are filled at once, so the chips that come out show which ones the
        // kind picks: the audio row must not mention 25 fps and the video row must not mention
        // AAC.
        MediaInfo info;
        info.audioCodec = "AAC";
        info.sampleRate = "48 kHz";
        info.channels = "Mono";
        info.videoCodec = "H.264";
        info.resolution = "640 \u00D7 360";
        info.fps = "25 fps";
        info.imageFormat = "PNG";
        info.alpha = "Alpha";
        QCOMPARE(MediaFileListModel::chips(MediaType(kind), info), chips);
        // Fields that were not probed leave no chip at all, not an empty one.
        QCOMPARE(MediaFileListModel::chips(MediaType(kind), MediaInfo{}), QStringList());
    }

    void summaryNamesEachKindOnce_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("summary");
        // Kinds with no files are left out of the summary, not named with a zero.
        QTest::newRow("three images") << "i3"
                                      << "3 image";
        QTest::newRow("audio and video") << "a1v2"
                                         << "1 audio, 2 video";
        QTest::newRow("video and image") << "v1i2"
                                         << "1 video, 2 image";
    }
    void summaryNamesEachKindOnce() {
        QFETCH(QString, kinds);
        QFETCH(QString, summary);
        QCOMPARE(child<QLabel>(sheet(filesOf(kinds)), "summary")->text(), summary);
    }

    // Which rows and notes stand in the sheet for the media found and the options chosen.
    void sectionsFollowMediaAndFormats_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("clicks"); // chips and boxes pressed in order, space-separated
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Kept apart so that it can be joined with a second click in the last row; the click list
        // is one string that is split at spaces.
        const QString png = QStringLiteral("imageFormat_public.png");
        // In simple mode with the stored defaults untouched, images bring their own section and
        // the output only: no quality, no crop note and no metadata row.
        QTest::newRow("only images") << "i3" << false << "" << QStringList{"imageSection", "outputSection"}
                                     << QStringList{"audioSection", "videoSection", "imageQualityRow",
                                                    "cropNote", "metadataRow"};
        QTest::newRow("audio wav simple") << "a1" << false << "audioFormat_wav" << QStringList{"bitDepthRow"}
                                          << QStringList{"videoSection", "noSettingsNote", "mp3BitrateRow"};
        // AIFF is pressed here. It keeps the bit depth row, and in advanced mode the note about
        // having no additional settings stands beside it, which the simple row above must not
        // show.
        QTest::newRow("audio wav advanced")
            << "a1" << true << "audioFormat_aiff" << QStringList{"bitDepthRow", "noSettingsNote"}
            << QStringList{"mp3BitrateRow", "lameNote", "aacBitrateRow"};
        // The compressed formats trade the bit depth for a bitrate row of their own, so each of
        // these rows also checks that the other format's bitrate stays away.
        QTest::newRow("audio mp3 advanced")
            << "a1" << true << "audioFormat_mp3" << QStringList{"mp3BitrateRow", "lameNote"}
            << QStringList{"bitDepthRow", "noSettingsNote", "aacBitrateRow"};
        QTest::newRow("audio m4a advanced")
            << "a1" << true << "audioFormat_m4a" << QStringList{"aacBitrateRow"}
            << QStringList{"lameNote", "mp3BitrateRow", "bitDepthRow"};
        QTest::newRow("prores") << "v1" << false << "videoFormat_prores"
                                << QStringList{"profileRow", "burnSubtitles", "videoChannelsRow"}
                                << QStringList{"qualityRow", "audioSection", "resolutionRow",
                                               "preserveDuration"};
        // A quality row takes the place of the ProRes profile. The resolution menu is there in
        // advanced mode, but its note stays away until a size has been chosen.
        QTest::newRow("h265 advanced")
            << "v1" << true << "videoFormat_h265" << QStringList{"qualityRow", "resolutionRow"}
            << QStringList{"profileRow", "resolutionNote"};
        // The box has to stay in view when the video options leave, otherwise the choice could not
        // be taken back. The next row presses it twice and expects the video options again and the
        // audio section gone.
        QTest::newRow("videos as sound")
            << "v2" << false << "videoAsAudioOnly" << QStringList{"audioSection", "videoAsAudioOnly"}
            << QStringList{"profileRow", "qualityRow", "burnSubtitles", "videoChannelsRow"};
        QTest::newRow("videos as sound and back")
            << "v2" << false << "videoAsAudioOnly videoAsAudioOnly"
            << QStringList{"burnSubtitles", "videoChannelsRow"} << QStringList{"audioSection"};
        QTest::newRow("jpeg") << "i1" << false << "imageFormat_public.jpeg" << QStringList{"imageQualityRow"}
                              << QStringList{"transparencyNote", "backgroundRow"};
        QTest::newRow("webp") << "i1" << false << "imageFormat_org.webmproject.webp"
                              << QStringList{"imageQualityRow"} << QStringList{};
        QTest::newRow("tiff") << "i1" << false << "imageFormat_public.tiff" << QStringList{}
                              << QStringList{"imageQualityRow"};
        // Removing the background from a JPEG brings the transparency note; the PNG row after it,
        // with the same box pressed, brings the background choices instead.
        QTest::newRow("jpeg without background")
            << "i1" << true << "imageFormat_public.jpeg removeBackground"
            << QStringList{"transparencyNote", "metadataRow"} << QStringList{};
        QTest::newRow("png without background")
            << "i1" << true << png + " removeBackground" << QStringList{"backgroundRow"}
            << QStringList{"transparencyNote"};
    }
    void sectionsFollowMediaAndFormats() {
        QFETCH(QString, kinds);
        QFETCH(bool, advanced);
        QFETCH(QString, clicks);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        ConversionOptionsView* view = sheet(filesOf(kinds));
        // Switched before the listed clicks, so the controls are pressed in the mode the row is
        // about.
        if (advanced)
            click(view, "advancedButton");
        for (const QString& name : clicks.split(u' ', Qt::SkipEmptyParts))
            click(view, name);
        // Nothing is waited for between clicks and checks: a row on its way in counts as there
        // already, and one on its way out as gone.
        for (const QString& name : present)
            QVERIFY2(shown(view, name), qPrintable(name));
        // A row passes whether the sheet never built the widget or merely keeps it closed. The
        // lookup with findChild() comes first so that the first case logs no warning.
        for (const QString& name : absent)
            QVERIFY2(view->findChild<QWidget*>(name) == nullptr || !shown(view, name), qPrintable(name));
    }

    void notesReadAsWritten() {
        ConversionOptionsView* view = sheet(filesOf("a1v1i1"));
        click(view, "advancedButton");
        // The button names the mode it leads to, so it reads "Simple" while the advanced options
        // are open.
        QCOMPARE(child<QToolButton>(view, "advancedButton")->text(), QStringLiteral("Simple"));
        click(view, "audioFormat_aiff");
        QCOMPARE(child<QLabel>(view, "noSettingsNote")->text(),
                 QStringLiteral("No additional settings for AIFF."));
        auto* resolution = child<QComboBox>(view, "resolutionMenu");
        // Setting the text picks the matching entry, but a combo box emits activated() only for a
        // choice made by the user. The signal is therefore sent by hand, here and for the menus
        // below; without it the options would not be expected to change.
        resolution->setCurrentText(QStringLiteral("720p (1280\u00D7720)"));
        Q_EMIT resolution->activated(resolution->currentIndex());
        QCOMPARE(view->options().resolution, VideoResolution::hd720);
        QVERIFY(shown(view, "resolutionNote"));
        auto* rate = child<QComboBox>(view, "frameRateMenu");
        rate->setCurrentText(QStringLiteral("25 fps"));
        Q_EMIT rate->activated(rate->currentIndex());
        QVERIFY(shown(view, "preserveDuration"));
        QCOMPARE(child<QCheckBox>(view, "preserveDuration")->toolTip(),
                 QStringLiteral("Keeps the clip length the same when changing frame rate."));
        auto* aspect = child<QComboBox>(view, "aspectMenu");
        // The square has a wording of its own; the other ratio is described by the note that
        // mentions orientation.
        const std::pair<QString, QString> crops[] = {
            {"Square (1:1)", "Center-crops to a true 1:1 square."},
            {"16:9 / 9:16",
             "Center-crops to the selected aspect ratio while keeping the image orientation."}};
        for (const auto& [choice, text] : crops) {
            aspect->setCurrentText(choice);
            Q_EMIT aspect->activated(aspect->currentIndex());
            QCOMPARE(child<QLabel>(view, "cropNote")->text(), text);
        }
        click(view, "imageFormat_public.heic");
        click(view, "removeBackground");
        QCOMPARE(child<QLabel>(view, "transparencyNote")->text(),
                 QStringLiteral(
                     "HEIC does not keep transparency, so removed backgrounds will be flattened to white."));
        // Leaving advanced mode keeps what it hid.
        click(view, "advancedButton");
        // Both values were set with controls of the advanced mode, so reading them after the
        // switch shows that hiding a control does not reset its option.
        QCOMPARE(view->options().resolution, VideoResolution::hd720);
        QVERIFY(view->options().removeImageBackground);
    }

    void imageQualityIsClamped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("above") << "150" << 100;
        QTest::newRow("below") << "-5" << 0;
        QTest::newRow("within") << "42" << 42;
        // Text that is no number is not turned into zero: the value from before, 90, stays and is
        // written back into the field.
        QTest::newRow("not a number") << "abc" << 90;
    }
    void imageQualityIsClamped() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        ConversionOptionsView* view = sheet(filesOf("i1"));
        click(view, "imageFormat_public.jpeg");
        auto* field = child<QLineEdit>(view, "imageQualityField");
        field->setText(typed);
        // setText() does not count as an edit, so the signal that ends typing is sent by hand to
        // make the sheet take the value.
        Q_EMIT field->editingFinished();
        QCOMPARE(view->options().imageQuality, stored);
        // The field is rewritten with what was stored: typing 150 leaves 100 in the field, and
        // "-5" leaves 0.
        QCOMPARE(field->text(), QString::number(stored));
        // Three steps of one in the direction that tests the limit where there is one: 42 goes to
        // 45 and 90 to 93, while 100 stays at 100 going up and 0 stays at 0 going down.
        for (int i = 0; i < 3; ++i)
            click(view, stored == 0 ? "qualityDown" : "qualityUp");
        QCOMPARE(view->options().imageQuality, stored == 0 ? 0 : std::min(stored + 3, 100));
    }

    void imageFormatChipsAreTheWritableOnes() {
        ConversionOptionsView* view = sheet(filesOf("i1"));
        QStringList chips;
        for (auto* chip : view->findChildren<QPushButton*>()) {
            if (chip->objectName().startsWith(QStringLiteral("imageFormat_")))
                chips.append(chip->text());
        }
        QStringList expected;
        for (const ImageOutputFormat format : availableImageFormats())
            expected.append(ConversionOptionNames::name(format));
        // The order is compared too, so the chips have to be created in the order of the list of
        // available formats.
        QCOMPARE(chips, expected);
        // Keeps the comparison above from passing with two empty lists.
        QVERIFY(chips.contains(QStringLiteral("PNG")));
    }

    // The folder modes need a folder; overwrite needs none.
    void outputFolderGatesConvert() {
        // Only one answer is prepared, so the second time the folder panel is opened it counts as
        // cancelled.
        m_prompts->folderAnswers = {path("out")};
        ConversionOptionsView* view = sheet(filesOf("i1"));
        auto* convert = child<QPushButton>(view, "convertButton");
        // The hint, the disabled button and the missing clear button are one state seen in three
        // places, and they must change together.
        auto expectMissing = [&](bool missing) {
            QCOMPARE(shown(view, "folderHint"), missing);
            QCOMPARE(convert->isEnabled(), !missing);
            QCOMPARE(shown(view, "clearFolder"), !missing);
        };
        QCOMPARE(child<QLabel>(view, "outputFolderLabel")->text(), QStringLiteral("No folder chosen"));
        expectMissing(true);
        // Return is tried first while no folder is set. The sheet must stay open, just as it would
        // with a click on the disabled button.
        QTest::keyClick(convert, Qt::Key_Return);
        QCOMPARE(m_closes, 0);
        click(view, "chooseFolder");
        QCOMPARE(m_prompts->folderPanels.size(), 1);
        QCOMPARE(m_prompts->folderPanels.first().prompt, QStringLiteral("Select Output Folder"));
        expectMissing(false);
        QCOMPARE(child<QLabel>(view, "outputFolderLabel")->toolTip(), path("out"));
        click(view, "chooseFolder"); // cancelled: nothing changes
        expectMissing(false);
        click(view, "clearFolder");
        expectMissing(true);
        click(view, "outputMode_mirrorTree");
        QVERIFY(shown(view, "mirrorNote"));
        QCOMPARE(child<QLabel>(view, "mirrorNote")->text(),
                 QStringLiteral("Recreates the original folder structure inside your chosen folder."));
        // The folder was cleared above, so this shows that overwriting enables Convert without one
        // and takes the hint away along with the folder row.
        click(view, "outputMode_overwrite");
        QVERIFY(!shown(view, "outputFolderRow"));
        QVERIFY(!shown(view, "mirrorNote"));
        QVERIFY(shown(view, "overwriteWarning"));
        QCOMPARE(convert->isEnabled(), true);
        QVERIFY(!shown(view, "folderHint"));
        // The shelf name comes from the title that sheet() passes in, "Photos".
        QCOMPARE(child<QLabel>(view, "newShelfNote")->text(),
                 QStringLiteral("Converted files will appear on a new shelf: \"Photos \u2014 Converted\""));
        // Return starts it once Convert is enabled.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(m_closes, 1);
        // The sheet closes at once, but the completion comes later from the event loop. It comes
        // even though the only source does not exist.
        QTRY_COMPARE_WITH_TIMEOUT(m_done->calls, 1, 30000);
    }

    void defaultsSavedOnlyOnConvertAndReadBack() {
        ConversionOptionsView* view = sheet(filesOf("a1i1"));
        click(view, "audioFormat_m4a");
        click(view, "imageFormat_public.jpeg");
        click(view, "saveAsDefault");
        // The box to save as default is ticked, yet cancelling must store nothing: the audio
        // format in the settings is still WAV although M4A was chosen.
        click(view, "cancelButton");
        QCOMPARE(m_closes, 1);
        QCOMPARE(AppSettings::shared().convDefaultAudioFormat(), AudioOutputFormat::wav);

        // Written before the next sheet is built, because a sheet takes its starting options from
        // the settings at that time.
        AppSettings::shared().setConvDefaultOutputFolder(QUrl::fromLocalFile(path("old defaults")));
        view = sheet(filesOf("a1i1"));
        QCOMPARE(view->options().outputFolder,
                 std::optional<QUrl>(QUrl::fromLocalFile(path("old defaults"))));
        click(view, "audioFormat_aiff");
        click(view, "imageFormat_public.tiff");
        click(view, "outputMode_overwrite");
        click(view, "clearFolder");
        // Pressing the chosen mode a second time keeps it; the modes are a choice, not a switch,
        // and the stored mode below is still overwrite.
        click(view, "outputMode_overwrite");
        click(view, "saveAsDefault");
        click(view, "convertButton");
        // The second close in this test, as the counter runs on across sheets.
        QCOMPARE(m_closes, 2);
        QCOMPARE(AppSettings::shared().convDefaultAudioFormat(), AudioOutputFormat::aiff);
        QCOMPARE(AppSettings::shared().convDefaultImageFormat(), ImageOutputFormat::tiff);
        QCOMPARE(AppSettings::shared().convDefaultOutputMode(), ConversionOutputMode::overwrite);
        QVERIFY(AppSettings::shared().convDefaultOutputFolder().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_done->calls, 1, 30000);
        // The sources do not exist, so the run completes with nothing converted.
        QVERIFY(m_done->outputs.isEmpty());

        view = sheet(filesOf("a1i1"));
        QCOMPARE(view->options().audioFormat, AudioOutputFormat::aiff);
        QCOMPARE(view->options().imageFormat, ImageOutputFormat::tiff);
        QCOMPARE(view->options().outputMode, ConversionOutputMode::overwrite);
        // A cleared folder is stored as an empty URL and must come back as no folder at all. Read
        // back as an empty URL it would count as a chosen folder.
        QVERIFY(!view->options().outputFolder);
        // The options without a stored default start from fixed values.
        QCOMPARE(view->options().mp3Bitrate, 320);
        QVERIFY(view->options().preserveDuration);
    }

    void overwriteStillMakesTheStoredFolder() {
        const QString gone = path("gone/deeper");
        // Stored before the sheet is built, so the sheet starts with a folder that does not exist
        // on disk, nor does its parent.
        AppSettings::shared().setConvDefaultOutputFolder(QUrl::fromLocalFile(gone));
        ConversionOptionsView* view = sheet(filesOf("i1"));
        click(view, "outputMode_overwrite");
        click(view, "convertButton");
        // Checked right after the click without waiting, so the folder and its parent have to be
        // made before the conversion is under way.
        QVERIFY(QFileInfo(gone).isDir());
        QTRY_COMPARE_WITH_TIMEOUT(m_done->calls, 1, 30000);
        // The folder is handed on even in overwrite mode, so whoever receives the result gets both
        // values and has to look at the mode.
        QCOMPARE(m_done->folder, std::optional<QUrl>(QUrl::fromLocalFile(gone)));
        QCOMPARE(m_done->mode, std::optional(ConversionOutputMode::overwrite));
    }

    // Whether the MP3 encoder is looked for, and what the user hears when it is missing.
    void missingEncoderStopsBeforeAnythingStarts_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("asSound");
        QTest::addColumn<bool>("lookedUp");
        // The encoder matters only when sound files will be written: with audio among the files,
        // or with videos turned into sound. In the other rows MP3 is selected as well, but nothing
        // would use it.
        QTest::newRow("audio") << "a1i1" << false << true;
        QTest::newRow("only images") << "i2" << false << false;
        QTest::newRow("videos kept as video") << "v1" << false << false;
        QTest::newRow("videos made into sound") << "v1" << true << true;
    }
    void missingEncoderStopsBeforeAnythingStarts() {
        QFETCH(QString, kinds);
        QFETCH(bool, asSound);
        QFETCH(bool, lookedUp);
        int lookups = 0;
        // Counts how often it is asked and reports that no encoder was found, so the outcome does
        // not depend on what is installed on the machine. It refers to the local counter, which is
        // why cleanup() removes it.
        ConversionOptionsView::setLameLookup([&lookups]() -> std::optional<QString> {
            ++lookups;
            return std::nullopt;
        });
        // The scratch folders are listed beforehand and compared later, so leftovers from other
        // runs do not disturb the check; only a folder added by this click would.
        const QDir scratch(AppPaths::applicationSupport() + QStringLiteral("/ConversionTemp"));
        const QStringList before = scratch.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ConversionOptionsView* view = sheet(filesOf(kinds));
        click(view, "outputMode_overwrite");
        if (asSound)
            click(view, "videoAsAudioOnly");
        // Where the sheet has no MP3 chip the format is set in the model, so every row reaches
        // Convert with MP3 selected and only the media decide about the lookup.
        if (view->findChild<QWidget*>("audioFormat_mp3"))
            click(view, "audioFormat_mp3");
        else
            view->model()->edit([](ConversionOptions& o) { o.audioFormat = AudioOutputFormat::mp3; });
        click(view, "convertButton");
        QCOMPARE(lookups, lookedUp ? 1 : 0);
        // The sheet closes in both cases, with the encoder missing or not needed.
        QCOMPARE(m_closes, 1);
        if (lookedUp) {
            QCOMPARE(m_prompts->warnings.size(), 1);
            QCOMPARE(m_prompts->warnings.first().first, ConversionOptionsView::missingEncoderTitle());
            // Compared without waiting: with the encoder missing the handler is called during the
            // click, with no outputs but with the chosen mode. In the other branch the conversion
            // really starts, so the call has to be waited for.
            QCOMPARE(m_done->calls, 1);
            QVERIFY(m_done->outputs.isEmpty());
            QCOMPARE(m_done->mode, std::optional(ConversionOutputMode::overwrite));
            QCOMPARE(scratch.entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
        } else {
            QVERIFY(m_prompts->warnings.isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(m_done->calls, 1, 30000);
        }
    }

    void convertHandsTheOutputsBack() {
        writeAudio("job/tone.wav");
        writeImage("job/pic.png");
        ShelfProgressState progress;
        ConversionOptionsView* view = scan({"job/tone.wav", "job/pic.png"}, &progress);
        QVERIFY(view);
        // No output mode is pressed here, so the default one applies. It needs a folder, without
        // which the click on Convert would do nothing.
        m_prompts->folderAnswers = {path("job out")};
        click(view, "chooseFolder");
        click(view, "audioFormat_aiff");
        click(view, "convertButton");
        // Both this and the running progress are checked before the event loop gets a turn: the
        // panel leaves and the progress starts within the click.
        QVERIFY(!ConversionOptionsWindowController::shared().panel()->isVisible());
        QVERIFY(progress.phase().isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(m_done->calls, 1, 60000);
        QCOMPARE(m_done->outputs.size(), 2);
        for (const QUrl& output : std::as_const(m_done->outputs))
            QVERIFY2(QFileInfo(output.toLocalFile()).isFile(), qPrintable(output.toString()));
        // Outputs come back in the order of the sources, the audio file before the picture.
        QCOMPARE(m_done->outputs.first().fileName(), QStringLiteral("tone.aiff"));
        QCOMPARE(m_done->mode, std::optional(ConversionOutputMode::flatFolder));
        QCOMPARE(m_done->folder, std::optional<QUrl>(QUrl::fromLocalFile(path("job out"))));
        // By the time the handler has been called the progress has already returned to idle.
        QCOMPARE(progress.phase().kind(), ShelfProgressState::Phase::Case::idle);
    }

    void presetsSaveReplaceAndRemove() {
        ConversionOptionsView* view = sheet(filesOf("a1"));
        ToolPresetBar* bar = view->presetBar();
        QVERIFY(shown(view, "noneSaved"));
        // Goes the way of the user: open the popover, type, save. The field is looked up anew each
        // time and under the popover, which the bar hands out separately.
        auto save = [&](const QString& name) {
            bar->beginSavePreset();
            auto* field = child<QLineEdit>(bar->savePopover(), "presetNameField");
            field->setText(name);
            bar->savePreset();
        };
        click(view, "audioFormat_mp3");
        // Spaces and tabs around the name are trimmed before it is stored.
        save(QStringLiteral("  Podcast\t"));
        QCOMPARE(m_presets->conversionPresets().size(), 1);
        // A copy, because the stored entry is replaced below and its id is needed to compare with.
        const ConversionPreset first = m_presets->conversionPresets().first();
        QCOMPARE(first.name, QStringLiteral("Podcast"));
        QCOMPARE(first.audioFormat, QStringLiteral("mp3"));
        save(QStringLiteral("Archive"));
        click(view, "audioFormat_m4a");
        // The same name replaces the preset where it stands: the count stays at 2, and the first
        // entry keeps its id while its format changes from MP3 to M4A.
        save(QStringLiteral("Podcast"));
        QCOMPARE(m_presets->conversionPresets().size(), 2);
        QCOMPARE(m_presets->conversionPresets().first().id, first.id);
        QCOMPARE(m_presets->conversionPresets().first().audioFormat, QStringLiteral("m4a"));
        // Upper and lower case make different names, so this adds a third preset instead of
        // replacing the first.
        save(QStringLiteral("podcast"));
        QCOMPARE(m_presets->conversionPresets().size(), 3);
        // Return in the name field saves; it does not start the conversion.
        click(view, "outputMode_overwrite");
        // Overwrite mode has just enabled Convert without a folder, so Return could start the
        // conversion if the field let it through. No close counted afterwards shows that it did
        // not.
        bar->beginSavePreset();
        auto* field = child<QLineEdit>(bar->savePopover(), "presetNameField");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Typed"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(m_presets->conversionPresets().size(), 4);
        QCOMPARE(m_closes, 0);
        // A name of blanks only is empty once trimmed. Nothing is saved and the popover stays open
        // for another try, so the test has to close it.
        save(QStringLiteral("   "));
        QCOMPARE(m_presets->conversionPresets().size(), 4);
        QVERIFY(bar->showSavePresetPopover());
        bar->cancelSavePreset();

        // A saved preset comes back from the stored list.
        PresetStore reloaded(*m_presetDefaults);
        QCOMPARE(reloaded.conversionPresets().size(), 4);
        QCOMPARE(reloaded.conversionPresets().first().name, QStringLiteral("Podcast"));

        while (!m_presets->conversionPresets().isEmpty()) {
            const ConversionPreset preset = m_presets->conversionPresets().first();
            // The first remove button found belongs to the first preset, which the tooltip
            // confirms before it is pressed.
            auto* remove = bar->findChild<QToolButton*>(QStringLiteral("presetRemove"));
            QVERIFY(remove);
            QCOMPARE(remove->toolTip(), QStringLiteral("Remove preset \"") + preset.name + QLatin1Char('"'));
            remove->click();
            // Widgets given to deleteLater() would otherwise still be found by the next lookup.
            // Sending the deletions now makes sure that the next round gets a button of the
            // rebuilt list.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(m_presets->conversionPresets().isEmpty() ||
                    m_presets->conversionPresets().first().id != preset.id);
        }
        QVERIFY(m_presets->conversionPresets().isEmpty());
        QVERIFY(shown(view, "noneSaved"));
    }

    // Raw values that are no case of their type fall back or leave the option alone.
    void presetsAppliedByTheirRules() {
        ConversionOptionsView* view = sheet(filesOf("a1v1i1"));
        // Values other than the usual starting ones, so that an option left alone can be told from
        // one that fell back to a default.
        view->model()->edit([](ConversionOptions& o) {
            o.channels = AudioChannels::mono;
            o.videoFormat = VideoOutputFormat::h265;
        });
        // Starts from a valid preset and then spoils single fields, so each result below can be
        // traced to one field. "flac" falls back to WAV and "44.1" to the original rate, while
        // "5.1" and "av1" leave mono and H.265 as they were.
        ConversionPreset preset = ConversionSheetState::makePreset(view->options(), QStringLiteral("odd"));
        preset.audioFormat = QStringLiteral("flac");
        preset.channels = QStringLiteral("5.1");
        preset.videoFormat = QStringLiteral("av1");
        // Out of range but still a number: it is limited to 100, not refused.
        preset.imageQuality = 150;
        // The portrait spelling of the ratio is understood as the same option as 16:9.
        preset.imageDimensions = QStringLiteral("9:16");
        preset.sampleRate = QStringLiteral("44.1");
        preset.mp3Bitrate = 96;
        preset.videoAsAudioOnly = true;
        preset.outputMode = QStringLiteral("mirrorTree");
        view->applyPreset(preset);
        // A copy is needed here, because the next sheet() call destroys this view.
        const ConversionOptions o = view->options();
        QCOMPARE(o.audioFormat, AudioOutputFormat::wav);
        QCOMPARE(o.sampleRate, AudioSampleRate::original);
        QCOMPARE(o.channels, AudioChannels::mono);
        QCOMPARE(o.videoFormat, VideoOutputFormat::h265);
        QCOMPARE(o.imageQuality, 100);
        QCOMPARE(o.imageDimensions, ImageDimensionsPreset::sixteenByNine);
        QCOMPARE(o.mp3Bitrate, 96);
        QCOMPARE(o.outputMode, ConversionOutputMode::mirrorTree);
        QVERIFY(shown(view, "audioSection"));

        // Made and applied again, a preset restores every option.
        ConversionOptionsView* other = sheet(filesOf("i1"));
        other->applyPreset(ConversionSheetState::makePreset(o, QStringLiteral("copy")));
        QCOMPARE(ConversionSheetState::makePreset(other->options(), "x").toJson().value("audioFormat"),
                 ConversionSheetState::makePreset(o, "x").toJson().value("audioFormat"));
        QJsonObject mine = ConversionSheetState::makePreset(other->options(), "x").toJson();
        QJsonObject theirs = ConversionSheetState::makePreset(o, "x").toJson();
        // Each preset made gets its own id, so the ids are taken out; everything else in the JSON,
        // the name included, has to match.
        mine.remove("id");
        theirs.remove("id");
        QCOMPARE(mine, theirs);
        // Only images found, but the preset made videos into sound: AUDIO is shown.
        QVERIFY(shown(other, "audioSection"));
    }

    void initialPresetAppliedOnceWhenShown() {
        // Made from the defaults and changed in one field, so the audio format alone shows whether
        // the preset was applied.
        ConversionPreset preset = ConversionSheetState::makePreset(
            ConversionSheetState::fromDefaults(AppSettings::shared()), QStringLiteral("start"));
        preset.audioFormat = QStringLiteral("m4a");
        ConversionOptionsView* view = sheet(filesOf("a1"), preset);
        QCOMPARE(view->options().audioFormat, AudioOutputFormat::m4a);
        // Changed by hand after the preset. If showing the sheet again applied the preset once
        // more, the format would jump back to M4A.
        click(view, "audioFormat_wav");
        view->hide();
        view->show();
        QCOMPARE(view->options().audioFormat, AudioOutputFormat::wav);
    }

    // Each change that moves the sheet's rows moves them along its own spring, a frame at a time on the
    // scheduler: part of the way after 80 ms, the sheet's height with them, all the way once the spring
    // has settled, and nothing scheduled while the sheet rests.
    void rowsMoveAlongTheirChangesSpring_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("reveal");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        // Advanced has a slower spring of its own; the other changes share one set of values. The
        // expected heights are computed from these numbers, so they must match the springs the
        // sheet uses.
        QTest::newRow("Advanced") << "a1"
                                  << "advancedButton"
                                  << "noSettingsNoteReveal" << true << 0.28 << 0.85;
        QTest::newRow("file list") << "a1i1"
                                   << "fileListHeader"
                                   << "fileListReveal" << true << 0.25 << 0.825;
        // The one row that watches a section close: the bit depth row leaves when MP3 is chosen.
        QTest::newRow("MP3") << "a1"
                             << "audioFormat_mp3"
                             << "bitDepthRowReveal" << false << 0.25 << 0.825;
        QTest::newRow("H.264") << "v1"
                               << "videoFormat_h264"
                               << "qualityRowReveal" << true << 0.25 << 0.825;
        QTest::newRow("JPEG") << "i1"
                              << "imageFormat_public.jpeg"
                              << "imageQualityRowReveal" << true << 0.25 << 0.825;
        QTest::newRow("overwrite") << "a1"
                                   << "outputMode_overwrite"
                                   << "overwriteWarningReveal" << true << 0.25 << 0.825;
        QTest::newRow("sound of videos") << "v1"
                                         << "videoAsAudioOnly"
                                         << "audioSectionReveal" << true << 0.25 << 0.825;
    }
    void rowsMoveAlongTheirChangesSpring() {
        QFETCH(QString, kinds);
        QFETCH(QString, control);
        QFETCH(QString, reveal);
        QFETCH(bool, opens);
        QFETCH(double, response);
        QFETCH(double, damping);
        // Stored before the sheet is built, so the image quality row starts closed and the JPEG
        // row of the table really has something to open.
        m_settings->get().setConvDefaultImageFormat(ImageOutputFormat::png);
        // Has to exist before the sheet, so that the movement is scheduled on it and advances only
        // with advance().
        ScopedManualScheduler scheduler;
        ConversionOptionsView* view = sheet(filesOf(kinds));
        auto* row = child<ToolSectionReveal>(view, reveal);
        QVERIFY(row);
        QCOMPARE(row->isVisible(), !opens);
        QCOMPARE(scheduler->pendingCount(), 0);
        const SpringCurve spring(response, damping);
        // A closing row ends with no height to measure, so its full height is taken now. For an
        // opening row it is read after the spring has settled.
        const int shutHeight = opens ? 0 : row->height();
        const int before = view->sizeHint().height();
        // Heights are whole pixels and rounding can add up over nested rows, so two pixels either
        // way are allowed.
        const auto near = [](int height, double expected) { return qAbs(height - expected) <= 2; };

        click(view, control);
        // True in both directions: an opening row appears at once, and a closing one stays visible
        // until it has finished.
        QVERIFY(row->isVisible());
        QVERIFY(row->isMoving());
        scheduler->advance(80);
        // Lets the layouts pass the new row height on to the sheet before both are measured.
        QCoreApplication::processEvents();
        const int rowMiddle = row->height();
        const int middle = view->sizeHint().height();
        QVERIFY(row->isMoving());
        // Comes on top of the 80 ms already gone, so the clock is well past the end of the spring.
        scheduler->advance(spring.settleMs());
        QCoreApplication::processEvents();
        QVERIFY(!view->isMoving());
        QCOMPARE(scheduler->pendingCount(), 0);
        QCOMPARE(row->isVisible(), opens);
        const int full = opens ? row->height() : shutHeight;
        const int after = view->sizeHint().height();
        // With a height of zero the comparison below would hold for a row that never moved.
        QVERIFY2(full > 0, qPrintable(reveal));
        // The curve takes seconds, the scheduler milliseconds, so 80 ms is 0.080 here. With a
        // share of 0.6, a row 40 pixels high should stand near 24 when opening and near 16 when
        // closing.
        const double part = spring.valueAt(0.080);
        QVERIFY2(near(rowMiddle, full * (opens ? part : 1 - part)),
                 qPrintable(QStringLiteral("row %1 of %2").arg(rowMiddle).arg(full)));
        // The sheet follows its rows, up to the height where the options area starts to scroll instead.
        const QString sheetHeights =
            QStringLiteral("sheet %1 between %2 and %3").arg(middle).arg(before).arg(after);
        if (std::max(before, after) < ConversionOptionsView::maximumHeight) {
            QVERIFY2(near(middle, before + (after - before) * part), qPrintable(sheetHeights));
            // The tolerance alone would accept a sheet that jumped straight to its end when the
            // change is small, so a changing height must also lie strictly between the two.
            QVERIFY(before == after || (middle != before && middle != after));
        } else {
            // At the greatest height the sheet cannot follow its rows in proportion any more, so
            // only the direction and the bounds are checked.
            QVERIFY2(middle > std::min(before, after) && middle <= std::max(before, after),
                     qPrintable(sheetHeights));
        }
    }

    // Choosing MP3 moves the rows below the format chips and nothing at or above them: not the chips
    // beside it, not the header.
    void choosingAFormatMovesOnlyTheRowsBelow() {
        ScopedManualScheduler scheduler;
        // Stored before the scan, so the sheet opens on WAV and the click on MP3 is a real change.
        m_settings->get().setConvDefaultAudioFormat(AudioOutputFormat::wav);
        if (!QFileInfo::exists(path("formats/song.wav"))) {
            writeAudio("formats/song.wav");
            writeVideo("formats/clip.mp4");
        }
        // In its panel, which takes the sheet's height as it changes.
        ConversionOptionsView* view = scan({"formats/song.wav", "formats/clip.mp4"});
        QVERIFY(view);
        click(view, "advancedButton");
        // The advanced rows have to come to rest first; otherwise their movement would be mixed
        // with the one under test.
        scheduler->advance(SpringCurve(0.28, 0.85).settleMs());
        QCoreApplication::processEvents();
        const QStringList still{"summary",         "fileListHeader",  "audioFormat_wav", "audioFormat_aiff",
                                "audioFormat_mp3", "audioFormat_m4a", "sampleRateMenu"};
        QList<QRect> places;
        // Taken at rest and compared on every frame that follows, so even a shift that is undone
        // by the end is caught.
        for (const QString& name : still)
            places.append(placeIn(view, name));
        const int channels = placeIn(view, "channelsMenu").y();

        click(view, "audioFormat_mp3");
        const int settle = SpringCurve(0.25, 0.825).settleMs();
        QList<int> channelsOnTheWay;
        // Goes in frames of 16 ms and one frame beyond the settling time: for a spring of 500 ms
        // it makes 33 steps, 528 ms in all.
        for (int elapsed = 0; elapsed < settle + 16; elapsed += 16) {
            scheduler->advance(16);
            QCoreApplication::processEvents();
            for (qsizetype i = 0; i < still.size(); ++i)
                QVERIFY2(placeIn(view, still[i]) == places[i],
                         qPrintable(still[i] + u' ' + QString::number(placeIn(view, still[i]).x()) + u' ' +
                                    QString::number(placeIn(view, still[i]).width()) + u' ' +
                                    QString::number(places[i].x()) + u' ' +
                                    QString::number(places[i].width())));
            channelsOnTheWay.append(placeIn(view, "channelsMenu").y());
        }
        QVERIFY(!view->isMoving());
        const int channelsAfter = channelsOnTheWay.last();
        // The options of MP3 take less room here than those of WAV, so the channels menu ends
        // higher up than it began.
        QVERIFY(channelsAfter < channels);
        // On its way up the row passes through places between, not in one jump.
        QVERIFY(std::any_of(channelsOnTheWay.cbegin(), channelsOnTheWay.cend(),
                            [&](int y) { return y < channels && y > channelsAfter + 2; }));
    }

    // Every theme draws the whole sheet with all three kinds; BRIMVALE_SCREENSHOTS keeps the pictures.
    void drawnInEveryTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        // Rows come from the list of all themes, so a new theme is tested without a change here.
        for (const AppTheme theme : allCases<AppTheme>())
            QTest::newRow(qPrintable(rawValue(theme))) << theme;
    }
    void drawnInEveryTheme() {
        QFETCH(AppTheme, theme);
        m_settings->get().setTheme(theme);
        if (!QFileInfo::exists(path("look/song.wav"))) {
            writeAudio("look/song.wav", 65);
            writeVideo("look/clip.mp4");
            writeImage("look/photo with a rather long name for the list.png");
        }
        ScopedManualScheduler scheduler;
        // The settling time of the slower Advanced spring is used for every change in this test;
        // the check for movement in the loop would show if it were too short.
        const int settle = SpringCurve(0.28, 0.85).settleMs();
        ConversionOptionsView* view =
            scan({"look/song.wav", "look/clip.mp4", "look/photo with a rather long name for the list.png"});
        QVERIFY(view);
        QWidget* panel = ConversionOptionsWindowController::shared().panel();
        const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
        // The steps build on one another on a single sheet: first fresh, then with two sections on
        // their way in, then the same two at rest, and last the list closed again with the image
        // options open.
        for (const QString& step : {QString(), QStringLiteral("-switching"), QStringLiteral("-advanced"),
                                    QStringLiteral("-output")}) {
            if (step == QStringLiteral("-switching")) {
                // Advanced and the file list on their way in.
                click(view, "advancedButton");
                // Starts a second movement while the first is still running, so the picture
                // catches both springs part of the way.
                click(view, "fileListHeader");
                scheduler->advance(96);
                QVERIFY(view->isMoving());
            } else if (step == QStringLiteral("-advanced")) {
                scheduler->advance(settle);
            } else if (!step.isEmpty()) {
                click(view, "fileListHeader");
                click(view, "imageFormat_public.jpeg");
                click(view, "removeBackground");
                scheduler->advance(settle);
                auto* area = child<QScrollArea>(view, "optionsArea");
                // Scrolls to the last row, so the picture shows the output section, which lies
                // below the visible part when all options are open.
                area->ensureWidgetVisible(child(view, "defaultsNoteRow"));
            }
            QApplication::processEvents();
            QCOMPARE(view->isMoving(), step == QStringLiteral("-switching"));
            if (!view->isMoving()) {
                // At rest every open section has all the room it asks for, though the panel is at its
                // tallest and the options area gives way.
                for (ToolSectionReveal* reveal : view->findChildren<ToolSectionReveal*>()) {
                    // Closed sections have no room and are not meant to have any, so they are
                    // passed over.
                    if (!reveal->isVisibleTo(view))
                        continue;
                    // Sections with wrapped text need a height that depends on their width; asking
                    // for the plain size hint would give the wrong number for those.
                    const int asked = reveal->hasHeightForWidth() ? reveal->heightForWidth(reveal->width())
                                                                  : reveal->sizeHint().height();
                    QVERIFY2(reveal->height() == asked,
                             qPrintable(reveal->objectName() + u' ' + QString::number(reveal->height()) +
                                        u' ' + QString::number(asked)));
                }
            }
            // Every text of the options stands whole inside the area's width, on a fresh sheet and after
            // the folder was chosen and cleared again.
            auto* area = child<QScrollArea>(view, "optionsArea");
            // Done once, on the fresh sheet. The chosen path is the longest text this row gets,
            // and clearing it afterwards checks that the width recovers.
            if (step.isEmpty()) {
                m_prompts->folderAnswers = {path("look/out")};
                click(view, "chooseFolder");
                QVERIFY(shown(view, "clearFolder"));
                QCOMPARE(PictureChecks::textsPastTheSides(area->widget(), area->viewport()), QStringList());
                click(view, "clearFolder");
                QApplication::processEvents();
            }
            // Any sideways scrolling would mean that the content is wider than the area, even if
            // each text by itself were whole.
            QCOMPARE(area->horizontalScrollBar()->value(), 0);
            QCOMPARE(PictureChecks::cutTexts(area->widget()), QStringList());
            QCOMPARE(PictureChecks::textsPastTheSides(area->widget(), area->viewport()), QStringList());
            const QImage image = panel->grab().toImage();
            QVERIFY(!image.isNull());
            QCOMPARE(image.width(), panel->width());
            // Compares the lightness of the picture with what the theme should be, so a panel
            // drawn in the colours of the opposite kind of theme fails.
            QVERIFY2(PictureGround::is(image, ToolWindowStyle::isDark(theme)),
                     qPrintable(step + u' ' + QString::number(PictureGround::lightness(image))));
            // Pictures are written only when the variable names a folder; theme and step go into
            // the file name, so no picture overwrites another.
            if (!folder.isEmpty())
                QVERIFY(image.save(folder + QStringLiteral("/convert-") + rawValue(theme) + step +
                                   QStringLiteral(".png")));
        }
    }
};

QTEST_MAIN(TestConversionOptionsWindow)
#include "tst_conversionoptionswindow.moc"
