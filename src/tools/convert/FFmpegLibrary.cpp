#include "tools/convert/FFmpegLibrary.h"

#include <QLibrary>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {
// The versions the headers describe, in the order they depend on each other.
struct Library {
    const char* name;
    int major;
};
constexpr std::array<Library, 5> libraries{{{"avutil", LIBAVUTIL_VERSION_MAJOR},
                                            {"swresample", LIBSWRESAMPLE_VERSION_MAJOR},
                                            {"avcodec", LIBAVCODEC_VERSION_MAJOR},
                                            {"avformat", LIBAVFORMAT_VERSION_MAJOR},
                                            {"avfilter", LIBAVFILTER_VERSION_MAJOR}}};

[[noreturn]] void missing(const QString& what) {
    std::fprintf(stderr, "brimvale: FFmpeg could not be loaded: %s\n", qPrintable(what));
    std::abort();
}
} // namespace

const FFmpegLibrary::Api& FFmpegLibrary::api() {
    static Api loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept open for the life of the process, like linked libraries.
        static std::array<std::unique_ptr<QLibrary>, libraries.size()> opened;
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            opened[i] = std::make_unique<QLibrary>(QLatin1String(libraries[i].name), libraries[i].major);
            if (!opened[i]->load())
                missing(opened[i]->errorString());
        }
        const auto resolve = [](const char* name) {
            for (const auto& library : opened) {
                if (QFunctionPointer f = library->resolve(name))
                    return f;
            }
            missing(QLatin1String(name));
        };
#define BRIMVALE_FFMPEG_RESOLVE(name) loaded.name = reinterpret_cast<decltype(loaded.name)>(resolve(#name));
        BRIMVALE_FFMPEG_FUNCTIONS(BRIMVALE_FFMPEG_RESOLVE)
#undef BRIMVALE_FFMPEG_RESOLVE
    });
    return loaded;
}
