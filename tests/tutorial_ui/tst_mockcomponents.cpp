// The tutorial's miniature views at their edges: a key cap's width, a badge's two-line cut, a shelf
// with no files or two files of one name, a selection counting positions that have no row, a strip's
// capsule and corners.
#include "PictureGround.h"
#include "tutorial_ui/MiniShelf.h"
#include "tutorial_ui/SelectionShelfCard.h"
#include "tutorial_ui/TuckStrip.h"
#include "tutorial_ui/TutorialBadge.h"
#include "tutorial_ui/TutorialColors.h"
#include "tutorial_ui/TutorialKeyCap.h"

#include <QApplication>
#include <QImage>
#include <QTest>

Q_DECLARE_METATYPE(AppTheme)

namespace {
QImage drawn(QWidget& view) {
    view.resize(view.sizeHint());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

int opaquePixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    return n;
}
} // namespace

class TestMockComponents final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TutorialColors::setThemeForTesting(AppTheme::dark); }

    // The miniature shelves keep the dark scheme whichever appearance the program has, on the panel's
    // light ground.
    void shelvesStayDarkInEveryAppearance_data() {
        QTest::addColumn<AppTheme>("theme");
        QTest::newRow("system") << AppTheme::system;
        QTest::newRow("light") << AppTheme::light;
        QTest::newRow("dark") << AppTheme::dark;
    }
    void shelvesStayDarkInEveryAppearance() {
        QFETCH(AppTheme, theme);
        TutorialColors::setThemeForTesting(theme);
        MiniShelf shelf(QStringLiteral("Work"), QStringLiteral("briefcase.fill"), Qt::blue, 170);
        shelf.appendFile(QStringLiteral("proposal.pdf"), QStringLiteral("doc.richtext"));
        shelf.appendFile(QStringLiteral("mockup.fig"), QStringLiteral("doc.fill"));
        shelf.resize(shelf.sizeHint());
        QImage image(shelf.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        shelf.render(&image, {}, {}, QWidget::RenderFlags());
        TutorialColors::setThemeForTesting(AppTheme::dark);
        const QRect body = shelf.contentRect().toRect().adjusted(4, 30, -4, -4);
        QVERIFY2(PictureGround::is(image.copy(body), true),
                 qPrintable(QString::number(PictureGround::lightness(image.copy(body)))));
    }

    // Short legends sit in the minimum width; a long one widens the cap.
    void keyCapWidth() {
        const TutorialKeyCap a(QStringLiteral("A"), Qt::blue, 30);
        const TutorialKeyCap w(QStringLiteral("W"), Qt::blue, 30);
        const TutorialKeyCap space(QStringLiteral("Space"), Qt::blue, 30);
        const TutorialKeyCap wide(QStringLiteral("Shift+Alt+Ctrl"), Qt::blue, 30);
        QCOMPARE(a.sizeHint(), w.sizeHint());
        QVERIFY(wide.sizeHint().width() > a.sizeHint().width() + 20);
        QCOMPARE(wide.sizeHint().height(), a.sizeHint().height());
        QVERIFY(space.sizeHint().width() >= a.sizeHint().width());
    }

    // A text longer than two lines is cut at the end of the second: no taller than two lines.
    void badgeTwoLines() {
        const TutorialBadge one(QStringLiteral("Text"), QStringLiteral("doc.text"), Qt::blue);
        const TutorialBadge two(QStringLiteral("Images become a .png and text becomes a .txt file, both"),
                                QStringLiteral("doc.text"), Qt::blue);
        const TutorialBadge many(QString(QStringLiteral("a long run of words ")).repeated(12),
                                 QStringLiteral("doc.text"), Qt::blue);
        QVERIFY(two.sizeHint().height() > one.sizeHint().height());
        QCOMPARE(many.sizeHint().height(), two.sizeHint().height());
        QCOMPARE(many.sizeHint().width(), two.sizeHint().width());
    }

    // Entries are told apart by identifier: two of one name are two.
    void miniShelfEntries() {
        MiniShelf shelf(QStringLiteral("Inbox"), QStringLiteral("tray.fill"), Qt::blue, 200);
        QCOMPARE(shelf.count(), 0);
        shelf.appendFile(QStringLiteral("shot.png"), QStringLiteral("photo"));
        shelf.appendFile(QStringLiteral("shot.png"), QStringLiteral("photo"));
        QCOMPARE(shelf.count(), 2);
        QCOMPARE(shelf.fileNames(), QStringList({"shot.png", "shot.png"}));
        QVERIFY(shelf.files().at(0).id != shelf.files().at(1).id);
    }

    // The capsule counts selected positions, rows or not; a position without a row moves nothing.
    void selectionCountsPositions() {
        SelectionShelfCard card(
            QStringLiteral("Podcast"), QStringLiteral("wand.and.stars"), Qt::red,
            {SelectionShelfCard::row(QStringLiteral("a.wav"), QStringLiteral("waveform"), Qt::blue),
             SelectionShelfCard::row(QStringLiteral("b.png"), QStringLiteral("photo"), Qt::red)},
            220);
        QCOMPARE(card.count(), 0);
        card.setSelected({0, 7});
        QCOMPARE(card.count(), 2);
        QCOMPARE(card.selectedList(), QVariantList({0, 7}));
    }

    // No capsule at a count of 0; a trailing strip is round on its leading side and square at the edge.
    void stripCapsuleAndCorners() {
        TuckStrip none(QStringLiteral("Assets"), QStringLiteral("photo.stack.fill"), Qt::darkCyan, 0, true,
                       22);
        TuckStrip three(QStringLiteral("Assets"), QStringLiteral("photo.stack.fill"), Qt::darkCyan, 3, true,
                        22);
        const QImage empty = drawn(none);
        const QImage counted = drawn(three);
        QCOMPARE(empty.size(), counted.size());
        QVERIFY(empty != counted);
        for (const bool trailing : {true, false}) {
            TuckStrip strip(QStringLiteral("Assets"), QStringLiteral("photo.stack.fill"), Qt::darkCyan, 3,
                            trailing, 22);
            const QImage image = drawn(strip);
            // The painted strip's top corners: a few pixels in from each side.
            int top = 0;
            while (top < image.height() && opaquePixels(image, QRect(0, top, image.width(), 1)) == 0)
                ++top;
            QVERIFY(top < image.height());
            const int row = top;
            int left = 0, right = image.width() - 1;
            const QRect line(0, row + 1, image.width(), 1);
            while (left < image.width() && image.pixelColor(left, row + 1).alpha() == 0)
                ++left;
            while (right > 0 && image.pixelColor(right, row + 1).alpha() == 0)
                --right;
            QVERIFY(opaquePixels(image, line) > 0);
            // On the top line the round side starts later than the square side.
            const int leadingInset = left;
            const int trailingInset = image.width() - 1 - right;
            if (trailing)
                QVERIFY2(leadingInset > trailingInset,
                         qPrintable(QStringLiteral("%1 %2").arg(leadingInset).arg(trailingInset)));
            else
                QVERIFY2(trailingInset > leadingInset,
                         qPrintable(QStringLiteral("%1 %2").arg(leadingInset).arg(trailingInset)));
        }
    }
};

QTEST_MAIN(TestMockComponents)
#include "tst_mockcomponents.moc"
