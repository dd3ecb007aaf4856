#pragma once

#include <QString>

// Byte counts as file managers write them: decimal units, whole kilobytes, one decimal for megabytes,
// two from gigabytes on ("Zero KB", "1 byte", "532 bytes", "12 KB", "1.2 MB", "3.46 GB").
class ByteCountText final {
public:
    ByteCountText() = delete;
    static QString fileStyle(qint64 bytes);
};
