// The SVG module: built into libbrimvale_svg alone, never into the libraries.
#include "platform_ui/SvgModule.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
QImage drawSvg(const QString& path, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}
} // namespace

extern "C" Q_DECL_EXPORT void* brimvaleSvgModule() {
    static SvgModule::Table table{&drawSvg};
    return &table;
}
