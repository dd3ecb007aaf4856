// Symbol images drawn from the compiled-in Phosphor icons, in the asked colour and size.
#include "platform_ui/SymbolImage.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QtMath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

#include <cstdlib>

namespace {
// Symbol pictures are checked here by counting pixels: a pixmap is reduced to three tallies
// against an expected tint, and the tests judge those tallies or compare whole images. The tallies
// nest, since an off-colour pixel is also solid and a solid one is also painted. Names come from
// the symbol table on disk or from literals in the tests, and almost all drawing goes through
// SymbolImage::pixmap. The picture to compare with is either a second call with other arguments
// or, for the exact shape, a direct rendering of the SVG resource.
struct Coverage {
    int painted = 0;   // pixels with any alpha
    int solid = 0;     // pixels at least 80 % covered
    int offColour = 0; // solid pixels whose colour is not the tint
};

// A blank or null pixmap gives zero for all three counts, so offColour == 0 proves the colour only
// together with a check that something was drawn.
Coverage coverage(const QPixmap& pixmap, QColor tint) {
    Coverage c;
    // Format_ARGB32 holds colours that are not multiplied by alpha, so the channels can be
    // compared with the tint directly. Premultiplied, a white pixel at alpha 204 would read 204
    // instead of 255 and count as off colour.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) == 0)
                continue;
            ++c.painted;
            // 204 is 80 % of 255. Fainter edge pixels are left out of the colour check because
            // their channels lose precision when alpha is divided out.
            if (qAlpha(px) >= 204) {
                ++c.solid;
                // Un-premultiplying an edge pixel may round by a step or two.
                if (std::abs(qRed(px) - tint.red()) > 2 || std::abs(qGreen(px) - tint.green()) > 2 ||
                    std::abs(qBlue(px) - tint.blue()) > 2)
                    ++c.offColour;
            }
        }
    }
    return c;
}

// The names of SymbolImage.table, as the build reads them.
QStringList tableNames() {
    // BRIMVALE_SYMBOL_TABLE has to be defined as a string literal at build time, as QStringLiteral
    // accepts nothing else. A file that can't be opened yields an empty list, which the size check
    // in the table test turns into a failure.
    QFile file(QStringLiteral(BRIMVALE_SYMBOL_TABLE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // An entry is two columns parted by white space, and only the first is kept: "tray.fill
    // tray-fill" would give "tray.fill". The closing \s* also takes the carriage return of a CRLF
    // file. Lines of another form, such as blank ones, are passed over without a message.
    const QRegularExpression entry(QStringLiteral("^([a-z0-9.]+)\\s+[a-z0-9-]+\\s*$"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const auto match = entry.match(QString::fromUtf8(line));
        if (match.hasMatch())
            names << match.captured(1);
    }
    return names;
}
} // namespace

class TestSymbolImage final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyNameOfTheTableResolvesToACompiledInIcon() {
        const QStringList names = tableNames();
        // Without a lower bound, an empty list would let the loop below pass with nothing checked.
        QVERIFY(names.size() > 50);
        for (const QString& name : names) {
            QVERIFY2(SymbolImage::isKnown(name), qPrintable(name));
            const QString path = QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
            // The resource is opened directly because an unknown name still draws a fallback, so
            // painted pixels alone don't show that the icon itself is there.
            QVERIFY2(QSvgRenderer(path).isValid(), qPrintable(path));
            QVERIFY2(coverage(SymbolImage::pixmap(name, {24, 24}, Qt::black, 1.0), Qt::black).painted > 20,
                     qPrintable(name));
        }
        // The loop can't reach this resource: the table pattern admits no underscore in a name.
        QVERIFY(QSvgRenderer(QStringLiteral(":/symbols/_fallback.svg")).isValid());
    }

    void theCustomizersIconChoicesAreKnown() {
        for (const char* name : {"tray", "folder", "archivebox", "doc", "photo", "film", "music.note", "link",
                                 "star", "bookmark", "tag", "paperclip"})
            QVERIFY2(SymbolImage::isKnown(QString::fromLatin1(name)), name);
    }

    void knownNamesDrawInTheTint_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("tray") << "tray" << QColor(0x1e, 0x90, 0xff) << 1.0;
        QTest::newRow("tray.fill") << "tray.fill" << QColor(0xff, 0x3b, 0x30) << 1.0;
        QTest::newRow("photo at 2x") << "photo" << QColor(0x34, 0xc7, 0x59) << 2.0;
        QTest::newRow("star.fill at 1.5x") << "star.fill" << QColor(Qt::white) << 1.5;
        QTest::newRow("folder") << "folder" << QColor(0x10, 0x20, 0x30) << 1.0;
    }
    void knownNamesDrawInTheTint() {
        QFETCH(QString, name);
        QFETCH(QColor, tint);
        QFETCH(qreal, dpr);
        // The size is in device-independent pixels: 32 by 32 at a ratio of 1.5 has to give 48 by
        // 48 real pixels that still report 32 by 32.
        const QPixmap pixmap = SymbolImage::pixmap(name, {32, 32}, tint, dpr);
        QCOMPARE(pixmap.devicePixelRatio(), dpr);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(32, 32));
        const Coverage c = coverage(pixmap, tint);
        QVERIFY(c.solid > 10);
        QCOMPARE(c.offColour, 0);
        // An icon, not a filled square.
        QVERIFY(c.painted < pixmap.width() * pixmap.height());
    }

    void fillWeightDiffersFromRegular_data() {
        QTest::addColumn<QString>("regular");
        QTest::newRow("tray") << "tray";
        QTest::newRow("star") << "star";
        QTest::newRow("folder") << "folder";
        QTest::newRow("photo") << "photo";
    }
    void fillWeightDiffersFromRegular() {
        QFETCH(QString, regular);
        const QPixmap plain = SymbolImage::pixmap(regular, {32, 32}, Qt::black, 1.0);
        const QPixmap filled =
            SymbolImage::pixmap(regular + QStringLiteral(".fill"), {32, 32}, Qt::black, 1.0);
        // Both are black at the same size and ratio, so a difference can only come from the shape.
        QVERIFY(plain.toImage() != filled.toImage());
        // Filled shapes cover more than their outlines.
        QVERIFY(coverage(filled, Qt::black).solid > coverage(plain, Qt::black).solid);
    }

    // Several rows come close to a real name, so they show that matching is exact: case counts,
    // and neither a path nor a trailing slash is resolved to "tray".
    void unknownNamesDrawTheFallback_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown symbol") << "sparkles.rectangle.stack";
        QTest::newRow("empty") << "";
        QTest::newRow("upper case") << "Tray";
        QTest::newRow("path into the resources") << "../symbols/tray";
        QTest::newRow("trailing slash") << "tray/";
        QTest::newRow("the fallback's own name") << "_fallback";
    }
    void unknownNamesDrawTheFallback() {
        QFETCH(QString, name);
        QVERIFY(!SymbolImage::isKnown(name));
        const QImage drawn = SymbolImage::pixmap(name, {24, 24}, Qt::black, 1.0).toImage();
        QVERIFY(coverage(QPixmap::fromImage(drawn), Qt::black).solid > 10);
        // Comparing with a second unknown name shows that both give the same picture; the check
        // after it rules out that this picture is the tray icon.
        QCOMPARE(drawn,
                 SymbolImage::pixmap(QStringLiteral("no.such.symbol"), {24, 24}, Qt::black, 1.0).toImage());
        QVERIFY(drawn != SymbolImage::pixmap(QStringLiteral("tray"), {24, 24}, Qt::black, 1.0).toImage());
    }

    void iconDrawsInThePalettesTextColour() {
        const QIcon icon = SymbolImage::icon(QStringLiteral("archivebox"));
        QVERIFY(!icon.isNull());
        // The expected colour is read from the running palette, so the test holds under whichever
        // desktop theme is active.
        const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
        const QPixmap normal = icon.pixmap(QSize(24, 24), 2.0);
        QCOMPARE(normal.devicePixelRatio(), 2.0);
        const Coverage c = coverage(normal, text);
        QVERIFY(c.solid > 10);
        QCOMPARE(c.offColour, 0);
        // Given the same colour and ratio, an icon has to match a direct pixmap pixel for pixel.
        QCOMPARE(normal.toImage(),
                 SymbolImage::pixmap(QStringLiteral("archivebox"), {24, 24}, text, 2.0).toImage());

        const QColor disabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        const QPixmap grey = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled);
        // The disabled picture has to use the palette's own disabled colour, not a greyed copy of
        // the normal one.
        QCOMPARE(coverage(grey, disabled).offColour, 0);
        QVERIFY(!SymbolImage::icon(QStringLiteral("unknown.name")).isNull());
    }

    // A symbol's shape is drawn once per size and tinted for each colour: whatever came before, each
    // colour at each size has the shape a fresh drawing of the icon gives, in its own colour.
    void everyColourAndSizeHasTheIconsOwnShape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("hide symbol, prepared") << "eye.slash.fill" << QSize(12, 12) << 1.0 << true;
        QTest::newRow("hide symbol at 2x, prepared at 1x only") << "eye.slash.fill" << QSize(12, 12) << 2.0
                                                                << false;
        QTest::newRow("pencil at 1.5x") << "pencil" << QSize(10, 10) << 1.5 << false;
        QTest::newRow("tray, wide box") << "tray" << QSize(20, 12) << 1.0 << true;
    }
    void everyColourAndSizeHasTheIconsOwnShape() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        QFETCH(bool, prepared);
        // Rows with prepared set to false still prepare the symbol, but at ratio 1. The drawing at
        // 1.5 or 2 then has to be right although only a smaller shape was asked for before.
        if (prepared)
            SymbolImage::prepare(name, size, dpr);
        else
            SymbolImage::prepare(name, size, 1.0);
        // Rounding up keeps a fractional edge inside the image; 10 at 1.5 gives 15 pixels, and 12
        // at 2 gives 24.
        const QSize pixels(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
        QImage fresh(pixels, QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels of fresh are read.
            QSvgRenderer renderer(QStringLiteral(":/symbols/") + name + QStringLiteral(".svg"));
            // Without this the renderer would stretch the drawing to fill the 20 by 12 box of the
            // last row.
            renderer.setAspectRatioMode(Qt::KeepAspectRatio);
            QPainter painter(&fresh);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        // The three tints follow one another on the same name and size, so a colour left over from
        // the previous round would show up as off colour.
        for (const QColor& tint : {QColor(0, 122, 255), QColor(255, 59, 48), QColor(Qt::white)}) {
            const QPixmap pixmap = SymbolImage::pixmap(name, size, tint, dpr);
            QCOMPARE(pixmap.devicePixelRatio(), dpr);
            const QImage drawn = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(drawn.size(), pixels);
            // Only alpha is compared, because fresh carries the SVG's own colour while drawn
            // carries the tint.
            int differing = 0;
            for (int y = 0; y < pixels.height(); ++y) {
                for (int x = 0; x < pixels.width(); ++x)
                    differing += qAlpha(drawn.pixel(x, y)) != qAlpha(fresh.pixel(x, y));
            }
            QCOMPARE(differing, 0);
            QCOMPARE(coverage(pixmap, tint).offColour, 0);
        }
    }

    // Either a zero side or a zero ratio leaves no pixels, and both have to end in a null pixmap.
    void emptySizeGivesNoPixmap() {
        QVERIFY(SymbolImage::pixmap(QStringLiteral("tray"), {0, 16}, Qt::black, 1.0).isNull());
        QVERIFY(SymbolImage::pixmap(QStringLiteral("tray"), {16, 16}, Qt::black, 0.0).isNull());
    }
};

QTEST_MAIN(TestSymbolImage)
#include "tst_symbolimage.moc"
