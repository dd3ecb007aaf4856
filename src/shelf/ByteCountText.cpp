/*
 * Turns a byte count into short text, choosing the unit by the rounded value so that the number
 * shown stays below 1000 wherever a larger unit exists.
 */
#include "shelf/ByteCountText.h"

#include <array>
#include <cmath>

QString ByteCountText::fileStyle(qint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes > -1000 && bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    auto decimals = [&] { return unit == 0 ? 0 : unit == 1 ? 1 : 2; };
    auto rounded = [&] {
        const double scale = std::pow(10.0, decimals());
        return std::round(value * scale) / scale;
    };
    // 999,999 bytes rounds up into the next unit.
    while (unit + 1 < units.size() && std::abs(rounded()) >= 1000) {
        // 999,999 starts as 999.999 KB, which rounds to 1000; divided again it shows as "1 MB".
        value /= 1000;
        ++unit;
    }
    QString text = QString::number(rounded(), 'f', decimals());
    // Only fractions are trimmed: "3.50" becomes "3.5" and "2.00" becomes "2", while "120" keeps
    // its zero.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}
