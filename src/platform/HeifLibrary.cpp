/*
 * Loads the heif library at run time, once and on first use, and hands out its functions as a
 * table that is either filled completely or left at its defaults.
 */
#include "platform/HeifLibrary.h"

#include <QLibrary>

#include <mutex>

const HeifLibrary::Api& HeifLibrary::api() {
    static Api loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept open for the life of the process, like a linked library.
        static QLibrary library(QStringLiteral("heif"), 1);
        if (!library.load())
            return;
        Api f;
#define BRIMVALE_HEIF_RESOLVE(name)                                                                          \
    f.name = reinterpret_cast<decltype(f.name)>(library.resolve(#name));                                     \
    if (!f.name)                                                                                             \
        return;
        BRIMVALE_HEIF_FUNCTIONS(BRIMVALE_HEIF_RESOLVE)
#undef BRIMVALE_HEIF_RESOLVE
        f.heif_init(nullptr);
        // Reached only when every function was resolved; an earlier return leaves the defaults,
        // which canEncodeHevc() tests through loaded() before calling anything.
        loaded = f;
    });
    return loaded;
}

bool HeifLibrary::canEncodeHevc() {
    const Api& f = api();
    return f.loaded() && f.heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}
