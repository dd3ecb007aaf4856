/*
 * Pins how a key code and its modifier bits turn into display text, spoken text, JSON and a hash,
 * and how JSON is read back into a combination. The text and JSON checks take their cases from
 * tables of plain numbers and literal results, while the key names are walked code by code. No
 * check leaves state behind for another, so each can run alone and in any order.
 */
#include "settings/KeyCombo.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

// QTest finds the private slots through the meta-object. A slot ending in _data is not a test
// itself: it runs first and fills a table, then the slot of the same name without the ending runs
// once per row. The names and types in QFETCH must match the columns.
class TestKeyCombo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Modifiers come out as Meta, Ctrl, Alt, Shift. Bit 0x100000 gives Meta, 0x40000 Ctrl, 0x80000
    // Alt and 0x20000 Shift, so 0xC0000 = 0x40000 + 0x80000 yields Ctrl+Alt.
    void displayText_data() {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("ctrl opt D") << 2u << 0xC0000u << QStringLiteral("Ctrl+Alt+D");
        QTest::newRow("opt D") << 2u << 0x80000u << QStringLiteral("Alt+D");
        QTest::newRow("opt space") << 49u << 0x80000u << QStringLiteral("Alt+Space");
        QTest::newRow("shift cmd 4") << 21u << (0x100000u | 0x20000u) << QStringLiteral("Meta+Shift+4");
        QTest::newRow("F5 alone") << 96u << 0u << QStringLiteral("F5");
        QTest::newRow("caps lock bit only") << 0u << 0x10000u << QStringLiteral("A");
        QTest::newRow("all four") << 0u << 0x1E0000u << QStringLiteral("Meta+Ctrl+Alt+Shift+A");
        // 0xFFF1FFFF leaves out 0x20000, 0x40000 and 0x80000, so 0x100000 is the only modifier bit
        // set that has a name.
        QTest::newRow("unknown bits ignored") << 0u << 0xFFF1FFFFu << QStringLiteral("Meta+A");
        QTest::newRow("Key10") << 10u << 0u << QStringLiteral("Key10");
        QTest::newRow("Key55 command key") << 55u << 0u << QStringLiteral("Key55");
        QTest::newRow("Key300") << 300u << 0u << QStringLiteral("Key300");
        QTest::newRow("Key127") << 127u << 0u << QStringLiteral("Key127");
    }

    void displayText() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, flags);
        QFETCH(QString, text);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((KeyCombo{keyCode, flags}.displayText()), text);
    }

    // What a screen reader says: modifier names in the symbols' order, key symbols as words.
    void spokenText_data() {
        // The order differs from displayText: bit 0x100000 is called Super here and comes last, so
        // 0x1E0000 ends in Super+A instead of starting with Meta.
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("ctrl opt N") << 45u << 0xC0000u << QStringLiteral("Ctrl+Alt+N");
        QTest::newRow("all four") << 0u << 0x1E0000u << QStringLiteral("Ctrl+Alt+Shift+Super+A");
        QTest::newRow("F5 alone") << 96u << 0u << QStringLiteral("F5");
        // keyName gives 123 as ← and 117 as ⌦, so this row and the next show that speech does not
        // reuse those names.
        QTest::newRow("cmd left arrow") << 123u << 0x100000u << QStringLiteral("Super+Left Arrow");
        QTest::newRow("shift forward delete") << 117u << 0x20000u << QStringLiteral("Shift+Forward Delete");
    }
    void spokenText() {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, flags);
        QFETCH(QString, text);
        QCOMPARE((KeyCombo{keyCode, flags}.spokenText()), text);
    }

    // Every code below 127: the named ones by the table, the rest as "Key" and the code.
    void keyNameTable() {
        const QMap<quint32, QString> names{
            {0, "A"},     {1, "S"},      {2, "D"},           {3, "F"},     {4, "H"},      {5, "G"},
            {6, "Z"},     {7, "X"},      {8, "C"},           {9, "V"},     {11, "B"},     {12, "Q"},
            {13, "W"},    {14, "E"},     {15, "R"},          {16, "Y"},    {17, "T"},     {31, "O"},
            {32, "U"},    {34, "I"},     {35, "P"},          {37, "L"},    {38, "J"},     {40, "K"},
            {45, "N"},    {46, "M"},     {18, "1"},          {19, "2"},    {20, "3"},     {21, "4"},
            {23, "5"},    {22, "6"},     {26, "7"},          {28, "8"},    {25, "9"},     {29, "0"},
            {24, "="},    {27, "-"},     {30, "]"},          {33, "["},    {39, "'"},     {41, ";"},
            {42, "\\"},   {43, ","},     {44, "/"},          {47, "."},    {50, "`"},     {36, "Return"},
            {48, "Tab"},  {49, "Space"}, {51, "Delete"},     {53, "Esc"},  {115, "Home"}, {116, "Page Up"},
            {117, "⌦"},   {119, "End"},  {121, "Page Down"}, {123, "←"},   {124, "→"},    {125, "↓"},
            {126, "↑"},   {65, "Num."},  {67, "Num*"},       {69, "Num+"}, {75, "Num/"},  {76, "Num Enter"},
            {78, "Num-"}, {82, "Num0"},  {83, "Num1"},       {84, "Num2"}, {85, "Num3"},  {86, "Num4"},
            {87, "Num5"}, {88, "Num6"},  {89, "Num7"},       {91, "Num8"}, {92, "Num9"},  {122, "F1"},
            {120, "F2"},  {99, "F3"},    {118, "F4"},        {96, "F5"},   {97, "F6"},    {98, "F7"},
            {100, "F8"},  {101, "F9"},   {109, "F10"},       {103, "F11"}, {111, "F12"},  {105, "F13"},
            {107, "F14"}, {113, "F15"},  {106, "F16"},       {64, "F17"},  {79, "F18"},   {80, "F19"},
            {90, "F20"},
        };
        const QList<quint32> fallback{10, 52, 54, 55, 56, 57, 58, 59, 60, 61,  62,  63,  66,  68,  70,
                                      71, 72, 73, 74, 77, 81, 93, 94, 95, 102, 104, 108, 110, 112, 114};
        // With the check inside the loop, this proves that the two lists split the codes 0 to 126:
        // 97 names + 30 fallbacks = 127. QMap keeps one entry per key, so a code entered twice
        // lowers the sum.
        QCOMPARE(names.size() + fallback.size(), 127);
        for (quint32 code = 0; code < 127; ++code) {
            const QString expected =
                names.contains(code) ? names.value(code) : QStringLiteral("Key%1").arg(code);
            // Holds when exactly one list has the code; being in both or in neither fails.
            QVERIFY(names.contains(code) != fallback.contains(code));
            QCOMPARE(KeyCombo::keyName(code), expected);
        }
    }

    void keySets() {
        // Sorted by function key number, not by code, because the index supplies the expected
        // name: index 0 holds 122 and must be F1, index 4 holds 96 and must be F5.
        const QList<quint32> fKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                   103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (int i = 0; i < fKeys.size(); ++i) {
            QVERIFY(KeyCombo::isFunctionKey(fKeys[i]));
            QCOMPARE(KeyCombo::keyName(fKeys[i]), QStringLiteral("F%1").arg(i + 1));
        }
        QVERIFY(!KeyCombo::isFunctionKey(2));
        // These are the ten codes from 54 to 63, which keyName leaves to the "Key" fallback.
        for (quint32 code : {54u, 55u, 56u, 60u, 57u, 58u, 61u, 59u, 62u, 63u})
            QVERIFY(KeyCombo::isModifierKey(code));
        QVERIFY(!KeyCombo::isModifierKey(49));
    }

    void json_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("flags");
        QTest::newRow("ctrl opt D") << QByteArray(R"({"keyCode":2,"modifierFlags":786432})") << true << 2u
                                    << 0xC0000u;
        QTest::newRow("any member order")
            << QByteArray(R"({"modifierFlags":786432,"keyCode":2})") << true << 2u << 0xC0000u;
        QTest::newRow("extra member")
            << QByteArray(R"({"keyCode":2,"modifierFlags":786432,"x":true})") << true << 2u << 0xC0000u;
        // 4294967295 is 2^32 - 1, the largest quint32. One more, in the row "above 32 bits", must
        // be refused instead of wrapping to 0.
        QTest::newRow("largest values") << QByteArray(R"({"keyCode":4294967295,"modifierFlags":4294967295})")
                                        << true << 0xFFFFFFFFu << 0xFFFFFFFFu;
        // From here on the input must be refused: a member is missing, a number is negative, too
        // large or not whole, or the type is wrong, with no conversion from text or Boolean. The
        // zeros only fill the columns and are not compared.
        QTest::newRow("no modifierFlags") << QByteArray(R"({"keyCode":2})") << false << 0u << 0u;
        QTest::newRow("negative keyCode")
            << QByteArray(R"({"keyCode":-1,"modifierFlags":0})") << false << 0u << 0u;
        QTest::newRow("above 32 bits")
            << QByteArray(R"({"keyCode":4294967296,"modifierFlags":0})") << false << 0u << 0u;
        QTest::newRow("fraction") << QByteArray(R"({"keyCode":2.5,"modifierFlags":0})") << false << 0u << 0u;
        QTest::newRow("string") << QByteArray(R"({"keyCode":"2","modifierFlags":0})") << false << 0u << 0u;
        QTest::newRow("Boolean") << QByteArray(R"({"keyCode":true,"modifierFlags":0})") << false << 0u << 0u;
        QTest::newRow("array") << QByteArray("[2, 0]") << false << 0u << 0u;
        QTest::newRow("not json") << QByteArray("keyCode=2") << false << 0u << 0u;
    }

    void json() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(quint32, keyCode);
        QFETCH(quint32, flags);
        const auto combo = KeyCombo::fromJsonData(json);
        QCOMPARE(combo.has_value(), readable);
        // A refused input has no value to dereference.
        if (readable)
            QCOMPARE(*combo, (KeyCombo{keyCode, flags}));
    }

    // Compares bytes, so the member order and the lack of spaces are part of the written form. The
    // second combination has its top bit set and must not come out as -1.
    void writesKeyCodeFirst() {
        QCOMPARE((KeyCombo{2, 0xC0000}.toJsonData()), QByteArray(R"({"keyCode":2,"modifierFlags":786432})"));
        QCOMPARE((KeyCombo{0xFFFFFFFF, 0}.toJsonData()),
                 QByteArray(R"({"keyCode":4294967295,"modifierFlags":0})"));
    }

    // QSet looks for an entry by hash before it uses ==, so equal combinations need equal hashes
    // however they were made: a is built directly, b is read from JSON with its members swapped.
    void equalCombosHashAlike() {
        const KeyCombo a{2, 0xC0000};
        const KeyCombo b = KeyCombo::fromJsonData(R"({"modifierFlags":786432,"keyCode":2})").value();
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == KeyCombo{2, 0x80000}));
        // a and b collapse into one entry and the third differs in its flags, hence 2.
        QCOMPARE((QSet<KeyCombo>{a, b, KeyCombo{2, 0x80000}}.size()), 2);
    }
};

// Nothing here needs a display, so a QCoreApplication is enough. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestKeyCombo)
#include "tst_keycombo.moc"
