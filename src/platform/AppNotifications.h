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
// After a drop handed new files to a shelf; "id": the shelf's QUuid.
inline const QString shelfReceivedDrop = QStringLiteral("BrimvaleApp.shelfReceivedDrop");
// "status": "found" (with "version"), "upToDate", or "error" (with "message").
inline const QString updaterStatus = QStringLiteral("BrimvaleApp.updaterStatus");
// Blink a shelf's border and bring it out of its strip; "id", and "fromHotkey" true from a hot key.
inline const QString highlightShelf = QStringLiteral("BrimvaleApp.highlightShelf");
// Each with "id": a tucked shelf stands at full size, goes back, or will go back in 0.12 s.
inline const QString shelfPeeked = QStringLiteral("BrimvaleApp.shelfPeeked");
inline const QString shelfUnpeeked = QStringLiteral("BrimvaleApp.shelfUnpeeked");
inline const QString shelfWillRetuck = QStringLiteral("BrimvaleApp.shelfWillRetuck");
// Around each 0.28 s slide of a tucked shelf's window, with "id".
inline const QString leftTuckSlideWillPeek = QStringLiteral("BrimvaleApp.leftTuckSlideWillPeek");
inline const QString leftTuckSlideDidPeek = QStringLiteral("BrimvaleApp.leftTuckSlideDidPeek");
inline const QString leftTuckSlideWillRetuck = QStringLiteral("BrimvaleApp.leftTuckSlideWillRetuck");
inline const QString leftTuckSlideDidRetuck = QStringLiteral("BrimvaleApp.leftTuckSlideDidRetuck");
inline const QString rightTuckSlideWillPeek = QStringLiteral("BrimvaleApp.rightTuckSlideWillPeek");
inline const QString rightTuckSlideDidPeek = QStringLiteral("BrimvaleApp.rightTuckSlideDidPeek");
inline const QString rightTuckSlideWillRetuck = QStringLiteral("BrimvaleApp.rightTuckSlideWillRetuck");
inline const QString rightTuckSlideDidRetuck = QStringLiteral("BrimvaleApp.rightTuckSlideDidRetuck");
// The shelf-size setting changed; no user info.
inline const QString shelfSizeChanged = QStringLiteral("BrimvaleApp.shelfSizeChanged");
inline const QString updateChannelChanged = QStringLiteral("BrimvaleApp.updateChannelChanged");
} // namespace AppNotifications
