// The WebP module: built into libbrimvale_webp alone, never into the core library.
#include "platform/WebpModule.h"

#include <QColorSpace>

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>

namespace {
// Called by libwebp with successive pieces of the output. custom_ptr must point to the QByteArray
// that encodeWebp sets there, and returning 0 instead of 1 would abort the encoding.
int appendWebp(const uint8_t* data, size_t size, const WebPPicture* picture) {
    static_cast<QByteArray*>(picture->custom_ptr)
        ->append(reinterpret_cast<const char*>(data), qsizetype(size));
    return 1;
}

// Adds the colour profile as an ICCP chunk; the encoded bitstream stays as it is.
QByteArray withIccProfile(const QByteArray& encoded, const QByteArray& icc) {
    WebPData bitstream{reinterpret_cast<const uint8_t*>(encoded.constData()), size_t(encoded.size())};
    // The 0 makes the mux refer to the bytes of `encoded` instead of copying them, so `encoded`
    // has to outlive the mux.
    WebPMux* mux = WebPMuxCreate(&bitstream, 0);
    if (!mux)
        return {};
    const WebPData profile{reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size())};
    WebPData assembled{nullptr, 0};
    QByteArray result;
    // If either step fails, `result` stays empty, which encodeWebp takes as failure.
    if (WebPMuxSetChunk(mux, "ICCP", &profile, 0) == WEBP_MUX_OK &&
        WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
        result = QByteArray(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    // libwebp allocated the assembled bytes and `result` holds its own copy, so they are released
    // here.
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return result;
}
QByteArray encodeWebp(const QImage& source, int quality) {
    if (source.isNull() || source.width() > WEBP_MAX_DIMENSION || source.height() > WEBP_MAX_DIMENSION)
        return {};
    // Straight from Qt's 32-bit layout (BGRA in memory) into libwebp's YUV for lossy output, or its
    // ARGB for lossless: no packed-RGB copy in between.
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture))
        return {};
    const int clamped = std::clamp(quality, 0, 100);
    // A quality of 100 or more selects lossless, where libwebp reads quality as compression
    // effort, here 70; 99 stays lossy at 99.
    config.lossless = clamped >= 100 ? 1 : 0;
    config.quality = clamped >= 100 ? 70 : float(clamped);
    picture.width = image.width();
    picture.height = image.height();
    // Set before the import, which fills either the ARGB or the YUV planes according to this flag.
    picture.use_argb = config.lossless;
    QByteArray encoded;
    picture.writer = appendWebp;
    picture.custom_ptr = &encoded;
    const int stride = int(image.bytesPerLine());
    bool ok = alpha ? WebPPictureImportBGRA(&picture, image.constBits(), stride)
                    : WebPPictureImportBGRX(&picture, image.constBits(), stride);
    ok = ok && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    if (!ok)
        return {};
    const QColorSpace space = source.colorSpace();
    // An sRGB picture is written without a profile. For another colour space a failed profile
    // fails the whole encoding, since untagged pixels would be shown in the wrong colours.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        encoded = withIccProfile(encoded, space.iccProfile());
        if (encoded.isEmpty())
            return {};
    }
    return encoded;
}

} // namespace

extern "C" Q_DECL_EXPORT void* brimvaleWebpModule() {
    static WebpModule::Table table{&encodeWebp};
    return &table;
}
