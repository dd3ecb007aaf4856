#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The narrow face of the SVG module (libbrimvale_svg, SvgModule.cpp): Qt's SVG library is loaded when a
// symbol is first drawn, by the thread that draws it, instead of with the program.
namespace SvgModule {

struct Table {
    // The picture at path drawn to fill pixels, keeping its proportions, on a transparent ground; only
    // the ground when the picture cannot be read. Any thread.
    QImage (*draw)(const QString& path, QSize pixels);
};

inline constexpr const char* name = "svg";
inline constexpr const char* entry = "brimvaleSvgModule";

} // namespace SvgModule
