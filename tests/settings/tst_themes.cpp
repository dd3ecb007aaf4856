/*
 * Checks which themes count as standard, their swatch colours, and the fonts each theme resolves
 * to, including the fallback when the retro font file cannot be loaded. Expected system fonts are
 * asked from Qt at run time, because they differ between machines.
 */
#include "settings/AppTheme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

class TestThemes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardThemes() {
        for (AppTheme t : allCases<AppTheme>())
            QCOMPARE(AppThemes::isStandardTheme(t), t != AppTheme::onyx && t != AppTheme::retro);
    }

    void swatches() {
        QCOMPARE(AppThemes::swatchColor(AppTheme::light), QColor(255, 255, 255));
        QCOMPARE(AppThemes::swatchColor(AppTheme::dark), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
        QCOMPARE(AppThemes::swatchColor(AppTheme::onyx), QColor::fromRgbF(0.06f, 0.06f, 0.08f));
        QCOMPARE(AppThemes::swatchColor(AppTheme::retro), QColor::fromRgbF(0.85f, 0.839f, 0.8f));
        // The alpha is compared with a tolerance because QColor stores channels as integers, so
        // 0.3 does not come back exactly.
        QVERIFY(qAbs(AppThemes::swatchColor(AppTheme::system).alphaF() - 0.3f) < 0.01f);
    }

    void retroFontFromItsFile() {
        RetroFont& font = RetroFont::shared();
        const QString name = font.name();
        QCOMPARE(name, QStringLiteral("DotGothic16"));
        QCOMPARE(font.name(), name);
        QCOMPARE(AppThemes::retroFontName(), name);
        // Read after several name lookups, so 1 shows that the font file is registered once and
        // then reused.
        QCOMPARE(font.registrationCount(), 1);
        // QFontInfo reports the font really matched, whereas QFont::family() just repeats the
        // requested name.
        QCOMPARE(QFontInfo(AppThemes::font(AppTheme::retro, 13)).family(), name);
        QCOMPARE(AppThemes::font(AppTheme::retro, 13).pointSizeF(), 13.0);
        QCOMPARE(QFontInfo(AppThemes::nsFont(AppTheme::retro, 11, QFont::Bold)).family(), name);
        // No Monaco here: the retro face stands in.
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Monaco")));
        QCOMPARE(AppThemes::monospacedFont(AppTheme::retro, 12).family(), name);
    }

    void retroFontFallsBack() {
        // A separate instance, so the shared font stays as it is. A failed load gives the name
        // Geneva and is not counted as a registration.
        RetroFont missing(QStringLiteral("/nonexistent/Retro.ttf"));
        QCOMPARE(missing.name(), QStringLiteral("Geneva"));
        QCOMPARE(missing.registrationCount(), 0);
    }

    void otherThemesUseTheSystemFont() {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const QFont f = AppThemes::font(AppTheme::dark, 15);
        QCOMPARE(f.family(), system.family());
        QCOMPARE(f.pointSizeF(), 15.0);
        const QFont n = AppThemes::nsFont(AppTheme::light, 12, QFont::DemiBold);
        QCOMPARE(n.weight(), QFont::DemiBold);
        QCOMPARE(AppThemes::monospacedFont(AppTheme::system, 12).family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }
};

// Font lookups need a GUI application, so the variant without one would not do here.
QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
