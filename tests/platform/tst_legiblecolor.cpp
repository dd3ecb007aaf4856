// Colours raised until they stand out, and the answers kept for the many windows that ask the same.
#include "platform/LegibleColor.h"

#include <QTest>

#include <thread>

namespace {
QColor translucent(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

struct Asked {
    QColor ink;
    QColor groundA;
    QColor groundB;
    double floor = 0;
};

// A header's symbol grey over a shelf colour's fill on a dark and a light desktop, at two floors, and a
// count's fill under white text: close questions whose answers differ.
QList<Asked> questions() {
    const QColor grey = translucent(QColor(30, 30, 30), 0.55);
    const QColor light = translucent(QColor(245, 245, 245), 0.55);
    const QColor blueOnDark(20, 60, 160);
    const QColor blueOnLight(90, 140, 240);
    const QColor faint = translucent(Qt::black, 0.3);
    return {{faint, QColor(Qt::white), QColor(235, 235, 235), 7},
            {faint, QColor(Qt::white), QColor(235, 235, 235), LegibleColor::smallTextFloor},
            {grey, blueOnDark, blueOnLight, 7},
            {grey, blueOnDark, blueOnLight, LegibleColor::smallTextFloor},
            {light, blueOnDark, blueOnLight, 7},
            {grey, QColor(250, 220, 60), QColor(255, 240, 120), 7},
            {translucent(QColor(0, 122, 255), 0.6), QColor(40, 40, 40), QColor(230, 230, 230), 6}};
}

QList<QColor> answers(const QList<Asked>& asked) {
    QList<QColor> result;
    for (const Asked& q : asked) {
        result << LegibleColor::ink(q.ink, {q.groundA, q.groundB}, q.floor);
        result << LegibleColor::fillUnder(Qt::white, q.ink, {q.groundA, q.groundB}, q.floor);
    }
    return result;
}
} // namespace

class TestLegibleColor final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each answer stands out by its floor on every ground, or is the farthest it can go: black or white.
    void answersStandOutByTheirFloor() {
        const auto extreme = [](const QColor& c) { return c == QColor(Qt::black) || c == QColor(Qt::white); };
        for (const Asked& q : questions()) {
            const QColor ink = LegibleColor::ink(q.ink, {q.groundA, q.groundB}, q.floor);
            const QColor fill = LegibleColor::fillUnder(Qt::white, q.ink, {q.groundA, q.groundB}, q.floor);
            for (const QColor& ground : {q.groundA, q.groundB}) {
                QVERIFY(extreme(ink) ||
                        LegibleColor::contrast(LegibleColor::over(ink, ground), ground) >= q.floor);
                QVERIFY(extreme(fill) ||
                        LegibleColor::contrast(Qt::white, LegibleColor::over(fill, ground)) >= q.floor);
            }
        }
    }

    // Asked again, in another order and mixed with other questions, each answer is what a thread that
    // never asked before works out.
    void keptAnswersAreTheAnswersOfTheirOwnQuestion() {
        QList<Asked> asked = questions();
        QList<QColor> fresh;
        std::thread([&] { fresh = answers(asked); }).join();
        // The first two questions differ only in their floor, and so do their answers.
        QVERIFY(fresh[0] != fresh[2] && fresh[1] != fresh[3]);
        QCOMPARE(answers(asked), fresh);
        std::reverse(asked.begin(), asked.end());
        QList<QColor> reversedFresh;
        std::thread([&] { reversedFresh = answers(asked); }).join();
        QCOMPARE(answers(asked), reversedFresh);
        QCOMPARE(answers(asked), reversedFresh);
    }
};

QTEST_GUILESS_MAIN(TestLegibleColor)
#include "tst_legiblecolor.moc"
