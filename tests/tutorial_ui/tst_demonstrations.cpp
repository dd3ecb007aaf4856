// Every demonstration's script on the manual clock: at the moments its topic's scene names, the
// fields of the demonstration and of its miniature views hold what the scene shows.
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "tutorial_ui/Demonstration.h"
#include "tutorial_ui/TutorialKeyCap.h"
#include "tutorial_ui/TutorialTopicPage.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

namespace {
// "field" is a field of the demonstration; "view.property" a property of its child of that name.
QVariant read(Demonstration* demonstration, const QString& key) {
    // Splits at the first dot: "Work.count" reads the property count of the child Work, and
    // "key-Ctrl.active" reads active of the child key-Ctrl.
    const qsizetype dot = key.indexOf(u'.');
    if (dot < 0)
        return demonstration->state(key);
    const QObject* child = demonstration->findChild<QObject*>(key.left(dot));
    // A missing child yields a text that matches no expected value and names the child in the
    // failure message.
    if (!child)
        return QStringLiteral("<no view %1>").arg(key.left(dot));
    // An unknown property name gives an invalid QVariant, which the text comparison in same()
    // turns down.
    return child->property(key.mid(dot + 1).toLatin1().constData());
}

// The expected value's type picks the comparison. Lists are compared item by item and everything
// else as text, so a bool true equals "true" and a number 105.0 equals 105.
bool same(const QVariant& actual, const QVariant& expected) {
    if (expected.typeId() == QMetaType::QStringList)
        return actual.toStringList() == expected.toStringList();
    if (expected.typeId() == QMetaType::QVariantList)
        return actual.toList() == expected.toList();
    // An invalid QVariant also converts to an empty text, so without isValid() a misspelt field
    // would pass wherever an empty name is expected.
    return actual.isValid() && actual.toString() == expected.toString();
}

// Used for failure messages. QVariant::toString() does not render a list of several items, so
// lists are joined here, as in [0, 1, 2].
QString shownText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) + QLatin1Char(']');
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts << item.toString();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return value.toString();
}

using Moment = std::pair<QString, QVariant>;

// Writes one data row; the order of the values has to match the columns topic, seconds and
// expected.
void row(const char* name, TutorialTopic::Case topic, double seconds,
         std::initializer_list<Moment> expected) {
    QTest::newRow(name) << int(topic) << seconds << QList<Moment>(expected);
}

// Builds a QVariantList, so that same() compares the indices one by one.
QVariantList ints(std::initializer_list<int> values) {
    QVariantList list;
    for (int value : values)
        list << value;
    return list;
}
} // namespace

// The comma inside std::pair<QString, QVariant> would split the macro's argument in two, which the
// alias Moment avoids.
Q_DECLARE_METATYPE(QList<Moment>)

class TestDemonstrations final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fixed theme keeps the painted pages independent of the desktop's own setting.
    void initTestCase() { TutorialColors::setThemeForTesting(AppTheme::dark); }

    // Times are seconds on the manual clock since the page was shown. Each row gets a new page and
    // clock, so rows do not build on one another and can be moved or removed singly.
    void momentsOfEachScript_data() {
        QTest::addColumn<int>("topic");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QList<Moment>>("expected");
        // Bools are written as text because same() compares them by what QVariant::toString()
        // gives.
        const QString t = QStringLiteral("true");
        const QString f = QStringLiteral("false");

        using T = TutorialTopic;
        row("overview on screen", T::overview, 0,
            {{"barGlow", t},
             {"firstShelfVisible", f},
             {"secondShelfVisible", f},
             {"Work.count", 3},
             {"Assets.count", 3}});
        row("overview first shelf", T::overview, 0.3, {{"firstShelfVisible", t}, {"secondShelfVisible", f}});
        row("overview both shelves", T::overview, 0.5, {{"firstShelfVisible", t}, {"secondShelfVisible", t}});

        row("create popup opens", T::createShelf, 0,
            {{"popupVisible", t}, {"typedName", ""}, {"shelfVisible", f}});
        // One letter at 0.3 s and three at 0.4 s make about 0.05 s a letter. At that pace the 13
        // characters of "Client Assets" are complete near 0.9 s, just before the next sample at
        // 0.95 s.
        row("create first letter", T::createShelf, 0.3, {{"typedName", "C"}});
        row("create three letters", T::createShelf, 0.4, {{"typedName", "Cli"}});
        row("create name typed", T::createShelf, 0.95,
            {{"typedName", "Client Assets"}, {"selectedColor", 1}});
        row("create last colour", T::createShelf, 1.5, {{"selectedColor", 4}, {"popupVisible", t}});
        row("create shelf shown", T::createShelf, 1.9,
            {{"popupVisible", f},
             {"shelfVisible", t},
             {"createdShelf.name", "Client Assets"},
             {"createdShelf.count", 0}});

        // The highlight surrounds the landing: off at 0.39 s, on with no file at 0.5 s, still on
        // with one file at 0.6 s, off again by 0.9 s.
        row("drop before", T::dropFiles, 0.39, {{"glow", f}, {"Project.count", 0}, {"dimmed0", f}});
        row("drop first highlight", T::dropFiles, 0.5, {{"glow", t}, {"Project.count", 0}});
        row("drop first lands", T::dropFiles, 0.6,
            {{"glow", t},
             {"Project.count", 1},
             {"dimmed0", t},
             {"dimmed1", f},
             {"Project.highlightDrop", t}});
        row("drop first highlight off", T::dropFiles, 0.9, {{"glow", f}, {"Project.count", 1}});
        row("drop second lands", T::dropFiles, 1.2, {{"Project.count", 2}, {"dimmed1", t}, {"dimmed2", f}});
        // The names are compared in order, so the files also have to land in the sequence report,
        // photo, data.
        row("drop all landed", T::dropFiles, 2.31,
            {{"glow", f},
             {"dimmed2", t},
             {"Project.fileNames", QStringList{"report.pdf", "photo.png", "data.csv"}}});

        row("paste start", T::paste, 0.1,
            {{"clipboardVisible", f}, {"Inbox.fileNames", QStringList{"readme.md"}}, {"key-Ctrl.active", f}});
        row("paste badges", T::paste, 0.5,
            {{"clipboardVisible", t},
             {"textBadge.text", "Text -> .txt"},
             {"imagesBadge.text", "Images -> .png"}});
        // The shelf must not glow while the keys are held. The next row has the keys up and the
        // glow on, and the one after has the file in and the glow off.
        row("paste keys down", T::paste, 0.8, {{"key-Ctrl.active", t}, {"key-V.active", t}, {"glow", f}});
        row("paste keys up", T::paste, 1.0, {{"key-Ctrl.active", f}, {"key-V.active", f}, {"glow", t}});
        row("paste landed", T::paste, 1.2,
            {{"glow", f},
             {"Inbox.count", 2},
             {"Inbox.fileNames", QStringList{"readme.md", "Pasted Text 171233.txt"}}});

        row("selection nothing yet", T::selection, 0.3, {{"card.count", 0}, {"key-Shift.active", f}});
        // Indices start at 0, so this is the second file. In this scene the count follows the
        // selection: 0 before the click, 1 here and 5 once all are selected.
        row("selection click", T::selection, 0.4, {{"card.selected", ints({1})}, {"card.count", 1}});
        row("selection shift range", T::selection, 1.0,
            {{"card.selected", ints({1, 2, 3})},
             {"key-Shift.active", t},
             {"key-Ctrl.active", f},
             {"key-Space.active", f}});
        row("selection select all", T::selection, 1.7,
            {{"card.selected", ints({0, 1, 2, 3, 4})},
             {"key-Shift.active", f},
             {"key-Ctrl.active", t},
             {"key-A.active", t}});
        // Keys of the step before are checked to be up again, so a key cap left active shows up as
        // a failure.
        row("selection quick look", T::selection, 2.4,
            {{"key-Ctrl.active", f},
             {"key-A.active", f},
             {"key-Space.active", t},
             {"quickLookVisible", t},
             {"quickLookText", "5 files selected"},
             {"card.liftSelection", f}});
        // Lifting begins after the quick look has closed, and the selection of five has to survive
        // it.
        row("selection lifted", T::selection, 3.0,
            {{"quickLookVisible", f}, {"card.liftSelection", t}, {"key-Space.active", f}, {"card.count", 5}});

        row("drag at rest", T::dragBehavior, 0.5,
            {{"dragging", f},
             {"modeLabel", "Default Copy"},
             {"destinationCaption", "Dropped and kept"},
             {"keyText", "No modifier: use the saved default"},
             {"Exports.fileNames", QStringList{"master.mov"}}});
        row("drag copies", T::dragBehavior, 1.0, {{"dragging", t}, {"optionHeld", f}, {"key-Alt.active", f}});
        // Holding Alt changes the label, the caption and the key text together, while the
        // destination does not glow until the drop in the next row.
        row("drag with Alt moves", T::dragBehavior, 1.5,
            {{"optionHeld", t},
             {"key-Alt.active", t},
             {"modeLabel", "Temporarily Move"},
             {"destinationCaption", "Dropped and removed"},
             {"keyText", "Alt flips Copy into Move for this drag"},
             {"destinationGlow", f}});
        row("drag lands", T::dragBehavior, 2.2,
            {{"destinationGlow", t}, {"optionHeld", t}, {"key-Alt.active", t}});

        row("presets at rest", T::presets, 0.5,
            {{"showSavePopover", f},
             {"typedName", ""},
             {"presets", QStringList{"Social MP4", "Client Review"}},
             {"selectedPreset", "Social MP4"},
             {"format", "MP4"},
             {"quality", "1080p"},
             {"output", "Converted shelf"}});
        // The popover opens with nothing typed; the first letter is due by 1.01 s.
        row("presets popover, placeholder", T::presets, 0.65, {{"showSavePopover", t}, {"typedName", ""}});
        row("presets first letter", T::presets, 1.01, {{"typedName", "P"}});
        row("presets one word", T::presets, 1.45, {{"typedName", "Podcast"}});
        // The whole name is typed but the list still has two presets. Saving, sampled at 2.01 s,
        // has to add the third, select it and switch format, quality and output together.
        row("presets name typed", T::presets, 1.75,
            {{"typedName", "Podcast AAC"}, {"presets", QStringList{"Social MP4", "Client Review"}}});
        row("presets saved", T::presets, 2.01,
            {{"showSavePopover", f},
             {"presets", QStringList{"Social MP4", "Client Review", "Podcast AAC"}},
             {"selectedPreset", "Podcast AAC"},
             {"format", "AAC"},
             {"quality", "48 kHz"},
             {"output", "Overwrite"}});

        row("favorites at rest", T::favorites, 0.3,
            {{"starGlow", f}, {"menuVisible", f}, {"zipPinned", f}, {"flattenPinned", f}});
        row("favorites star glows", T::favorites, 0.4, {{"starGlow", t}, {"menuVisible", f}});
        row("favorites menu open", T::favorites, 1.0,
            {{"menuVisible", t}, {"zipPinned", f}, {"flattenPinned", f}});
        // The two pins come one after the other while the menu stays open: zip alone at 1.1 s,
        // both at 1.7 s.
        row("favorites zip pinned", T::favorites, 1.1, {{"zipPinned", t}, {"flattenPinned", f}});
        row("favorites both pinned", T::favorites, 1.7,
            {{"zipPinned", t}, {"flattenPinned", t}, {"menuVisible", t}});
        row("favorites menu closed", T::favorites, 1.85, {{"menuVisible", f}, {"zipRunning", f}});
        row("favorites zip runs", T::favorites, 2.2, {{"zipRunning", t}, {"zipSucceeded", f}});
        // Running and succeeded exclude each other, so the first must be cleared by the time the
        // second is set.
        row("favorites zip done", T::favorites, 2.86,
            {{"zipRunning", f}, {"zipSucceeded", t}, {"contextMenuVisible", f}});
        row("favorites right-click menu", T::favorites, 3.4,
            {{"contextMenuVisible", t}, {"zipSucceeded", t}});

        row("screenshot at rest", T::screenshot, 0.3,
            {{"flash", f},
             {"thumbnailVisible", f},
             {"arrowVisible", f},
             {"glow", f},
             {"Screenshots.count", 0}});
        row("screenshot flash", T::screenshot, 0.55, {{"flash", t}, {"thumbnailVisible", f}});
        row("screenshot flash over", T::screenshot, 0.7, {{"flash", f}, {"thumbnailVisible", f}});
        row("screenshot thumbnail", T::screenshot, 0.8, {{"thumbnailVisible", t}, {"arrowVisible", f}});
        // Everything is visible at once here, yet the shelf is still empty. The file arrives by
        // 1.63 s, when thumbnail and glow go and the arrow stays.
        row("screenshot all at once", T::screenshot, 1.5,
            {{"thumbnailVisible", t},
             {"arrowVisible", t},
             {"glow", t},
             {"Screenshots.highlightDrop", t},
             {"Screenshots.count", 0}});
        row("screenshot lands", T::screenshot, 1.63,
            {{"thumbnailVisible", f},
             {"glow", f},
             {"arrowVisible", t},
             {"Screenshots.fileNames", QStringList{"screenshot.png"}}});

        row("tuck floating", T::tuck, 0.3,
            {{"shelfCenterX", 105},
             {"arrowHint", t},
             {"showStrip", f},
             {"cursorX", 80},
             {"cursorOpacity", 0}});
        // Positions are compared as exact text, so they have to be the end positions that the
        // script sets; a value part way through a movement would not match.
        row("tuck slides out", T::tuck, 0.65, {{"arrowHint", f}, {"shelfCenterX", 395}, {"showStrip", f}});
        row("tuck strip", T::tuck, 1.2, {{"showStrip", t}, {"cursorOpacity", 0}});
        row("tuck pointer to the strip", T::tuck, 1.75, {{"cursorOpacity", 1}, {"cursorX", 290}});
        // The strip goes before the shelf moves: at 2.35 s it is hidden with the shelf still at
        // 395, and by 2.55 s the shelf is at 233. On the way back the shelf reaches 395 before the
        // strip returns.
        row("tuck strip hides", T::tuck, 2.35, {{"showStrip", f}, {"shelfCenterX", 395}});
        row("tuck peeks", T::tuck, 2.55, {{"shelfCenterX", 233}});
        row("tuck pointer away", T::tuck, 3.45, {{"cursorX", 80}, {"shelfCenterX", 233}});
        row("tuck back", T::tuck, 3.9, {{"shelfCenterX", 395}, {"showStrip", f}});
        row("tuck strip again", T::tuck, 4.3, {{"showStrip", t}});

        row("hotkey at rest", T::hotkey, 0.3,
            {{"shelfOpacity", 0}, {"landed", f}, {"keyGlow", f}, {"QuickDrop.count", 0}});
        row("hotkey keys down", T::hotkey, 0.6, {{"keyGlow", t}, {"ringOne", f}});
        // The samples at 0.69, 0.71 and 0.73 s lie close together to pin the order: first ring,
        // then the shelf's flight, then the keys going up.
        row("hotkey first ring", T::hotkey, 0.69, {{"ringOne", t}, {"ringTwo", f}});
        row("hotkey flies", T::hotkey, 0.71,
            {{"shelfOffsetX", -8},
             {"shelfOffsetY", 10},
             {"shelfScale", 1},
             {"shelfOpacity", 1},
             {"keyGlow", t}});
        row("hotkey keys up", T::hotkey, 0.73, {{"keyGlow", f}, {"ringTwo", f}});
        row("hotkey in flight", T::hotkey, 0.8, {{"ringTwo", t}, {"landed", f}, {"QuickDrop.count", 0}});
        // The two files must not appear before the shelf has landed; in flight the count is still
        // 0.
        row("hotkey landed", T::hotkey, 1.46, {{"landed", t}, {"QuickDrop.count", 2}});

        row("finder at rest", T::finder, 0.3,
            {{"highlight", f}, {"menuVisible", f}, {"arrowVisible", f}, {"glow", f}, {"Inbox.count", 0}});
        row("finder file selected", T::finder, 0.45, {{"highlight", t}, {"menuVisible", f}});
        row("finder menu open", T::finder, 0.7, {{"menuVisible", t}, {"arrowVisible", f}});
        row("finder arrow", T::finder, 1.35, {{"arrowVisible", t}, {"glow", f}});
        row("finder shelf glows", T::finder, 1.55,
            {{"glow", t}, {"Inbox.highlightDrop", t}, {"Inbox.count", 0}});
        // One step adds the file and clears menu, highlight and glow, while the arrow stays on.
        row("finder sent", T::finder, 1.73,
            {{"Inbox.fileNames", QStringList{"brief.pdf"}},
             {"menuVisible", f},
             {"highlight", f},
             {"glow", f},
             {"arrowVisible", t}});

        row("actions at rest", T::actions, 0.3, {{"menuVisible", f}, {"Podcast.count", 0}});
        row("actions selected", T::actions, 0.5, {{"Podcast.selected", ints({0, 1, 2})}, {"menuVisible", f}});
        row("actions menu open", T::actions, 1.0, {{"menuVisible", t}, {"highlightedIndex", 0}});
        // The highlight moves one entry every 0.4 s: 1 at 1.31 s, 2 at 1.71 s and 3 at 2.11 s.
        row("actions rename", T::actions, 1.31, {{"highlightedIndex", 1}});
        row("actions flatten", T::actions, 1.71, {{"highlightedIndex", 2}});
        row("actions convert", T::actions, 2.11, {{"highlightedIndex", 3}});
        // At that pace entry 4 is due near 2.5 s, so a sample a second later shows that the
        // highlight stays there and the menu remains open.
        row("actions send, and stays", T::actions, 3.5,
            {{"highlightedIndex", 4}, {"menuVisible", t}, {"Podcast.count", 3}});

        row("customize at rest", T::customize, 0.4,
            {{"customizerOpen", f}, {"selectedColor", 0}, {"renaming", f}, {"typedName", ""}});
        row("customize opens", T::customize, 0.55, {{"customizerOpen", t}, {"selectedColor", 0}});
        // The picked swatch and the shelf's own colour have to change together, as they do again
        // for 4 and 6.
        row("customize purple", T::customize, 0.95, {{"selectedColor", 1}, {"shelfColor", 1}});
        row("customize pink", T::customize, 1.9, {{"selectedColor", 4}, {"shelfColor", 4}});
        row("customize red", T::customize, 2.6, {{"selectedColor", 6}, {"shelfColor", 6}, {"renaming", f}});
        // Renaming starts after the last colour. One letter stands at 3.01 s and all fifteen
        // characters by 3.99 s, with colour 6 kept.
        row("customize renaming", T::customize, 3.01, {{"renaming", t}, {"typedName", "M"}});
        row("customize renamed", T::customize, 3.99,
            {{"typedName", "Missing Attacks"}, {"selectedColor", 6}, {"customizerOpen", t}});
    }
    void momentsOfEachScript() {
        QFETCH(int, topic);
        QFETCH(double, seconds);
        QFETCH(QList<Moment>, expected);
        // Declared before the page, so that the page schedules its steps on this clock and is
        // destroyed before it.
        ScopedManualScheduler clock;
        TutorialTopicPage page(*TutorialTopic::fromRawValue(topic));
        page.resize(660, page.sizeHint().height());
        // Showing the page starts its demonstration, so this has to come before the clock is
        // advanced.
        page.show();
        Demonstration* demonstration = page.demonstration();
        QVERIFY(demonstration);
        // Runs everything due up to that moment. The cast drops fractions: 2.01 is not exact in
        // binary and gives 2009 ms, so a row's time should not sit exactly on a step.
        clock->advance(qint64(seconds * 1000));
        for (const auto& [key, value] : expected) {
            const QVariant actual = read(demonstration, key);
            QVERIFY2(
                same(actual, value),
                qPrintable(
                    QStringLiteral("%1: %2, expected %3").arg(key, shownText(actual), shownText(value))));
        }
        // Painting every moment shows no fault (the sanitizers watch it).
        QVERIFY(!demonstration->grab().isNull());
    }

    // The new-shelf popup is open at once, but shows only from 0.08 s on, along its spring: until then
    // nothing of it is drawn.
    void createPopupSpringsInAfterItsDelay() {
        ScopedManualScheduler clock;
        TutorialTopicPage page(*TutorialTopic::fromRawValue(TutorialTopic::createShelf));
        page.resize(660, page.sizeHint().height());
        page.show();
        Demonstration* demonstration = page.demonstration();
        // The picture before any time has passed serves as the reference for both comparisons
        // below.
        const QImage start = demonstration->grab().toImage();
        // 64 ms is still inside the 80 ms delay. The state is already true, but shown(), the value
        // used for drawing, must be 0 and the picture unchanged.
        clock->advance(64);
        QVERIFY(demonstration->state(QStringLiteral("popupVisible")).toBool());
        QCOMPARE(demonstration->shown(QStringLiteral("popupVisible")), 0.0);
        QCOMPARE(demonstration->grab().toImage(), start);
        clock->advance(80);
        // The clock now stands at 64 + 80 = 144 ms; less the delay of 80 ms, that is 64 ms along
        // the spring.
        const double expected = SpringCurve(0.36, 0.76).valueAt(0.064);
        QVERIFY2(qAbs(demonstration->shown(QStringLiteral("popupVisible")) - expected) < 0.02,
                 qPrintable(QString::number(demonstration->shown(QStringLiteral("popupVisible")))));
        // Proves that the popup does change the picture, without which the equality above would
        // say little.
        QVERIFY(demonstration->grab().toImage() != start);
    }

    // Key caps read as a Linux desktop names keys ("Ctrl", "Alt"), never with the Mac's symbols.
    void keyCapsUseTheDesktopsKeyNames() {
        ScopedManualScheduler clock;
        QStringList labels;
        for (const TutorialTopic& topic : TutorialTopic::allCases()) {
            TutorialTopicPage page(topic);
            page.show();
            for (const TutorialKeyCap* cap : page.findChildren<TutorialKeyCap*>())
                labels << cap->label();
        }
        // Makes sure that caps were found at all; with an empty list the loop below would pass
        // without checking anything.
        QVERIFY(labels.contains(QStringLiteral("Ctrl")));
        for (const QString& label : labels)
            QVERIFY2(!label.contains(QRegularExpression(QStringLiteral("[⌃⌥⌘⇧]"))), qPrintable(label));
    }

    // Reopening a topic starts its scene from the beginning; a closed page leaves nothing behind.
    void everyPageStartsAfreshAndStopsWhenClosed() {
        // One clock serves all topics, so a step left behind by one page would still be counted
        // after the next.
        ScopedManualScheduler clock;
        for (const TutorialTopic& topic : TutorialTopic::allCases()) {
            auto page = std::make_unique<TutorialTopicPage>(topic);
            page->show();
            // A topic may have no demonstration, and then there is nothing to stop.
            if (!page->demonstration())
                continue;
            // One second is part way through the longer scenes, so their pages are destroyed with
            // steps still to come.
            clock->advance(1000);
            page.reset();
            // A step still queued here would later run for a demonstration that no longer exists.
            QCOMPARE(clock->pendingCount(), 0);
        }
    }
};

QTEST_MAIN(TestDemonstrations)
#include "tst_demonstrations.moc"
