#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Points the offscreen platform at `screens`, the JSON array of its screens, with window moves that take
// effect at once as on X11 (offscreen would otherwise apply them later, in whatever order its queue
// holds). For a test's main, before the application is made; `dir` outlives the application.
inline bool useOffscreenScreens(const QTemporaryDir& dir, const QByteArray& screens) {
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"synchronousWindowSystemEvents":true,"screens":)" + screens + '}') < 0)
        return false;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    return true;
}
