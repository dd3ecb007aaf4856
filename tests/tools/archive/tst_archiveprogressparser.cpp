/*
 * Feeds ArchiveProgressParser the output of 7z, zip and tar in pieces and checks the fractions it
 * reports for each piece. The rows of reads() pin down single rules with short hand-written text,
 * while capturedOutput() replays recorded output cut at several sizes. One parser lives through a
 * whole sequence of reads, since it has to carry a half-received word or line from one feed() to
 * the next. The 7z rows pass an item count of zero because their fractions come from the printed
 * percentage; zip and tar divide the lines seen by the count.
 */
#include "tools/archive/ArchiveProgressParser.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <cmath>

using Fractions = QList<double>;

namespace {

bool sameFractions(const Fractions& a, const Fractions& b) {
    // Checked first so that a missing or extra report counts as a difference and b.at(i) stays in
    // range below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // A computed 0.1 + 0.9 * 0.45 need not be the same double as the literal 0.505, so exact
        // equality would be too strict.
        if (std::abs(a.at(i) - b.at(i)) > 1e-9)
            return false;
    }
    return true;
}

// QString::number keeps six significant digits by default, so 1/14 appears as 0.0714286 in a
// failure message; an empty list gives [].
QString describe(const Fractions& fractions) {
    QStringList parts;
    for (const double f : fractions)
        parts.append(QString::number(f));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QByteArray captured(const char* name) {
    QFile file(QStringLiteral(BRIMVALE_TEST_DATA "/archive/") + QLatin1String(name));
    // Aborts the whole run, because this is called while a data table is being built and no single
    // row could fail yet.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing capture %s", name);
    return file.readAll();
}

} // namespace

class TestArchiveProgressParser final : public QObject {
    Q_OBJECT

private slots:
    void reads_data() {
        QTest::addColumn<ArchiveFormat>("format");
        // QTest rejects a streamed value whose type differs from the column's, hence the qint64(0)
        // in the rows: a bare 0 would be an int.
        QTest::addColumn<qint64>("itemCount");
        QTest::addColumn<QByteArrayList>("reads");
        // One inner list per read. {{}} therefore means one read that reports nothing, not zero
        // reads.
        QTest::addColumn<QList<Fractions>>("expected");

        const auto sz = ArchiveFormat::sevenZip;
        // A percentage fills the range above 0.1: 45% gives 0.1 + 0.9 * 0.45 = 0.505.
        QTest::newRow("7z percent word")
            << sz << qint64(0) << QByteArrayList{"  45% 5 + dir/part4.bin\b\b"} << QList<Fractions>{{0.505}};
        QTest::newRow("7z 0% and 100%") << sz << qint64(0) << QByteArrayList{"  0%\b\b\b\b    \b\b\b\b100%\r"}
                                        << QList<Fractions>{{0.1, 0.98}};
        // 98% would give 0.982 and 99% would give 0.991. Both are cut to 0.98 but still reported,
        // so equal 7z fractions can follow each other.
        QTest::newRow("7z 98% and above capped")
            << sz << qint64(0) << QByteArrayList{"98% 1\n99% 2\n"} << QList<Fractions>{{0.98, 0.98}};
        QTest::newRow("7z word split across reads")
            << sz << qint64(0) << QByteArrayList{"  4", "5% 5 + x\b\b"} << QList<Fractions>{{}, {0.505}};
        // At the end of a read "45%" might still be unfinished, so the report waits for the blank
        // that opens the second read.
        QTest::newRow("7z word known only when a blank follows")
            << sz << qint64(0) << QByteArrayList{"  45%", " 5 + x", "\b\b"}
            << QList<Fractions>{{}, {0.505}, {}};
        QTest::newRow("7z line reported at once, not again when it ends")
            << sz << qint64(0) << QByteArrayList{"  45% 5 + big/pa", "rt4.bin\b\b  50% 6 + y\b"}
            << QList<Fractions>{{0.505}, {0.55}};
        QTest::newRow("7z carriage returns and line feeds")
            << sz << qint64(0) << QByteArrayList{"  10% 1\r  20% 2\n\t30%\r\n"}
            << QList<Fractions>{{0.19, 0.28, 0.37}};
        QTest::newRow("7z decimal percentage")
            << sz << qint64(0) << QByteArrayList{"12.5% 1\r"} << QList<Fractions>{{0.2125}};
        // Only a number with a percent sign as the first word counts; "Scan 5%" has one, but as
        // its second word.
        QTest::newRow("7z words that are no percentage")
            << sz << qint64(0)
            << QByteArrayList{"  x% 5\n  %\n  Scan 5%\n  0M Scan\b\bEnter password (will not be echoed):\n"}
            << QList<Fractions>{{}};

        const auto zip = ArchiveFormat::zip;
        // Two adding lines out of four items give 2/4, reported once for the read. The rest of b's
        // line must not count b again.
        QTest::newRow("zip counts adding lines once")
            << zip << qint64(4)
            << QByteArrayList{"  adding: a\t(stored 0%)\n  adding: b", " \t(in=3) (deflated 3%)\n"}
            << QList<Fractions>{{0.5}, {}};
        QTest::newRow("zip marker split across reads")
            << zip << qint64(4) << QByteArrayList{"  addi", "ng: a (stored 0%)\n"}
            << QList<Fractions>{{}, {0.25}};
        QTest::newRow("zip other lines")
            << zip << qint64(4) << QByteArrayList{"total bytes=14, compressed=14 -> 0% savings\n"}
            << QList<Fractions>{{}};
        QTest::newRow("zip never past 0.98")
            << zip << qint64(2) << QByteArrayList{"  adding: a\n  adding: b\n  adding: c\n"}
            << QList<Fractions>{{0.98}};
        QTest::newRow("zip name that is not UTF-8")
            << zip << qint64(2) << QByteArrayList{"  adding: caf\xe9.txt (stored 0%)\n"}
            << QList<Fractions>{{0.5}};
        QTest::newRow("zip without items reports nothing")
            << zip << qint64(0) << QByteArrayList{"  adding: a\n"} << QList<Fractions>{{}};

        const auto tar = ArchiveFormat::tarGz;
        // "big/" and the unfinished "big/pa" already count as two of four items. The rest of that
        // name and the blank lines add nothing.
        QTest::newRow("tar line split across reads counts once")
            << tar << qint64(4) << QByteArrayList{"big/\nbig/pa", "rt1.bin\n", "\n\n"}
            << QList<Fractions>{{0.5}, {}, {}};
        QTest::newRow("tar one report per read")
            << tar << qint64(8) << QByteArrayList{"a\nb\nc\n", "d\n"} << QList<Fractions>{{0.375}, {0.5}};
    }
    void reads() {
        QFETCH(ArchiveFormat, format);
        QFETCH(qint64, itemCount);
        QFETCH(QByteArrayList, reads);
        QFETCH(QList<Fractions>, expected);
        ArchiveProgressParser parser(format, itemCount);
        QList<Fractions> got;
        for (const QByteArray& bytes : reads)
            got.append(parser.feed(bytes));
        // Must hold before the loop, which indexes expected by the positions in got.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            if (!sameFractions(got.at(i), expected.at(i)))
                QFAIL(qPrintable(QStringLiteral("read %1 gave %2").arg(i).arg(describe(got.at(i)))));
        }
    }

    // Real output of the tools, cut into reads of every size: each item counts once, whatever the cut.
    void capturedOutput_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<qint64>("itemCount");
        QTest::addColumn<Fractions>("steps");
        QTest::newRow("7zz") << ArchiveFormat::sevenZip << captured("7zz-a-bsp1.out") << qint64(0)
                             << Fractions{0.1, 0.136, 0.271, 0.433, 0.622, 0.802, 0.964};
        // The captures list seven entries against a count of 14, so the last step is 0.5 and the
        // 0.98 cap plays no part.
        const Fractions sevenOfFourteen{1 / 14.0, 2 / 14.0, 3 / 14.0, 4 / 14.0, 5 / 14.0, 6 / 14.0, 7 / 14.0};
        QTest::newRow("zip") << ArchiveFormat::zip << captured("zip-r-v.out") << qint64(14)
                             << sevenOfFourteen;
        QTest::newRow("tar") << ArchiveFormat::tarGz << captured("tar-czvf.out") << qint64(14)
                             << sevenOfFourteen;
    }
    void capturedOutput() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QByteArray, output);
        QFETCH(qint64, itemCount);
        QFETCH(Fractions, steps);
        for (const qsizetype size : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(16),
                                     qsizetype(61), output.size()}) {
            // A new parser for each cut size, or the counts of the previous pass would carry over.
            ArchiveProgressParser parser(format, itemCount);
            Fractions got;
            for (qsizetype at = 0; at < output.size(); at += size)
                got += parser.feed(QByteArrayView(output).sliced(at, std::min(size, output.size() - at)));
            // 7z reports each percentage even when several share a read, so the full list must
            // match at every size.
            if (format == ArchiveFormat::sevenZip) {
                QVERIFY2(sameFractions(got, steps), qPrintable(describe(got)));
                continue;
            }
            // zip and tar report once per read: a subsequence of the steps, ending with the last one.
            QVERIFY(!got.isEmpty());
            QVERIFY(std::abs(got.last() - steps.last()) < 1e-9);
            for (qsizetype i = 1; i < got.size(); ++i)
                QVERIFY(got.at(i) > got.at(i - 1));
            // With single bytes no read can complete two items, so no step may be merged away.
            if (size == 1)
                QVERIFY2(sameFractions(got, steps), qPrintable(describe(got)));
        }
    }
};

QTEST_GUILESS_MAIN(TestArchiveProgressParser)
#include "tst_archiveprogressparser.moc"
