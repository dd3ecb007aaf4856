/*
 * Chooses the fonts and swatch colours that go with a theme. The retro theme takes its family name
 * from the shared RetroFont, which registers its font file on the first request and keeps the
 * result; the other themes use the desktop's general or fixed font. The font builders set the size
 * in points, so the family is the main thing that varies between themes.
 */
#include "settings/AppTheme.h"

#include "platform/SystemColors.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

bool familyExists(const QString& family) {
    return QFontDatabase::hasFamily(family);
}

QFont systemFont(qreal pointSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    return font;
}

QFont namedFont(const QString& family, qreal pointSize) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

RetroFont::RetroFont(QString fontFile)
    : m_file(std::move(fontFile)) {
}

RetroFont& RetroFont::shared() {
    static RetroFont font(QStringLiteral("/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf"));
    return font;
}

QString RetroFont::name() {
    // A missing file ends the lambda normally, which still uses up the once_flag. A file installed
    // later is therefore not picked up by this object, and name() keeps using the fallback
    // families.
    std::call_once(m_once, [this] {
        if (!QFileInfo(m_file).isFile())
            return;
        // Counted before the result is known, so a failed registration counts too, while a missing
        // file leaves the count at 0.
        ++m_registrations;
        const int id = QFontDatabase::addApplicationFont(m_file);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        // When Qt rejects the file or reports no family, the file's base name is used, so
        // m_registered is never left empty once the file exists.
        m_registered = families.isEmpty() ? QFileInfo(m_file).completeBaseName() : families.first();
    });
    if (!m_registered.isEmpty())
        return m_registered;
    if (familyExists(QStringLiteral("Chicago")))
        return QStringLiteral("Chicago");
    if (familyExists(QStringLiteral("ChicagoFLF")))
        return QStringLiteral("ChicagoFLF");
    return QStringLiteral("Geneva");
}

QFont AppThemes::font(AppTheme theme, qreal pointSize) {
    if (theme == AppTheme::retro)
        return namedFont(retroFontName(), pointSize);
    return systemFont(pointSize);
}

QFont AppThemes::monospacedFont(AppTheme theme, qreal pointSize) {
    if (theme == AppTheme::retro) {
        if (familyExists(QStringLiteral("Monaco")))
            return namedFont(QStringLiteral("Monaco"), pointSize);
        return namedFont(retroFontName(), pointSize);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    return font;
}

QFont AppThemes::nsFont(AppTheme theme, qreal pointSize, QFont::Weight weight) {
    if (theme == AppTheme::retro) {
        // The weight applies only to the system font below; the retro face is returned without it.
        const QString name = retroFontName();
        if (familyExists(name))
            return namedFont(name, pointSize);
    }
    QFont font = systemFont(pointSize);
    font.setWeight(weight);
    return font;
}

bool AppThemes::isStandardTheme(AppTheme theme) {
    return theme == AppTheme::system || theme == AppTheme::light || theme == AppTheme::dark;
}

QColor AppThemes::swatchColor(AppTheme theme) {
    switch (theme) {
    case AppTheme::system: {
        QColor c = SystemColors::label();
        // Scales the label colour's own alpha, so a label at alpha 0.8 gives 0.24.
        c.setAlphaF(c.alphaF() * 0.3f);
        return c;
    }
    case AppTheme::light:
        return QColor::fromRgbF(1, 1, 1);
    case AppTheme::dark:
        return QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    case AppTheme::onyx:
        return QColor::fromRgbF(0.06f, 0.06f, 0.08f);
    case AppTheme::retro:
        return QColor::fromRgbF(0.85f, 0.839f, 0.8f);
    }
    return {};
}
