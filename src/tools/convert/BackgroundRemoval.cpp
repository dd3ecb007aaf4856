#include "tools/convert/BackgroundRemover.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QtGlobal>

namespace ConversionExporter {

namespace {

using RemoveFunction = bool (*)(const QImage*, QImage*);

// The module sits in the lib folder beside the programs' bin folder.
QString modulePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libbrimvale_bgremoval");
}

RemoveFunction loadRemover() {
    QLibrary library(modulePath());
    if (!library.load()) {
        qWarning("Background removal is unavailable: %s", qPrintable(library.errorString()));
        return nullptr;
    }
    return reinterpret_cast<RemoveFunction>(library.resolve("brimvaleRemoveBackground"));
}

} // namespace

QString backgroundRemovalUnavailableReason() {
    // Only whether the module is there: loading it would bring OpenCV into the process long before it is
    // used.
    if (QFileInfo::exists(modulePath() + QStringLiteral(".so")))
        return {};
    return QStringLiteral("Background removal is not available in this build (it was built without OpenCV).");
}

std::optional<QImage> removeBackground(const QImage& picture) {
    static const RemoveFunction remove = loadRemover();
    QImage result;
    if (!remove || !remove(&picture, &result))
        return std::nullopt;
    return result;
}

} // namespace ConversionExporter
