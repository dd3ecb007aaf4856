#pragma once

#include <QImage>
#include <QString>

// The narrow face of the SVG module (libbrimvale_svg, SvgModule.cpp): Qt's SVG library is loaded when a
// symbol is first drawn, by the thread that draws it, instead of with the program.
namespace SvgModule {

struct Table {
    // Draws the picture at path over image, as large as fits while keeping its proportions; nothing when
    // the picture cannot be read. Any thread.
    void (*draw)(const QString& path, QImage& image);
};

inline constexpr const char* name = "svg";
inline constexpr const char* entry = "brimvaleSvgModule";

} // namespace SvgModule
