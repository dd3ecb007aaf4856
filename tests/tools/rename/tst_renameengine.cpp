/*
 * Checks how a rename preset turns a file name into a new one, using tables of input, preset and
 * expected result. Small builder functions start from a plain preset and layer changes on copies
 * of it, so a row shows just what differs from the default. Each table function fills rows, and
 * the test of the same name fetches one row at a time and compares the engine's answer with it.
 * Single names go through newName, whole lists through previewNames, and the counter and
 * letter-case steps are also tested alone. No file on disk is involved; the paths are made up.
 */
#include "tools/rename/RenameEngine.h"

#include <QTest>

#include <limits>

// Registers the preset with Qt's meta-type system, through which a test table stores a column's
// values. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(RenamePreset)

namespace {
// Gives each file a fresh random id, so files with equal names still get separate entries in a
// rename map. The name becomes the last part of a local URL, which is where the engine is expected
// to read it from.
ShelfFile fileNamed(const QString& name) {
    return ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile("/shelf/" + name), std::nullopt, std::nullopt};
}

// Simple mode with the extension kept, as a freshly opened window starts.
RenamePreset simple() {
    // Fields not assigned below, such as the trims, prefix, suffix and useCounter, keep the
    // defaults of RenamePreset. The "nothing set" row relies on these defaults leaving a name as
    // it is.
    RenamePreset p;
    p.caseSensitive = true;
    p.caseMode = "unchanged";
    p.counterPosition = "suffix";
    p.counterSep = "_";
    p.counterStart = 1;
    p.counterStep = 1;
    p.counterPad = 1;
    p.keepExt = true;
    return p;
}

// Differs from simple() by one flag, so when the same change gives different results on the two,
// the mode is the cause.
RenamePreset advanced() {
    RenamePreset p = simple();
    p.isAdvanced = true;
    return p;
}

// Sets both flags, since useRegex without isAdvanced is treated as a literal search. Further
// changes are layered on top through with().
RenamePreset regex(const QString& pattern, const QString& replacement) {
    RenamePreset p = advanced();
    p.useRegex = true;
    p.findText = pattern;
    p.replaceWith = replacement;
    return p;
}

// Takes the base preset as a copy, so a shared base such as insensitive stays unchanged. It leaves
// useRegex alone: the search is literal because the bases passed in have it off or are not
// advanced.
RenamePreset literal(RenamePreset p, const QString& find, const QString& replacement) {
    p.findText = find;
    p.replaceWith = replacement;
    return p;
}

// Applies a change to its own copy and returns it, so calls can nest: with(with(simple(),
// trimHead(1)), trimTail(1)) sets the head trim first, then the tail trim. It is a template
// because each lambda has a type of its own.
template <typename F> RenamePreset with(RenamePreset p, F change) {
    change(p);
    return p;
}
} // namespace

// Qt Test finds these slots by name: it runs newName_data once, then newName once for each row.
// Renaming one half of such a pair breaks the link, and QFETCH then finds no data. Slots without a
// table run once.
class TestRenameEngine final : public QObject {
    Q_OBJECT

private slots:
    void newName_data();
    void newName();
    void regexTemplate_data();
    void regexTemplate();
    void counterString_data();
    void counterString();
    void applyCaseMode_data();
    void applyCaseMode();
    void previewNames();
    void previewNamesWithInvalidPattern();
    void invalidNewNames_data();
    void invalidNewNames();
    void enums();
};

// The index column is the file's zero-based position in the list, which matters to rows that use
// the counter.
void TestRenameEngine::newName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<RenamePreset>("preset");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");

    // With the extension no longer kept apart, the edits work on the full name, dot and extension
    // included.
    const auto keepExtOff = [](RenamePreset& p) { p.keepExt = false; };
    // The outer lambda takes the number and returns the change itself, with the number captured by
    // value, in the form with() expects.
    const auto trimHead = [](qint64 n) { return [n](RenamePreset& p) { p.trimHead = n; }; };
    const auto trimTail = [](qint64 n) { return [n](RenamePreset& p) { p.trimTail = n; }; };

    QTest::newRow("nothing set") << "photo.JPG" << simple() << 0 << "photo.JPG";
    // The base "photo" loses two characters and ".JPG" is put back, giving "pho.JPG". The next row
    // counts from the end of the full name instead, so the cut falls in the extension.
    QTest::newRow("trim tail, extension kept")
        << "photo.JPG" << with(simple(), trimTail(2)) << 0 << "pho.JPG";
    QTest::newRow("trim tail, extension edited")
        << "photo.JPG" << with(with(simple(), trimTail(2)), keepExtOff) << 0 << "photo.J";
    QTest::newRow("trim head") << "photo.jpg" << with(simple(), trimHead(2)) << 0 << "oto.jpg";
    QTest::newRow("trim head and tail")
        << "photo.jpg" << with(with(simple(), trimHead(1)), trimTail(1)) << 0 << "hot.jpg";
    QTest::newRow("trim head whole base") << "photo.jpg" << with(simple(), trimHead(5)) << 0 << ".jpg";
    // A trim longer than the base stops at the empty base; it neither fails nor eats into the
    // extension.
    QTest::newRow("trim head beyond base") << "photo.jpg" << with(simple(), trimHead(99)) << 0 << ".jpg";
    // All nine characters go, and newName returns the empty string rather than refusing. Rejecting
    // such a result is the job of isValidFileName, tested further down.
    QTest::newRow("trim whole name, extension edited")
        << "photo.jpg" << with(with(simple(), trimHead(9)), keepExtOff) << 0 << "";
    QTest::newRow("trim tail beyond base") << "photo.jpg" << with(simple(), trimTail(6)) << 0 << ".jpg";
    QTest::newRow("trim zero") << "photo.jpg" << with(simple(), trimHead(0)) << 0 << "photo.jpg";
    // Negative trims act like zero.
    QTest::newRow("trim negative") << "photo.jpg" << with(with(simple(), trimHead(-3)), trimTail(-1)) << 0
                                   << "photo.jpg";
    // Trimming counts characters as a reader sees them, not UTF-16 units. Here "e" plus the
    // combining accent U+0301 are two units but go as one; cutting by units would leave a stray
    // accent at the front.
    QTest::newRow("trim decomposed accent whole")
        << QString("e\u0301te.txt") << with(simple(), trimHead(1)) << 0 << "te.txt";
    QTest::newRow("trim precomposed accent")
        << QString("caf\u00e9.txt") << with(simple(), trimTail(1)) << 0 << "caf.txt";
    // Two regional indicator symbols form one flag, four UTF-16 units in all, and count as one
    // character.
    QTest::newRow("trim flag whole") << QString("\U0001F1E9\U0001F1EAx.txt") << with(simple(), trimHead(1))
                                     << 0 << "x.txt";
    // Three emoji held together by two zero-width joiners, eight UTF-16 units, go in one step and
    // leave "a".
    QTest::newRow("trim family emoji whole") << QString("a\U0001F468\u200D\U0001F469\u200D\U0001F467.txt")
                                             << with(simple(), trimTail(1)) << 0 << "a.txt";
    // Unicode treats CR followed by LF as a single cluster, so trimming one character removes
    // both.
    QTest::newRow("trim CR LF as one")
        << QString("ab\r\n.txt") << with(simple(), trimTail(1)) << 0 << "ab.txt";

    // The extension starts at the last dot, so the base is "archive.tar" and the suffix lands
    // before ".gz".
    QTest::newRow("suffix on double extension")
        << "archive.tar.gz" << with(simple(), [](RenamePreset& p) { p.suffix = "-final"; }) << 0
        << "archive.tar-final.gz";
    QTest::newRow("prefix on double extension")
        << "x.tar.gz" << with(simple(), [](RenamePreset& p) { p.prefix = "new-"; }) << 0 << "new-x.tar.gz";
    QTest::newRow("no dot gets no extension")
        << "README" << with(simple(), [](RenamePreset& p) { p.suffix = "_x"; }) << 0 << "README_x";
    // Nothing follows the dot, so the dot belongs to the base and the suffix goes after it.
    QTest::newRow("trailing dot is no extension")
        << "a." << with(simple(), [](RenamePreset& p) { p.suffix = "x"; }) << 0 << "a.x";
    // A dot at the very start does not begin an extension, or the suffix would land in front of
    // ".bashrc". A later dot still does, as the next row shows.
    QTest::newRow("leading dot is no extension")
        << ".bashrc" << with(simple(), [](RenamePreset& p) { p.suffix = "_old"; }) << 0 << ".bashrc_old";
    QTest::newRow("hidden with extension")
        << ".config.json" << with(simple(), [](RenamePreset& p) { p.suffix = "2"; }) << 0 << ".config2.json";
    QTest::newRow("prefix and suffix, extension edited") << "a.txt"
                                                         << with(with(simple(), keepExtOff),
                                                                 [](RenamePreset& p) {
                                                                     p.prefix = "[";
                                                                     p.suffix = "]";
                                                                 })
                                                         << 0 << "[a.txt]";

    QTest::newRow("regex groups swapped")
        << "12-report.txt" << regex(R"((\d+)-(\w+))", "$2-$1") << 0 << "report-12.txt";
    QTest::newRow("regex every match") << "a1b22c333.txt" << regex(R"(\d+)", "#") << 0 << "a#b#c#.txt";
    QTest::newRow("regex ignores case when asked")
        << "IMG_1.jpg" << with(regex("img", "Photo"), [](RenamePreset& p) { p.caseSensitive = false; }) << 0
        << "Photo_1.jpg";
    QTest::newRow("regex respects case when asked")
        << "IMG_1.jpg" << regex("img", "Photo") << 0 << "IMG_1.jpg";
    // The pattern matches the empty string before "a", before "b" and at the end of "ab", so three
    // dashes go in. The search has to step forward after an empty match to end at all.
    QTest::newRow("regex empty matches") << "ab.txt" << regex("x*", "-") << 0 << "-a-b-.txt";
    QTest::newRow("regex does not touch the extension") << "a.txt" << regex("t", "T") << 0 << "a.txt";
    // newName skips the broken find step and still adds the prefix. previewNames treats the same
    // pattern differently and returns an empty map.
    QTest::newRow("invalid regex skips find, rest applies")
        << "a(b.txt" << with(regex("(", "x"), [](RenamePreset& p) { p.prefix = "p-"; }) << 0 << "p-a(b.txt";
    // As a pattern, "." would replace each character of the base. Outside advanced mode useRegex
    // is ignored, so just the two dots of "a.b.c" change.
    QTest::newRow("regex in simple mode is literal")
        << "a.b.c.txt" << with(literal(simple(), ".", "-"), [](RenamePreset& p) { p.useRegex = true; }) << 0
        << "a-b-c.txt";

    const RenamePreset insensitive = with(advanced(), [](RenamePreset& p) { p.caseSensitive = false; });
    QTest::newRow("literal ignores case in advanced mode")
        << "IMG_001.jpg" << literal(insensitive, "img", "Photo") << 0 << "Photo_001.jpg";
    // Turning case sensitivity off has an effect in advanced mode alone; a simple preset still
    // searches with exact case.
    QTest::newRow("literal respects case in simple mode")
        << "IMG_001.jpg"
        << literal(with(simple(), [](RenamePreset& p) { p.caseSensitive = false; }), "img", "Photo") << 0
        << "IMG_001.jpg";
    QTest::newRow("literal every occurrence")
        << "a-b-c.txt" << literal(simple(), "-", " ") << 0 << "a b c.txt";
    // The first match takes characters one and two, and the search goes on after it. The single
    // "a" left is too short to match.
    QTest::newRow("literal occurrences do not overlap") << "aaa" << literal(simple(), "aa", "X") << 0 << "Xa";
    // The replacement, $0\1 once C++ has read the escapes, goes in as it stands. The "$" and
    // backslash rules belong to regex replacements.
    QTest::newRow("literal replacement is not a template")
        << "ab.txt" << literal(simple(), "a", "$0\\1") << 0 << "$0\\1b.txt";
    // The name spells the accent as "e" plus U+0301, the search text as the single character
    // U+00E9. The two are canonically equivalent and have to match, so comparing code units is not
    // enough.
    QTest::newRow("literal finds the other spelling of an accent")
        << QString("cafe\u0301 menu.txt") << literal(simple(), QString("caf\u00e9"), "bar") << 0
        << "bar menu.txt";
    // The "e" here is the first half of an accented letter. Matching it alone would move the
    // accent onto the replacement, so it counts as no match.
    QTest::newRow("literal never splits an accented letter")
        << QString("cafe\u0301.txt") << literal(simple(), "e", "E") << 0 << QString("cafe\u0301.txt");
    // Case folding turns the sharp s into "ss", so six characters of the name match seven of the
    // search text. The length to replace must come from the name, not from the search text.
    QTest::newRow("literal full case folding")
        << QString("Stra\u00dfe.txt") << literal(insensitive, "STRASSE", "Road") << 0 << "Road.txt";
    QTest::newRow("literal folding of a non-ASCII capital")
        << QString("\u00c4RGER.txt") << literal(insensitive, QString("\u00e4rger"), "x") << 0 << "x.txt";
    // If the search normalises text to compare it, that form must not leak into the result: the
    // decomposed accent comes back unchanged.
    QTest::newRow("unmatched name keeps its spelling")
        << QString("cafe\u0301.txt") << literal(simple(), "zzz", "y") << 0 << QString("cafe\u0301.txt");

    const auto mode = [](const char* m) { return [m](RenamePreset& p) { p.caseMode = m; }; };
    // Title case also shrinks the run of three spaces to one, while the kept extension stays
    // "TXT".
    QTest::newRow("title case") << "hello   WORLD.TXT" << with(advanced(), mode("title")) << 0
                                << "Hello World.TXT";
    QTest::newRow("title case keeps underscores in a word")
        << "my_file name.txt" << with(advanced(), mode("title")) << 0 << "My_file Name.txt";
    // With no words in it the base becomes empty, and the extension alone remains.
    QTest::newRow("title case of spaces only") << "   .txt" << with(advanced(), mode("title")) << 0 << ".txt";
    QTest::newRow("upper") << QString("stra\u00dfe.txt") << with(advanced(), mode("upper")) << 0
                           << "STRASSE.txt";
    QTest::newRow("lower") << "MiXeD.TXT" << with(advanced(), mode("lower")) << 0 << "mixed.TXT";
    QTest::newRow("case not applied in simple mode")
        << "MiXeD.txt" << with(simple(), mode("upper")) << 0 << "MiXeD.txt";
    // The preset holds the mode as text; a value that names no mode leaves the case as it is.
    QTest::newRow("unknown case mode") << "MiXeD.txt" << with(advanced(), mode("shouty")) << 0 << "MiXeD.txt";
    // Fixes the order of steps: find turns "abc" into "aXc", lower case makes it "axc", and the
    // prefix then gives "Paxc". Changing case last would give "paxc", changing it before the find
    // "PaXc".
    QTest::newRow("case after find, before prefix")
        << "abc.txt"
        << with(with(literal(advanced(), "b", "X"), mode("lower")), [](RenamePreset& p) { p.prefix = "P"; })
        << 0 << "Paxc.txt";

    // The inner lambda copies its captures because it outlives this call. The two pointers stay
    // valid since the rows pass string literals.
    const auto counter = [](const char* position, const char* sep, qint64 pad) {
        return [=](RenamePreset& p) {
            p.useCounter = true;
            p.counterPosition = position;
            p.counterSep = sep;
            p.counterPad = pad;
        };
    };
    QTest::newRow("counter suffix first")
        << "a.txt" << with(simple(), counter("suffix", "_", 3)) << 0 << "a_001.txt";
    QTest::newRow("counter suffix second")
        << "b.txt" << with(simple(), counter("suffix", "_", 3)) << 1 << "b_002.txt";
    QTest::newRow("counter prefix first")
        << "a.txt" << with(simple(), counter("prefix", "_", 3)) << 0 << "001_a.txt";
    QTest::newRow("counter prefix second")
        << "b.txt" << with(simple(), counter("prefix", "_", 3)) << 1 << "002_b.txt";
    QTest::newRow("counter without separator")
        << "a.txt" << with(simple(), counter("suffix", "", 1)) << 0 << "a1.txt";
    // A position that names no known case is treated as suffix.
    QTest::newRow("counter unknown position goes after")
        << "a.txt" << with(simple(), counter("middle", "-", 1)) << 0 << "a-1.txt";
    // Index 4 gives 1 + 4 * 1 = 5. Prefix and suffix wrap the base first, then the counter and its
    // separator go outside them: "5 <a>".
    QTest::newRow("counter outside prefix and suffix") << "a.txt"
                                                       << with(with(simple(), counter("prefix", " ", 1)),
                                                               [](RenamePreset& p) {
                                                                   p.prefix = "<";
                                                                   p.suffix = ">";
                                                               })
                                                       << 4 << "5 <a>.txt";
    QTest::newRow("counter in advanced mode")
        << "a.txt" << with(advanced(), counter("suffix", "_", 2)) << 0 << "a_01.txt";
}

void TestRenameEngine::newName() {
    QFETCH(QString, name);
    QFETCH(RenamePreset, preset);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(RenameEngine::newName(preset, fileNamed(name), index), expected);
}

// The replacement template follows our own rules, not ICU's: "$" with a group number (as many digits
// as still name a group), a backslash for a literal next character, everything else as text.
void TestRenameEngine::regexTemplate_data() {
    // The test applies each row to the name "abbc", so "b+" matches "bb" and the replacement shows
    // up between "a" and "c". Backslashes are doubled for C++: "\\$1" below reaches the engine as
    // \$1.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole match") << "b+"
                                 << "[$0]"
                                 << "a[bb]c";
    QTest::newRow("dollar alone") << "b+"
                                  << "$"
                                  << "a$c";
    QTest::newRow("dollar at end after text") << "b+"
                                              << "x$"
                                              << "ax$c";
    // There is one group, so "$5" names nothing and both characters are kept as text.
    QTest::newRow("group beyond the count stays text") << "(b+)"
                                                       << "$5"
                                                       << "a$5c";
    // With one group, 10 is too high, so the number ends after the 1: "$1" gives "bb" and the "0"
    // follows as text.
    QTest::newRow("second digit beyond the count is text") << "(b+)"
                                                           << "$10"
                                                           << "abb0c";
    // The pattern has twelve groups, so "$12" is read whole. The twelfth matches the empty rest of
    // the name, giving "|a"; reading "$1" and then "2" would give "a2|a".
    QTest::newRow("two digits when there are groups enough") << "(a)(b)(b)(c)()()()()()()()(.*)"
                                                             << "$12|$1"
                                                             << "|a";
    QTest::newRow("braces are text") << "(b+)"
                                     << "${1}"
                                     << "a${1}c";
    QTest::newRow("escaped dollar") << "(b+)"
                                    << "\\$1"
                                    << "a$1c";
    // The first backslash makes the second one literal, which leaves "$1" free to work as a group.
    QTest::newRow("escaped backslash then group") << "(b+)"
                                                  << "\\\\$1"
                                                  << "a\\bbc";
    QTest::newRow("backslash u is not an escape sequence") << "b+"
                                                           << "\\u0041"
                                                           << "au0041c";
    // With no character after it to escape, the backslash is kept.
    QTest::newRow("trailing backslash stays") << "b+"
                                              << "x\\"
                                              << "ax\\c";
    QTest::newRow("group that took no part is empty") << "(x)?(b+)"
                                                      << "[$1$2]"
                                                      << "a[bb]c";
    // The escaped character lies outside the 16-bit range and takes two UTF-16 units. The
    // backslash has to cover both.
    QTest::newRow("escaped surrogate pair") << "b+" << QString("\\\U0001F600") << QString("a\U0001F600c");
}

void TestRenameEngine::regexTemplate() {
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(RenameEngine::newName(regex(pattern, replacement), fileNamed("abbc"), 0), expected);
}

// The number is start + step * index, then zeros are put in front up to the pad width.
void TestRenameEngine::counterString_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<qint64>("pad");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QString>("expected");

    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("padded") << qint64(1) << qint64(1) << qint64(3) << qint64(0) << "001";
    // 1 + 1 * 9 = 10 has two digits although the pad asks for one: the pad is a minimum width.
    QTest::newRow("never cut") << qint64(1) << qint64(1) << qint64(1) << qint64(9) << "10";
    QTest::newRow("step five") << qint64(0) << qint64(5) << qint64(1) << qint64(2) << "10";
    QTest::newRow("start zero") << qint64(0) << qint64(5) << qint64(1) << qint64(0) << "0";
    // Padding works on the finished text and counts the sign, so "-5" needs one zero to reach
    // three characters.
    QTest::newRow("negative, zeros before the sign")
        << qint64(-5) << qint64(1) << qint64(3) << qint64(0) << "0-5";
    QTest::newRow("pad zero or less") << qint64(7) << qint64(1) << qint64(-2) << qint64(0) << "7";
    // The sum is held at the limit instead of wrapping round to a negative number.
    QTest::newRow("beyond 64 bits stops at the top")
        << max << qint64(1) << qint64(1) << qint64(1) << QString::number(max);
    QTest::newRow("below 64 bits stops at the bottom")
        << min << qint64(-1) << qint64(1) << qint64(1) << QString::number(min);
    // Here the multiplication already overflows, before start is added, so it needs its own guard.
    QTest::newRow("product beyond 64 bits") << qint64(0) << max << qint64(1) << max << QString::number(max);
}

void TestRenameEngine::counterString() {
    QFETCH(qint64, start);
    QFETCH(qint64, step);
    QFETCH(qint64, pad);
    QFETCH(qint64, index);
    QFETCH(QString, expected);
    RenamePreset p = simple();
    p.counterStart = start;
    p.counterStep = step;
    p.counterPad = pad;
    QCOMPARE(RenameEngine::counterString(p, index), expected);

    // A pad from a hand-edited preset is bounded by what a file name can hold.
    p.counterPad = 1;
    // A pad of 1 adds nothing, since a number has at least one character, so this is the bare
    // text. The total width stops at 255: a bare "1" gets 254 zeros in front.
    const QString plain = RenameEngine::counterString(p, index);
    p.counterPad = std::numeric_limits<qint64>::max();
    QCOMPARE(RenameEngine::counterString(p, index), QString(255 - plain.size(), '0') + plain);
}

void TestRenameEngine::applyCaseMode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<CaseMode>("mode");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unchanged") << "MiXeD" << CaseMode::unchanged << "MiXeD";
    QTest::newRow("lower") << "MiXeD" << CaseMode::lower << "mixed";
    QTest::newRow("upper") << "MiXeD" << CaseMode::upper << "MIXED";
    // The root locale is used whatever the system is set to; Turkish rules would turn "i" into a
    // dotted capital.
    QTest::newRow("upper sharp s, root locale") << QString("stra\u00dfe i") << CaseMode::upper << "STRASSE I";
    QTest::newRow("lower dotted capital I, root locale")
        << QString("\u0130") << CaseMode::lower << QString("i\u0307");
    // A sigma at the end of a word has a lower-case form of its own, U+03C2, so the conversion
    // must see the whole word rather than one letter at a time.
    QTest::newRow("lower final sigma")
        << QString("\u039f\u0394\u039f\u03a3") << CaseMode::lower << QString("\u03bf\u03b4\u03bf\u03c2");
    // Spaces at both ends are dropped as well.
    QTest::newRow("title collapses spaces") << "  hello   WORLD  " << CaseMode::title << "Hello World";
    QTest::newRow("title keeps other separators")
        << "my_file name-x.y" << CaseMode::title << "My_file Name-x.y";
    QTest::newRow("title only spaces") << "   " << CaseMode::title << "";
    QTest::newRow("title of an accented first letter")
        << QString("e\u0301COLE") << CaseMode::title << QString("E\u0301cole");
    // A word that starts with a digit gets no capital further in: "2nd" does not become "2Nd".
    QTest::newRow("title of digits") << "2nd TRY" << CaseMode::title << "2nd Try";
}

void TestRenameEngine::applyCaseMode() {
    QFETCH(QString, name);
    QFETCH(CaseMode, mode);
    QFETCH(QString, expected);
    QCOMPARE(RenameEngine::applyCaseMode(name, mode), expected);
}

void TestRenameEngine::previewNames() {
    QCOMPARE(RenameEngine::previewNames(simple(), {}), RenameMap());

    RenamePreset p = simple();
    p.trimHead = 1;
    const QList<ShelfFile> files = {fileNamed("xa.txt"), fileNamed("ya.txt"), fileNamed("zb.txt")};
    const RenameMap map = RenameEngine::previewNames(p, files);
    QCOMPARE(map.size(), 3);
    // Writes the key format out by hand once, upper-case without braces, so that mapKey is not
    // merely compared with itself. The lookups after it go through mapKey.
    QCOMPARE(map.value(files[0].id.toString(QUuid::WithoutBraces).toUpper()), "a.txt");
    QCOMPARE(map.value(RenameEngine::mapKey(files[1].id)), "a.txt"); // not made unique
    QCOMPARE(map.value(RenameEngine::mapKey(files[2].id)), "b.txt");
    QCOMPARE(RenameEngine::mapKey(files[0].id), RenameEngine::mapKey(files[0].id).toUpper());
    QCOMPARE(RenameEngine::mapKey(files[0].id).size(), 36);

    p.useCounter = true;
    p.counterStart = 10;
    p.counterStep = 10;
    const RenameMap counted = RenameEngine::previewNames(p, files);
    // The third file has index 2, so its number is 10 + 2 * 10 = 30. The head trim set earlier
    // still applies and turns "zb" into "b".
    QCOMPARE(counted.value(RenameEngine::mapKey(files[2].id)), "b_30.txt");

    // Whatever a shelf file's bookmark says, the name comes from the stored location.
    ShelfFile moved = fileNamed("stored.txt");
    moved.bookmarkData = QByteArray("not a bookmark");
    QCOMPARE(RenameEngine::previewNames(simple(), {moved}).value(RenameEngine::mapKey(moved.id)),
             "stored.txt");
}

// One broken pattern empties the preview for the whole list, so a caller gets no half-applied
// names. Both an unclosed group and an unclosed character class count as broken.
void TestRenameEngine::previewNamesWithInvalidPattern() {
    const QList<ShelfFile> files = {fileNamed("a.txt")};
    QVERIFY(RenameEngine::previewNames(regex("(", "x"), files).isEmpty());
    QVERIFY(RenameEngine::previewNames(regex("[a-", "x"), files).isEmpty());
    QVERIFY(!RenameEngine::isValidPattern("("));
    QVERIFY(RenameEngine::isValidPattern(R"((\d+)-(\w+))"));

    // Only the advanced regular-expression mode compiles anything.
    QCOMPARE(RenameEngine::previewNames(literal(simple(), "(", "x"), {fileNamed("a(.txt")}).size(), 1);
    // useRegex stays on here; clearing isAdvanced is enough to make "(" plain text again, and the
    // file gets its entry.
    RenamePreset notAdvanced = regex("(", "x");
    notAdvanced.isAdvanced = false;
    QCOMPARE(RenameEngine::previewNames(notAdvanced, files).size(), 1);
    // An empty pattern is not an error: the file is still listed.
    QCOMPARE(RenameEngine::previewNames(regex("", "x"), files).size(), 1);
}

// Names that would move a file out of its folder or cannot be a file name are caught before any rename.
void TestRenameEngine::invalidNewNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<RenamePreset>("preset");
    QTest::addColumn<bool>("valid");

    // Dropping the extension too is what makes the name empty. With it kept, ".jpg" would survive,
    // which a later row accepts as a name.
    const auto trimAll = [](RenamePreset& p) {
        p.trimHead = 100;
        p.keepExt = false;
    };
    QTest::newRow("empty") << "photo.jpg" << with(simple(), trimAll) << false;
    // "a" has no extension, so the replacement becomes the entire name.
    QTest::newRow("dot") << "a" << literal(simple(), "a", ".") << false;
    QTest::newRow("dot dot") << "a" << literal(simple(), "a", "..") << false;
    QTest::newRow("slash from replacement") << "a-b.txt" << literal(simple(), "-", "/") << false;
    QTest::newRow("slash from prefix")
        << "a.txt" << with(simple(), [](RenamePreset& p) { p.prefix = "../"; }) << false;
    // Built from a QChar because a C string would end at the NUL and give an empty replacement.
    QTest::newRow("NUL") << "a.txt" << literal(simple(), "a", QString(QChar(u'\0'))) << false;
    QTest::newRow("bare extension is a name")
        << "photo.jpg" << with(simple(), [](RenamePreset& p) { p.trimHead = 100; }) << true;
    // Just "." and ".." have a special meaning as path parts; three dots are an ordinary name.
    QTest::newRow("three dots") << "a" << literal(simple(), "a", "...") << true;
    QTest::newRow("ordinary") << "a.txt" << simple() << true;
}

// The check is made on the finished name, since a bad one can come from a trim, a replacement or a
// prefix alike.
void TestRenameEngine::invalidNewNames() {
    QFETCH(QString, name);
    QFETCH(RenamePreset, preset);
    QFETCH(bool, valid);
    QCOMPARE(RenameEngine::isValidFileName(RenameEngine::newName(preset, fileNamed(name), 0)), valid);
}

void TestRenameEngine::enums() {
    // The order of the cases is part of what is checked. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    QCOMPARE(allCases<CaseMode>(),
             (std::array{CaseMode::unchanged, CaseMode::lower, CaseMode::upper, CaseMode::title}));
    QCOMPARE(rawValue(CaseMode::title), QString("title"));
    QVERIFY(enumFromRaw<CaseMode>(u"upper") == CaseMode::upper);
    // Text must match a case exactly, capitals included. An unknown text gives an empty result,
    // not a default.
    QVERIFY(!enumFromRaw<CaseMode>(u"Title"));
    QCOMPARE(allCases<CounterPosition>(), (std::array{CounterPosition::prefix, CounterPosition::suffix}));
    QCOMPARE(rawValue(CounterPosition::suffix), QString("suffix"));
    QVERIFY(!enumFromRaw<CounterPosition>(u"middle"));
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestRenameEngine)
#include "tst_renameengine.moc"
