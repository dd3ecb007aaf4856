/*
 * Loads the FFmpeg libraries at run time and fills a table of function pointers. The first call of
 * any of the three public functions does the loading, and all of them read the one stored result.
 * Call available() before using the table from api(), because after a failure that table is left
 * unfilled.
 */
#include "tools/convert/FFmpegLibrary.h"

#include <QLibrary>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {
// The versions the headers describe, in the order they depend on each other.
struct Library {
    const char* name;
    // Taken from the headers at build time; FFmpeg may change its structures between major
    // versions, so a library of another major must not be used with them.
    int major;
};
constexpr std::array<Library, 5> libraries{{{"avutil", LIBAVUTIL_VERSION_MAJOR},
                                            {"swresample", LIBSWRESAMPLE_VERSION_MAJOR},
                                            {"avcodec", LIBAVCODEC_VERSION_MAJOR},
                                            {"avformat", LIBAVFORMAT_VERSION_MAJOR},
                                            {"avfilter", LIBAVFILTER_VERSION_MAJOR}}};

// An empty error means success, and only then is `api` filled.
struct Loaded {
    FFmpegLibrary::Api api;
    QString error;
};

const Loaded& loaded() {
    static Loaded result;
    static std::once_flag once;
    // Concurrent first callers wait until the one load is finished. The early return below also
    // counts as done, so a failure is remembered and not tried again.
    std::call_once(once, [] {
        // Kept open for the life of the process, like linked libraries.
        static std::array<std::unique_ptr<QLibrary>, libraries.size()> opened;
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            opened[i] = std::make_unique<QLibrary>(QLatin1String(libraries[i].name), libraries[i].major);
            if (!opened[i]->load()) {
                result.error = opened[i]->errorString();
                std::fprintf(stderr, "brimvale: FFmpeg could not be loaded: %s\n", qPrintable(result.error));
                return;
            }
        }
        FFmpegLibrary::Api api;
        const auto resolve = [](const char* name) -> QFunctionPointer {
            // Searches the opened libraries in turn, so the function list need not say which
            // library holds a name.
            for (const auto& library : opened) {
                if (QFunctionPointer f = library->resolve(name))
                    return f;
            }
            return nullptr;
        };
// Expanded once for each listed function: the name serves both as the field of `api` and, as text,
// as the symbol to look up. Only the first missing name is kept as the error.
#define BRIMVALE_FFMPEG_RESOLVE(name)                                                                        \
    api.name = reinterpret_cast<decltype(api.name)>(resolve(#name));                                         \
    if (!api.name && result.error.isEmpty())                                                                 \
        result.error = QStringLiteral("no function ") + QLatin1String(#name);
        BRIMVALE_FFMPEG_FUNCTIONS(BRIMVALE_FFMPEG_RESOLVE)
#undef BRIMVALE_FFMPEG_RESOLVE
        // All or nothing: a half-loaded set would fail somewhere in the middle of a conversion.
        if (result.error.isEmpty())
            result.api = api;
        else
            std::fprintf(stderr, "brimvale: FFmpeg could not be loaded: %s\n", qPrintable(result.error));
    });
    return result;
}
} // namespace

const FFmpegLibrary::Api& FFmpegLibrary::api() {
    return loaded().api;
}

bool FFmpegLibrary::available() {
    // Can be slow on the first call, which does the loading; later calls only read the result.
    return loaded().error.isEmpty();
}

QString FFmpegLibrary::loadError() {
    return loaded().error;
}
