/*
 * Declares a table of function pointers to FFmpeg and the one way to reach it. A single macro
 * lists the function names; Api expands it into one typed pointer for each name, and api() returns
 * the table. Conversion code asks available() once before its first FFmpeg call and then calls
 * through ffmpeg::lib(), as in ffmpeg::lib().av_frame_alloc(). The FFmpeg headers are included for
 * their types, constants and inline helpers, while the calls themselves go through the pointers.
 */
#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

// FFmpeg's libraries, opened on first use. They bring some hundred and sixty codec and support libraries
// along, whose loading and relocation would otherwise count against every launch of Brimvale, and most
// launches never convert or probe a media file.
class FFmpegLibrary final {
public:
    // There is nothing to construct: the class has only static functions and the nested Api type,
    // so the whole program shares one table. Code that wants FFmpeg holds no object and has no
    // lifetime to manage, which lets destructors and deleters reach the functions without being
    // handed anything.
    FFmpegLibrary() = delete;

// The list takes another macro, X, and applies it to each name, so whatever is built from it
// covers the same functions. Code that needs a further FFmpeg function adds its name here; without
// an entry, ffmpeg::lib().name does not compile. The name must be declared by one of the headers
// included above. Static inline helpers such as av_q2d need no entry, since the compiler builds
// them into the caller. Each line but the last ends in a backslash, and a // comment inside the
// list would swallow the entries after it, because lines are joined before comments are removed.
#define BRIMVALE_FFMPEG_FUNCTIONS(X)                                                                         \
    X(av_audio_fifo_alloc)                                                                                   \
    X(av_audio_fifo_free)                                                                                    \
    X(av_audio_fifo_read)                                                                                    \
    X(av_audio_fifo_size)                                                                                    \
    X(av_audio_fifo_write)                                                                                   \
    X(av_buffersink_get_frame)                                                                               \
    X(av_buffersrc_add_frame)                                                                                \
    X(av_buffersrc_add_frame_flags)                                                                          \
    X(av_channel_layout_copy)                                                                                \
    X(av_channel_layout_default)                                                                             \
    X(av_channel_layout_uninit)                                                                              \
    X(av_compare_ts)                                                                                         \
    X(av_display_rotation_get)                                                                               \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_clone)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_get_buffer)                                                                                   \
    X(av_frame_unref)                                                                                        \
    X(av_free)                                                                                               \
    X(av_freep)                                                                                              \
    X(av_get_bits_per_sample)                                                                                \
    X(av_get_pix_fmt_name)                                                                                   \
    X(av_gettime_relative)                                                                                   \
    X(av_interleaved_write_frame)                                                                            \
    X(av_log_set_level)                                                                                      \
    X(av_malloc)                                                                                             \
    X(av_opt_set)                                                                                            \
    X(av_opt_set_int)                                                                                        \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_rescale_ts)                                                                                  \
    X(av_packet_unref)                                                                                       \
    X(av_read_frame)                                                                                         \
    X(av_rescale_q)                                                                                          \
    X(av_samples_alloc_array_and_samples)                                                                    \
    X(av_stream_get_side_data)                                                                               \
    X(av_write_trailer)                                                                                      \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_find_decoder)                                                                                  \
    X(avcodec_find_encoder)                                                                                  \
    X(avcodec_find_encoder_by_name)                                                                          \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_get_name)                                                                                      \
    X(avcodec_open2)                                                                                         \
    X(avcodec_parameters_from_context)                                                                       \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_receive_packet)                                                                                \
    X(avcodec_send_frame)                                                                                    \
    X(avcodec_send_packet)                                                                                   \
    X(avfilter_get_by_name)                                                                                  \
    X(avfilter_graph_alloc)                                                                                  \
    X(avfilter_graph_alloc_filter)                                                                           \
    X(avfilter_graph_config)                                                                                 \
    X(avfilter_graph_create_filter)                                                                          \
    X(avfilter_graph_free)                                                                                   \
    X(avfilter_init_str)                                                                                     \
    X(avfilter_link)                                                                                         \
    X(avformat_alloc_context)                                                                                \
    X(avformat_alloc_output_context2)                                                                        \
    X(avformat_close_input)                                                                                  \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_free_context)                                                                                 \
    X(avformat_new_stream)                                                                                   \
    X(avformat_open_input)                                                                                   \
    X(avformat_write_header)                                                                                 \
    X(avio_alloc_context)                                                                                    \
    X(avio_closep)                                                                                           \
    X(avio_context_free)                                                                                     \
    X(avio_flush)                                                                                            \
    X(avio_open)                                                                                             \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_convert)                                                                                           \
    X(swr_free)                                                                                              \
    X(swr_get_out_samples)                                                                                   \
    X(swr_init)

    // The functions the conversion engine calls.
    struct Api {
// The member has the same name as the function, so the leading :: is needed to reach FFmpeg's
// global declaration and not the member being declared. decltype does not evaluate its operand, so
// naming the function here takes its exact type without making the program refer to the symbol at
// link time. The type comes from the headers used for the build, and a pointer filled at run time
// carries no check of its own, so the opened libraries have to match those headers in their binary
// interface.
#define BRIMVALE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
        // For av_free this expands to decltype(&::av_free) av_free = nullptr, a member of type
        // void (*)(void*) that is called like the function itself. The null initialiser gives a
        // fresh Api a defined state, in which a pointer that was not filled can be told from one
        // that was. The helper macro is dropped right after this use, but the list stays defined
        // for whoever includes this header.
        BRIMVALE_FFMPEG_FUNCTIONS(BRIMVALE_FFMPEG_POINTER)
#undef BRIMVALE_FFMPEG_POINTER
    };
    // Opens the libraries at the first call, on whichever thread makes it. When a library or a function
    // is missing or broken, every pointer stays null: callers ask available() first, and the media work
    // fails while the program goes on.
    static const Api& api();
    // Input::open and Output::create ask this before anything else and return false when it says
    // no. Their m_context then stays null, so their destructors make no FFmpeg call either.
    // Functions such as openDecoder and encodeFrame do not ask again: they take a stream or a
    // context that can only have come from a table that was filled. A new entry point that starts
    // without such an object has to ask for itself.
    static bool available();
    // What could not be loaded; empty when everything was.
    static QString loadError();
};

namespace ffmpeg {
// A short name for the table, returned by const reference, so nothing is copied at a call and
// callers cannot change a pointer. It makes no check: calling through a null pointer is undefined
// behaviour, so the answer of available() must come first. The deleters of the owning pointers
// also come through here, and std::unique_ptr skips its deleter when it holds null, so an empty
// owner does not touch the table.
inline const FFmpegLibrary::Api& lib() {
    return FFmpegLibrary::api();
}
} // namespace ffmpeg
