#pragma once

#include <QString>

// Where Brimvale answers on the session bus; shared by the program and its sender.
namespace BrimvaleBus {
inline const QString serviceName = QStringLiteral("com.brimvale.Brimvale");
inline const QString objectPath = QStringLiteral("/com/brimvale/Brimvale");
inline const QString interfaceName = QStringLiteral("com.brimvale.Brimvale");
// SendToShelf takes at most this many paths per call and drops the rest.
inline constexpr int maximumPathsPerCall = 10'000;
} // namespace BrimvaleBus
