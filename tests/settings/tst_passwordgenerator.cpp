/*
 * Checks generated passwords for length, required and excluded characters, and evenness of the
 * draws. Since the output is random, rules that must hold for every password are tried hundreds of
 * times, and the statistical checks count results from a seeded source so that they cannot fail by
 * chance on one run and pass on the next. The lowest layer, the mapping of a 32-bit number to a
 * bounded one, is also tested with hand-picked draws. Options start from their defaults, and a
 * test sets just the fields it depends on.
 */
#include "settings/PasswordGenerator.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using Options = PasswordGenerator::Options;

const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kDigits = QStringLiteral("0123456789");

// Compares single UTF-16 units, so it suits sets whose characters take one unit each. An empty set
// gives false.
bool containsAny(const QString& text, const QString& set) {
    return std::any_of(text.begin(), text.end(), [&](QChar c) { return set.contains(c); });
}

// Always the same numbers, so the counts below are the same at every run.
PasswordGenerator::RandomSource seeded(quint32 seed) {
    // Shared ownership keeps the generator alive after this function returns, and lets copies of
    // the lambda continue one sequence instead of each starting again from the seed.
    auto generator = std::make_shared<QRandomGenerator>(seed);
    return [generator] { return generator->generate(); };
}

} // namespace

// Lets a data table hold Options as a column type. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(PasswordGenerator::Options)

class TestPasswordGenerator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lengths are clamped to 4 to 128: 2, 0 and -7 all become 4, and 500 becomes 128. The casts
    // matter because a value must have exactly its column's type.
    void length_data() {
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<int>("length");
        QTest::newRow("2 gives 4") << qint64(2) << 4;
        QTest::newRow("0 gives 4") << qint64(0) << 4;
        QTest::newRow("-7 gives 4") << qint64(-7) << 4;
        QTest::newRow("16") << qint64(16) << 16;
        QTest::newRow("128") << qint64(128) << 128;
        QTest::newRow("500 gives 128") << qint64(500) << 128;
    }

    void length() {
        QFETCH(qint64, requested);
        QFETCH(int, length);
        Options o;
        o.length = requested;
        QCOMPARE(PasswordGenerator::generate(o)->size(), length);
    }

    // With no character left to draw from, the result is nullopt and not an empty string. The
    // three rows get there by different ways: exclusion empties the only class, the symbol set is
    // empty, or no class is on.
    void noCharacterGivesNoPassword_data() {
        QTest::addColumn<Options>("options");
        Options allDigitsExcluded;
        allDigitsExcluded.uppercase = allDigitsExcluded.lowercase = false;
        allDigitsExcluded.excludeChars = kDigits;
        QTest::newRow("only digits, all excluded") << allDigitsExcluded;
        Options emptySymbols;
        emptySymbols.uppercase = emptySymbols.lowercase = emptySymbols.numbers = false;
        emptySymbols.symbols = true;
        emptySymbols.symbolSet.clear();
        QTest::newRow("only symbols, empty set") << emptySymbols;
        Options nothingOn;
        nothingOn.uppercase = nothingOn.lowercase = nothingOn.numbers = nothingOn.symbols = false;
        QTest::newRow("every class off") << nothingOn;
    }

    void noCharacterGivesNoPassword() {
        QFETCH(Options, options);
        QCOMPARE(PasswordGenerator::generate(options), std::nullopt);
    }

    // Length 4 with every minimum 3: each class gives exactly one required character.
    void everyClassPresentAtLengthFour() {
        Options o;
        o.length = 4;
        o.symbols = true;
        // A minimum is capped at a quarter of the length, here 4 / 4 = 1, so the four required
        // characters fill the password and none is drawn freely.
        o.minUppercase = o.minLowercase = o.minNumbers = o.minSymbols = 3;
        for (int i = 0; i < 2000; ++i) {
            const QString p = *PasswordGenerator::generate(o);
            QCOMPARE(p.size(), 4);
            QVERIFY(containsAny(p, kUpper));
            QVERIFY(containsAny(p, kLower));
            QVERIFY(containsAny(p, kDigits));
            QVERIFY(containsAny(p, o.symbolSet));
        }
    }

    void minimumsAreMet() {
        Options o;
        o.length = 20;
        o.symbols = true;
        o.minUppercase = 5; // capped at a quarter of 20
        o.minLowercase = 2;
        o.minNumbers = 4;
        // 9 is capped to 20 / 4 = 5. The required characters then number 5 + 2 + 4 + 5 = 16, and
        // the 4 free ones may fall in any class, so the checks below use >= and not equality.
        o.minSymbols = 9;
        for (int i = 0; i < 1000; ++i) {
            const QString p = *PasswordGenerator::generate(o);
            auto count = [&](const QString& set) {
                return std::count_if(p.begin(), p.end(), [&](QChar c) { return set.contains(c); });
            };
            QVERIFY(count(kUpper) >= 5);
            QVERIFY(count(kLower) >= 2);
            QVERIFY(count(kDigits) >= 4);
            QVERIFY(count(o.symbolSet) >= 5);
        }
    }

    void excludedNeverAppear() {
        Options o;
        o.length = 64;
        o.symbols = true;
        // A quarter of 64 is 16 and 4 * 16 = 64, so every position is a required one. Exclusion
        // therefore has to act on each class's own set, not just on the pool for free positions.
        o.minUppercase = o.minLowercase = o.minNumbers = o.minSymbols = 16;
        o.excludeChars = QStringLiteral("AEIOUaeiou0O1lI!@");
        for (int i = 0; i < 1000; ++i)
            QVERIFY(!containsAny(*PasswordGenerator::generate(o), o.excludeChars));
    }

    void uppercaseAllExcludedStillFullLength() {
        Options o;
        o.length = 24;
        // 5 is below the cap of 24 / 4 = 6, yet the class has nothing left to give. Its share must
        // be filled from the other classes, not make the password shorter or the call fail.
        o.minUppercase = 5;
        o.excludeChars = kUpper;
        for (int i = 0; i < 500; ++i) {
            const QString p = *PasswordGenerator::generate(o);
            QCOMPARE(p.size(), 24);
            QVERIFY(!containsAny(p, kUpper));
        }
    }

    void symbolsOffMeansNoSymbol() {
        Options o;
        o.symbols = false;
        // A minimum for a class that is off has no effect.
        o.minSymbols = 4;
        for (int i = 0; i < 500; ++i)
            QVERIFY(!containsAny(*PasswordGenerator::generate(o), o.symbolSet));
    }

    // A symbol made of several code points counts as one character, and is never split.
    void symbolsAreWholeCharacters() {
        Options o;
        o.uppercase = o.lowercase = o.numbers = false;
        o.symbols = true;
        o.length = 8;
        // Two symbols: e with a combining accent takes 2 UTF-16 units and the flag takes 4. Eight
        // of them span 16 to 32 units, so the test counts with characters() and not size().
        o.symbolSet = QStringLiteral("e\u0301🇫🇷");
        const QStringList allowed{QStringLiteral("e\u0301"), QStringLiteral("🇫🇷")};
        for (int i = 0; i < 200; ++i) {
            const QStringList chars = PasswordGenerator::characters(*PasswordGenerator::generate(o));
            QCOMPARE(chars.size(), 8);
            for (const QString& c : chars)
                QVERIFY(allowed.contains(c));
        }
        // With the flag excluded a single symbol remains, which makes the whole password
        // predictable.
        o.excludeChars = QStringLiteral("🇫🇷");
        QCOMPARE(PasswordGenerator::characters(*PasswordGenerator::generate(o)),
                 QStringList(8, QStringLiteral("e\u0301")));
    }

    // Every character of the pool shows up about equally often, and required characters do not stay
    // at fixed positions after the shuffle.
    void drawsAreUniform() {
        Options o;
        o.uppercase = o.lowercase = false;
        o.numbers = true;
        // No digit is required, so all 100 come from free draws.
        o.minNumbers = 0;
        o.length = 100;
        QMap<QChar, int> counts;
        const int passwords = 400;
        const PasswordGenerator::RandomSource random = seeded(2026);
        for (int i = 0; i < passwords; ++i) {
            const QString p = *PasswordGenerator::generate(o, random);
            for (QChar c : p)
                ++counts[c];
        }
        // 40000 draws over 10 digits: chi-square with 9 degrees of freedom; 27.9 is the 0.1% level.
        double chi = 0;
        // 400 * 100 / 10 = 4000 appearances expected per digit. value() below gives 0 for a digit
        // that was never drawn, so a missing digit raises the sum too.
        const double expected = passwords * 100 / 10.0;
        for (QChar d : kDigits)
            chi += std::pow(counts.value(d) - expected, 2) / expected;
        QVERIFY2(chi < 27.9, qPrintable(QString::number(chi)));

        Options mixed;
        mixed.length = 4;
        mixed.uppercase = true;
        mixed.lowercase = mixed.numbers = false;
        mixed.symbols = true;
        mixed.symbolSet = QStringLiteral("#");
        // Guarantees at least one '#', so the indexOf below cannot return -1 and index outside the
        // list.
        mixed.minSymbols = 1;
        mixed.minUppercase = 0;
        QList<int> positions(4, 0);
        for (int i = 0; i < 4000; ++i) {
            const QString p = *PasswordGenerator::generate(mixed, random);
            ++positions[int(p.indexOf(u'#'))];
        }
        // An even spread would be 4000 / 4 = 1000 per position. Free draws can add another '#' and
        // indexOf reports the first, which favours the early positions slightly; 600 leaves room
        // for that but not for a fixed place.
        for (int n : positions)
            QVERIFY2(n > 600, qPrintable(QString::number(n)));
    }

    // Draws at or above the largest multiple of the bound below 2^32 would favour the small results:
    // they are thrown away and the next number is drawn.
    void uniformRejectsTheBiasedTail_data() {
        QTest::addColumn<quint32>("bound");
        QTest::addColumn<QList<quint32>>("draws");
        QTest::addColumn<quint32>("result");
        QTest::addColumn<int>("used");
        // 2^32 = 3 * 1431655765 + 1, so just the top value 4294967295 is rejected. The next draw
        // gives 7 % 3 = 1 after two draws.
        QTest::newRow("bound 3, last value rejected") << 3u << QList<quint32>{0xFFFFFFFFu, 7u} << 1u << 2;
        // 2^32 % 10 = 6, so the values from 4294967290 up are rejected. Two draws fall there, and
        // the third gives 4294967289 % 10 = 9.
        QTest::newRow("bound 10, the six tail values rejected")
            << 10u << QList<quint32>{4294967290u, 4294967295u, 4294967289u} << 9u << 3;
        QTest::newRow("bound 10, below the tail kept") << 10u << QList<quint32>{4294967289u} << 9u << 1;
        QTest::newRow("bound 1") << 1u << QList<quint32>{0xFFFFFFFFu} << 0u << 1;
        QTest::newRow("power of two, nothing rejected") << 16u << QList<quint32>{0xFFFFFFFFu} << 15u << 1;
    }
    void uniformRejectsTheBiasedTail() {
        QFETCH(quint32, bound);
        QFETCH(QList<quint32>, draws);
        QFETCH(quint32, result);
        QFETCH(int, used);
        int next = 0;
        // Once the list is used up it returns 0, which no bound rejects, so a wrong extra
        // rejection ends with a result instead of reading past the list.
        const auto source = [&] { return next < draws.size() ? draws[next++] : 0u; };
        QCOMPARE(PasswordGenerator::uniform(bound, source), result);
        QCOMPARE(next, used);
    }

    void uniformHasNoBias() {
        // Over a bound that does not divide 2^32, each value still comes up about equally.
        const PasswordGenerator::RandomSource random = seeded(7);
        QList<int> counts(3, 0);
        for (int i = 0; i < 30000; ++i)
            ++counts[int(PasswordGenerator::uniform(3, random))];
        // Each count should be near 30000 / 3 = 10000 with a standard deviation of about 82, so
        // 500 is roughly six deviations.
        for (int n : counts)
            QVERIFY2(std::abs(n - 10000) < 500, qPrintable(QString::number(n)));
    }

    void repeatedCallsDiffer() {
        QSet<QString> seen;
        // Passes no source, so this covers the generator's default one. The set merges equal
        // passwords, and any repeat would bring the size below 100.
        for (int i = 0; i < 100; ++i)
            seen.insert(*PasswordGenerator::generate(Options{}));
        QCOMPARE(seen.size(), 100);
    }
};

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"
