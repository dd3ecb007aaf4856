// The SVG module: built into libbrimvale_svg alone, never into the libraries.
#include "platform_ui/SvgModule.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
void drawSvg(const QString& path, QImage& image) {
    QSvgRenderer renderer(path);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
}
} // namespace

extern "C" Q_DECL_EXPORT void* brimvaleSvgModule() {
    static SvgModule::Table table{&drawSvg};
    return &table;
}
