#pragma once

#include "settings/RawEnum.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <atomic>
#include <mutex>

enum class AppTheme { system, light, dark, onyx, retro };

template <> struct RawEnumTraits<AppTheme> {
    static constexpr std::array<std::pair<AppTheme, const char16_t*>, 5> cases{{{AppTheme::system, u"system"},
                                                                                {AppTheme::light, u"light"},
                                                                                {AppTheme::dark, u"dark"},
                                                                                {AppTheme::onyx, u"onyx"},
                                                                                {AppTheme::retro, u"retro"}}};
};

// The retro theme's face: a font file registered with the application once, on first request, then
// the fallback names. Needs a QGuiApplication.
class RetroFont final {
public:
    explicit RetroFont(QString fontFile);
    // The process-wide one, over the installed DotGothic16.
    static RetroFont& shared();

    // The registered file's family; else "Chicago" or "ChicagoFLF" when installed; else "Geneva".
    QString name();
    int registrationCount() const { return m_registrations; }

private:
    QString m_file;
    std::once_flag m_once;
    QString m_registered;
    std::atomic<int> m_registrations{0};
};

// Fonts and classification of a theme. The colours each view paints a theme with belong to the views.
class AppThemes final {
public:
    AppThemes() = delete;

    static QString retroFontName() { return RetroFont::shared().name(); }
    static QFont font(AppTheme theme, qreal pointSize);
    static QFont monospacedFont(AppTheme theme, qreal pointSize);
    // For painted widgets: the retro face when installed, else the system font of that size and weight.
    static QFont nsFont(AppTheme theme, qreal pointSize, QFont::Weight weight);
    static bool isStandardTheme(AppTheme theme);
    // The tile colour of the theme in the settings window.
    static QColor swatchColor(AppTheme theme);
};
