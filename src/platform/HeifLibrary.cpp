#include "platform/HeifLibrary.h"

#include <QLibrary>

#include <libheif/heif.h>

#include <mutex>

namespace {
struct Functions {
    decltype(&heif_init) init = nullptr;
    decltype(&heif_have_encoder_for_format) haveEncoderForFormat = nullptr;
};

const Functions& functions() {
    static Functions loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept open for the life of the process, like a linked library.
        static QLibrary library(QStringLiteral("heif"), 1);
        if (!library.load())
            return;
        Functions f;
        f.init = reinterpret_cast<decltype(f.init)>(library.resolve("heif_init"));
        f.haveEncoderForFormat = reinterpret_cast<decltype(f.haveEncoderForFormat)>(
            library.resolve("heif_have_encoder_for_format"));
        if (!f.init || !f.haveEncoderForFormat)
            return;
        f.init(nullptr);
        loaded = f;
    });
    return loaded;
}
} // namespace

bool HeifLibrary::canEncodeHevc() {
    const Functions& f = functions();
    return f.haveEncoderForFormat && f.haveEncoderForFormat(heif_compression_HEVC) != 0;
}
