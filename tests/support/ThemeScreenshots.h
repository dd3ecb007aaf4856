#pragma once

// A view drawn in every theme on a light and on a dark desktop; the pictures are kept in the folder that
// BRIMVALE_SCREENSHOTS names, for people to look at.
#include "settings/AppTheme.h"
#include "settings/RawEnum.h"

#include <QImage>
#include <QString>
#include <QTest>

Q_DECLARE_METATYPE(AppTheme)

namespace ThemeScreenshots {

// The data rows: columns "theme" (AppTheme) and "darkDesktop" (bool).
inline void addRows() {
    QTest::addColumn<AppTheme>("theme");
    QTest::addColumn<bool>("darkDesktop");
    for (const AppTheme theme : allCases<AppTheme>()) {
        QTest::addRow("%s light desktop", qPrintable(rawValue(theme))) << theme << false;
        QTest::addRow("%s dark desktop", qPrintable(rawValue(theme))) << theme << true;
    }
}

// Keeps the picture as "<name>-<theme>-<light|dark>.png" when a folder is named; false when it could not
// be written there.
inline bool keep(const QImage& image, const QString& name, AppTheme theme, bool darkDesktop) {
    const QString folder = qEnvironmentVariable("BRIMVALE_SCREENSHOTS");
    if (folder.isEmpty())
        return true;
    return image.save(folder + u'/' + name + u'-' + rawValue(theme) +
                      (darkDesktop ? QStringLiteral("-dark") : QStringLiteral("-light")) +
                      QStringLiteral(".png"));
}

} // namespace ThemeScreenshots
