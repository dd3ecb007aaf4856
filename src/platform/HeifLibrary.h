#pragma once

// libheif, opened on first use. It brings the HEVC, AV1 and other codec libraries along, whose loading
// and start-up would otherwise count against every launch of Brimvale although few users touch HEIC.
class HeifLibrary final {
public:
    HeifLibrary() = delete;

    // Whether libheif is present and can encode HEVC (HEIC) images.
    static bool canEncodeHevc();
};
