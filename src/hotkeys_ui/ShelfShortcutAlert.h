#pragma once

#include "model/Shelf.h"
#include "settings/KeyCombo.h"

#include <QString>

#include <functional>
#include <optional>

namespace ShelfShortcutAlert {
inline const QString setTitle = QStringLiteral("Set Shortcut for ");
inline const QString changeTitle = QStringLiteral("Change Shortcut for ");
inline const QString informativeText =
    QStringLiteral("Double-click the field, press a shortcut, then choose Save.");
inline const QString saveText = QStringLiteral("Save");
inline const QString clearText = QStringLiteral("Clear");
inline const QString cancelText = QStringLiteral("Cancel");
} // namespace ShelfShortcutAlert

// Lets the user set, change or clear the hot key of one shelf in a modal alert with a recorder field.
// Returns once the alert is closed; calls `completion` only on Save (with none when the field was
// cleared), never on Cancel. Clear shows the alert again without a combination.
void presentShelfShortcutAlert(const Shelf& shelf, std::optional<KeyCombo> current,
                               std::function<void(std::optional<KeyCombo>)> completion);
