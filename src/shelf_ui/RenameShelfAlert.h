#pragma once

#include <QString>
#include <QUuid>

#include <optional>

class QDialog;
class QWidget;
class ShelfManager;

// The "Rename Shelf" alert that the shelf window's title and the shelf list's "Rename Shelf…" open:
// the message, a field holding the current name, "Rename" and "Cancel". It never runs on the caller's
// stack, so a window that goes away while it is open takes the alert with it and renames nothing.
namespace RenameShelfAlert {

// The typed name as it is stored: space separators and tabs trimmed at both ends, line breaks kept.
// None when nothing is left.
std::optional<QString> cleanedName(const QString& typed);

// Stores the cleaned name on the shelf `id` and saves at once; false, changing nothing, for a blank
// name or a shelf that is gone.
bool apply(ShelfManager& manager, const QUuid& id, const QString& typed);

// Opens the alert for the shelf `id` without waiting: application modal, over `parent`'s window (and
// closed with it) or on its own when `parent` is null. "Rename" applies the typed name to the shelf as
// it is then, found by id; the alert deletes itself when it closes. Null when the shelf is gone. An alert
// on its own may still stand over `over`'s window (the window manager keeps it there) without closing
// with it.
QDialog* present(QWidget* parent, ShelfManager& manager, const QUuid& id, QWidget* over = nullptr);

} // namespace RenameShelfAlert
