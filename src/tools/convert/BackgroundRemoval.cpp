#include "tools/convert/BackgroundRemover.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QtGlobal>

namespace ConversionExporter {

namespace {

using RemoveFunction = bool (*)(const QImage*, QImage*);

// The module sits in the lib folder beside the programs' bin folder.
RemoveFunction loadRemover() {
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libbrimvale_bgremoval");
    QLibrary library(path);
    if (!library.load()) {
        qWarning("Background removal is unavailable: %s", qPrintable(library.errorString()));
        return nullptr;
    }
    return reinterpret_cast<RemoveFunction>(library.resolve("brimvaleRemoveBackground"));
}

} // namespace

std::optional<QImage> removeBackground(const QImage& picture) {
    static const RemoveFunction remove = loadRemover();
    QImage result;
    if (!remove || !remove(&picture, &result))
        return std::nullopt;
    return result;
}

} // namespace ConversionExporter
