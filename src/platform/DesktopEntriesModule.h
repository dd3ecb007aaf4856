#pragma once

#include "platform/DesktopEntries.h"

// The narrow face of the desktop-entries module (libbrimvale_desktopentries, DesktopEntriesModule.cpp):
// GIO, and the mount, block-device and SELinux libraries it brings, are loaded only when the applications
// for a file are first asked for.
namespace DesktopEntriesModule {

struct Table {
    QList<DesktopEntries::Application> (*applicationsForMimeType)(const QString& mimeType);
    std::optional<DesktopEntries::Application> (*defaultApplicationForMimeType)(const QString& mimeType);
    std::optional<QString> (*launch)(const DesktopEntries::Application& app, const QList<QUrl>& urls);
};

inline constexpr const char* name = "desktopentries";
inline constexpr const char* entry = "brimvaleDesktopEntriesModule";

} // namespace DesktopEntriesModule
