#pragma once

#include <QString>

// The names of the application's own notifications, shared by every poster and observer.
namespace AppNotifications {
// Posted once per process, a moment after launch: reopen the shelves that were open.
inline const QString restoreAllShelves = QStringLiteral("BrimvaleApp.restoreAllShelves");
// Bring every shelf forward, opening windows where needed.
inline const QString showAllShelves = QStringLiteral("BrimvaleApp.showAllShelves");
// Create a shelf and open it; for callers without a shelf manager.
inline const QString createNewShelf = QStringLiteral("BrimvaleApp.createNewShelf");
// "id": the shelf's QUuid (a string is ignored); "fromHotkey": true from a per-shelf hot key.
inline const QString openSpecificShelf = QStringLiteral("BrimvaleApp.openSpecificShelf");
// "id": the shelf's QUuid; "fromHotkey": true brings the shelf to the pointer.
inline const QString highlightShelf = QStringLiteral("BrimvaleApp.highlightShelf");
// After a drop handed new files to a shelf; "id": the shelf's QUuid.
inline const QString shelfReceivedDrop = QStringLiteral("BrimvaleApp.shelfReceivedDrop");
// "status": "found" (with "version"), "upToDate", or "error" (with "message").
inline const QString updaterStatus = QStringLiteral("BrimvaleApp.updaterStatus");
inline const QString updateChannelChanged = QStringLiteral("BrimvaleApp.updateChannelChanged");
} // namespace AppNotifications
