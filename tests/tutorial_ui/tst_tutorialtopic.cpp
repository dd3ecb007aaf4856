// The fourteen topics: order, texts in the platform's words, neighbours and rows.
#include "tutorial_ui/TutorialTopic.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

// Checks the tutorial's topics against expected values written out here: their texts, icons and
// colours, their neighbours, and their grouping into rows. Qt Test runs each slot whose name ends
// in _data first, then calls the slot of the same name without the suffix once per table row,
// where QFETCH reads the columns. A topic's number serves both as its index in allCases() and as
// its id, so the tables rely on numbers that start at 0 and have no gaps. Declaring NamedColor as
// a metatype lets accent colours travel through such a table. The class has no fields, so no test
// depends on another having run.
Q_DECLARE_METATYPE(NamedColor)

class TestTutorialTopic final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The raw column is used as a list index as well as an id, so a new topic needs a row with its
    // place in the list, and the rows after it must be renumbered. Column names and types have to
    // match the QFETCH lines in topicsInOrder(), or the fetch fails at run time.
    void topicsInOrder_data() {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<NamedColor>("accent");
        QTest::newRow("overview") << 0 << "Tray Shelves"
                                  << "See the app at a glance"
                                  << "tray.full.fill" << NamedColor::blue;
        QTest::newRow("createShelf") << 1 << "Create Shelves"
                                     << "Name, color, and icon"
                                     << "plus.circle.fill" << NamedColor::purple;
        QTest::newRow("dropFiles") << 2 << "Drop Files In"
                                   << "Collect files from anywhere"
                                   << "square.and.arrow.down.fill" << NamedColor::teal;
        QTest::newRow("paste") << 3 << "Paste from Clipboard"
                               << "Turn clipboard data into files"
                               << "doc.on.clipboard" << NamedColor::orange;
        QTest::newRow("selection") << 4 << "Select, Preview, and Drag"
                                   << "Shift-click, Ctrl+A, Space, multi-drag"
                                   << "checkmark.circle.fill" << NamedColor::cyan;
        // Accents are not unique, so a colour can't identify a topic: orange also belongs to row
        // 3, teal to rows 2 and 9, and blue to rows 0 and 13.
        QTest::newRow("dragBehavior") << 5 << "Copy or Move on Drag"
                                      << "Alt temporarily flips the mode"
                                      << "arrow.left.arrow.right.circle.fill" << NamedColor::orange;
        QTest::newRow("presets") << 6 << "Save Reusable Presets"
                                 << "One-click setups in Convert and Rename"
                                 << "slider.horizontal.3" << NamedColor::mint;
        QTest::newRow("favorites") << 7 << "Pin Favorite Tools"
                                   << "Star menu, pinned buttons, one-click runs"
                                   << "star.fill" << NamedColor::yellow;
        QTest::newRow("screenshot") << 8 << "Screenshot Auto-Capture"
                                    << "Route screenshots into a shelf"
                                    << "camera.fill" << NamedColor::green;
        QTest::newRow("tuck") << 9 << "Tuck to the Screen Edge"
                              << "Peek and reposition from the edge"
                              << "sidebar.right" << NamedColor::teal;
        QTest::newRow("hotkey") << 10 << "Flying Shelf Hotkeys"
                                << "Bring a shelf to your cursor"
                                << "bolt.fill" << NamedColor::indigo;
        // The row name and the enumerator keep the word "finder", but the shown texts must not:
        // the check for Mac words reads the texts, not the identifiers.
        QTest::newRow("finder") << 11 << "Send from File Manager"
                                << "Right-click files, then Send to Brimvale"
                                << "folder.fill" << NamedColor::pink;
        QTest::newRow("actions") << 12 << "Run Shelf Actions"
                                 << "Zip, rename, flatten, convert, send"
                                 << "wand.and.stars" << NamedColor::red;
        QTest::newRow("customize") << 13 << "Customize Each Shelf"
                                   << "Update the shelf without rebuilding it"
                                   << "paintpalette.fill" << NamedColor::blue;
    }
    void topicsInOrder() {
        QFETCH(int, raw);
        // Taking the topic by position and then comparing its id and fromRawValue() with the same
        // number ties all three together. Swapping two entries in the list would fail here even if
        // each topic's own texts stayed right.
        const TutorialTopic topic = TutorialTopic::allCases().at(raw);
        QCOMPARE(topic.id(), raw);
        QCOMPARE(TutorialTopic::fromRawValue(raw), topic);
        QFETCH(QString, title);
        QCOMPARE(topic.title(), title);
        QFETCH(QString, subtitle);
        QCOMPARE(topic.subtitle(), subtitle);
        QFETCH(QString, icon);
        QCOMPARE(topic.icon(), icon);
        QFETCH(NamedColor, accent);
        QCOMPARE(topic.accentName(), accent);
        // The ends of the list do not wrap round: topic 0 has no previous one and topic 13 has no
        // next one. The 13 here and below is the last id and has to grow with the list.
        QCOMPARE(topic.previous().has_value(), raw > 0);
        QCOMPARE(topic.next().has_value(), raw < 13);
        // QCOMPARE returns from the test when it fails, so this line is reached with a previous
        // topic present whenever raw is above 0, and the dereference below has a value to read.
        // The same holds for next() when raw is below 13.
        if (raw > 0)
            QCOMPARE(topic.previous()->id(), raw - 1);
        if (raw < 13)
            QCOMPARE(topic.next()->id(), raw + 1);
    }

    // The values sit on both sides of the valid range 0 to 13: 14 is the first one past the end
    // and -1 the last one before the start. Adding a fifteenth topic would make 14 valid, and its
    // row would have to go.
    void rawValuesOutsideTheListGiveNoTopic_data() {
        QTest::addColumn<int>("raw");
        QTest::newRow("14") << 14;
        QTest::newRow("255") << 255;
        QTest::newRow("-1") << -1;
    }
    void rawValuesOutsideTheListGiveNoTopic() {
        QFETCH(int, raw);
        QVERIFY(!TutorialTopic::fromRawValue(raw));
    }

    // A running counter checks the order across rows, not just inside each one: row 3, counting
    // from 0, must hold topics 6 and 7. QCOMPARE evaluates its arguments once, so the increment
    // inside it moves the counter one step per topic, up to 14 after seven rows of two.
    void rowsAreSevenPairsInOrder() {
        const QList<QList<TutorialTopic>> rows = TutorialTopic::rows();
        QCOMPARE(rows.size(), 7);
        int raw = 0;
        for (const QList<TutorialTopic>& row : rows) {
            QCOMPARE(row.size(), 2);
            for (const TutorialTopic& topic : row)
                QCOMPARE(topic.id(), raw++);
        }
        // The size checks above have already returned if a row were missing or empty, so
        // constFirst() and constLast() have something to read. These two lines also tie the
        // enumerators to the ends of the list, which the counter alone does not.
        QCOMPARE(rows.constFirst().constFirst(), TutorialTopic(TutorialTopic::overview));
        QCOMPARE(rows.constLast().constLast(), TutorialTopic(TutorialTopic::customize));
    }

    void textsUseThePlatformWordsAndNameTheProductThreeTimes() {
        // The match is case-sensitive and the words need word boundaries, so the ordinary "option"
        // in the hotkey topic's description passes while "Option" as a key name fails. The two
        // symbols stand outside the \b group because they are not word characters, and a boundary
        // beside them would depend on the neighbouring letter.
        const QRegularExpression macWords(
            QStringLiteral("\\b(Finder|Cmd|Command|Option|Dock)\\b|[Mm]enu [Bb]ar|⌘|⌥"));
        // Collects topics, not mentions: the finder topic has the name in both its subtitle and
        // its description but is added once. Ids arrive in list order, so the expected list below
        // must be in that order too.
        QList<int> naming;
        for (const TutorialTopic& topic : TutorialTopic::allCases()) {
            QStringList texts{topic.title(), topic.subtitle(), topic.description()};
            texts += topic.quickFlow();
            for (const QString& text : std::as_const(texts)) {
                QVERIFY2(!macWords.match(text).hasMatch(), qPrintable(text));
                QVERIFY(!text.isEmpty());
            }
            if (texts.join(u' ').contains(QLatin1StringView("Brimvale")))
                naming << topic.id();
            // The numbered list belongs to the favourites topic alone.
            QCOMPARE(topic.quickFlow().size(), topic == TutorialTopic::favorites ? 4 : 0);
        }
        QCOMPARE(naming,
                 (QList<int>{TutorialTopic::overview, TutorialTopic::screenshot, TutorialTopic::finder}));
    }

    // Each description is the one written for the Mac in this platform's words: the tray for the menu
    // bar, the file manager for Finder, Ctrl and Alt for Cmd and Option. (The file-manager topic says
    // more than a word swap: below.)
    void descriptionsInThePlatformsWords_data() {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("mac");
        // Topic 11 is left out on purpose, since swapping words would not give its text;
        // fileManagerTopicNamesTheMenusThatExist() compares that one in full.
        const QList<std::pair<int, const char*>> texts{
            {0,
             "Brimvale lives in your menu bar and gives you floating shelves for the files you keep reaching "
             "for. It is a fast staging area, not another Finder maze."},
            {1, "Click the plus button in the menu bar to make a shelf, then choose a name, color, and icon. "
                "Keep "
                "separate shelves for projects, clients, or whatever you need to juggle."},
            {2,
             "Drag files from Finder, the Desktop, or another app straight into a shelf. They land instantly "
             "so you can keep collecting and sorting as you work."},
            {3,
             "Hover a shelf and press Cmd+V. Text becomes a .txt file, images become a .png, and pasted file "
             "URLs can come in too, so the clipboard becomes another input path."},
            {4,
             "Click to select, Shift-click to extend a range, press Cmd+A to select the whole shelf, press "
             "Space to Quick Look the current selection, and drag any selected row to move the whole group."},
            {5, "Choose Copy or Move as the default drag behavior in Settings > General. Copy keeps files on "
                "the "
                "shelf, Move removes them after a successful drop, and holding Option temporarily flips "
                "whichever mode you picked."},
            {6,
             "Save named presets in Convert Files and Batch Rename so repeated workflows are one click away. "
             "Presets let you skip rebuilding the same export or naming setup every time."},
            {7, "Click the star beside Select All to pin Zip, Rename, Convert, or Flatten presets to that "
                "shelf. "
                "Favorite buttons run the tool directly, can use a saved output folder or ask each time, and "
                "support right-click editing when you want to relabel or unpin them."},
            {8,
             "Enable Screenshot Auto-Capture in Settings > Automation and send new screenshots into a chosen "
             "shelf, or let Brimvale create and use a temporary Screenshots shelf for you."},
            {9, "Tuck a shelf to the left or right screen edge, hover the strip to peek it out, and drag the "
                "header while it is peeked to reposition it without losing the tucked behavior."},
            {10,
             "Assign a per-shelf hotkey in Settings > Shortcuts. Press it from anywhere and that shelf flies "
             "to your cursor, with an option to keep it there until you toggle it again."},
            {12, "Right-click a file or the current selection to zip, batch rename, flatten into a folder, "
                 "convert media, or send items to another shelf. The menus adapt to whether you selected one "
                 "file or many."},
            {13, "Click the shelf icon in the header to rename a shelf, switch icons, and change colors in "
                 "place. You can keep the same shelf while reshaping it around a new job."},
        };
        // The row is named after the topic's number, so a failure report shows which description
        // differs.
        for (const auto& [raw, mac] : texts)
            QTest::addRow("%d", raw) << raw << QString::fromUtf8(mac);
    }
    void descriptionsInThePlatformsWords() {
        QFETCH(int, raw);
        QFETCH(QString, mac);
        // The order matters, because each pair works on the result of the one before. "Finder
        // maze" has to come before "Finder": topic 0 then ends in "another file manager maze",
        // whereas the shorter pair first would give "another File Manager maze" and leave the
        // longer one nothing to find. No replacement contains a later search word, so nothing is
        // swapped twice.
        const QList<std::pair<QString, QString>> words{{"menu bar", "tray"},
                                                       {"Finder maze", "file manager maze"},
                                                       {"Finder", "File Manager"},
                                                       {"Cmd+", "Ctrl+"},
                                                       {"Option", "Alt"}};
        QString expected = mac;
        // replace() changes every occurrence and respects case, so "holding Option" in topic 5
        // becomes "holding Alt" while "with an option to keep it there" in topic 10 stays as it
        // is.
        for (const auto& [from, to] : words)
            expected.replace(from, to);
        QCOMPARE(TutorialTopic::allCases().at(raw).description(), expected);
    }

    // The file managers offer "Send to Brimvale" as a script or a menu action: there is no Services menu.
    void fileManagerTopicNamesTheMenusThatExist() {
        const TutorialTopic topic(TutorialTopic::finder);
        QCOMPARE(
            topic.description(),
            QStringLiteral("In Nautilus, right-click files and use Scripts > Send to Brimvale; Dolphin and "
                           "Thunar show Send to Brimvale in their right-click menus. Files can land in your "
                           "default shelf automatically, or the app can create an Inbox-style shelf when "
                           "needed."));
        // The ban on the word covers every topic, not just the file manager's, so a menu that does
        // not exist here can't slip into another title, subtitle or description.
        for (const TutorialTopic& any : TutorialTopic::allCases()) {
            for (const QString& text : {any.title(), any.subtitle(), any.description()})
                QVERIFY2(!text.contains(QLatin1StringView("Services")), qPrintable(text));
        }
    }
};

// The guiless main creates a QCoreApplication and no GUI application, so this test runs without a
// display. Whatever it calls on TutorialTopic has to work without fonts, pixmaps or windows, which
// is why icons and accents are compared as names.
QTEST_GUILESS_MAIN(TestTutorialTopic)
#include "tst_tutorialtopic.moc"
