#pragma once

#include <QByteArray>
#include <QImage>

// The narrow face of the WebP module (libbrimvale_webp, WebpModule.cpp): libwebp is loaded only when a
// picture is first written as WebP.
namespace WebpModule {

struct Table {
    // As ImageFiles::encodeWebp.
    QByteArray (*encode)(const QImage& image, int quality);
};

inline constexpr const char* name = "webp";
inline constexpr const char* entry = "brimvaleWebpModule";

} // namespace WebpModule
