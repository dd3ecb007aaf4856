/*
 * Gives callers libheif's functions as a table of pointers instead of linked symbols. One macro
 * names the functions, and its expansion inside Api turns each name into a pointer of the same
 * name and type, null until filled. A caller takes the table from api(), asks loaded(), and then
 * calls through the members as it would call the library itself. libheif's own header is still
 * needed, but here only for its types.
 */
#pragma once

#include <libheif/heif.h>

// libheif, opened on first use. It brings the HEVC, AV1 and other codec libraries along, whose loading
// and start-up would otherwise count against every launch of Brimvale although few users touch HEIC.
class HeifLibrary final {
public:
    HeifLibrary() = delete;

    // Whether libheif is present and can encode HEVC (HEIC) images.
    static bool canEncodeHevc();

// The single list of functions, for use with a macro X that takes one name. A new function is
// added here and nowhere else in this header, since Api gets its member by expansion. The list
// stays defined after the struct, so a source that includes this header can expand it with an X of
// its own.
#define BRIMVALE_HEIF_FUNCTIONS(X)                                                                           \
    X(heif_init)                                                                                             \
    X(heif_have_encoder_for_format)                                                                          \
    X(heif_context_alloc)                                                                                    \
    X(heif_context_free)                                                                                     \
    X(heif_context_read_from_file)                                                                           \
    X(heif_context_get_number_of_top_level_images)                                                           \
    X(heif_context_get_primary_image_handle)                                                                 \
    X(heif_image_handle_release)                                                                             \
    X(heif_image_handle_get_width)                                                                           \
    X(heif_image_handle_get_height)                                                                          \
    X(heif_image_handle_has_alpha_channel)                                                                   \
    X(heif_image_handle_get_luma_bits_per_pixel)                                                             \
    X(heif_image_handle_get_number_of_metadata_blocks)                                                       \
    X(heif_decode_image)                                                                                     \
    X(heif_image_release)                                                                                    \
    X(heif_image_get_plane_readonly)                                                                         \
    X(heif_image_get_primary_width)                                                                          \
    X(heif_image_get_primary_height)                                                                         \
    X(heif_image_create)                                                                                     \
    X(heif_image_add_plane)                                                                                  \
    X(heif_image_get_plane)                                                                                  \
    X(heif_context_get_encoder_for_format)                                                                   \
    X(heif_encoder_set_lossy_quality)                                                                        \
    X(heif_encoder_release)                                                                                  \
    X(heif_context_encode_image)                                                                             \
    X(heif_context_write_to_file)                                                                            \
    X(heif_context_write)                                                                                    \
    X(heif_context_add_exif_metadata)                                                                        \
    X(heif_image_handle_get_list_of_metadata_block_IDs)                                                      \
    X(heif_image_handle_get_metadata_size)                                                                   \
    X(heif_image_handle_get_metadata)

    // The library's functions, for code that reads or writes HEIF files; all null when libheif is missing.
    struct Api {
// For heif_context_free this yields a member of that name, a pointer to a function of the same
// signature. The leading :: picks the global declaration rather than the member being declared,
// and decltype only inspects the type, so it leaves no reference to the symbol for the linker.
#define BRIMVALE_HEIF_POINTER(name) decltype(&::name) name = nullptr;
        BRIMVALE_HEIF_FUNCTIONS(BRIMVALE_HEIF_POINTER)
#undef BRIMVALE_HEIF_POINTER
        bool loaded() const {
            // One pointer stands for the whole table, so the answer holds only while the table is
            // either filled completely or left all null.
            return heif_init != nullptr;
        }
    };
    // The table is read-only to callers, who must test loaded() before the first call through a
    // member.
    static const Api& api();
};
