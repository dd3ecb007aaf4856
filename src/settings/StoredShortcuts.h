#pragma once

#include "settings/KeyCombo.h"
#include "settings/SettingEnums.h"

#include <QMap>
#include <QString>

#include <optional>

class UserDefaults;

// The stored forms of the hot-key combinations, and the combinations that the shortcuts of older
// versions stand for. Each record is JSON text kept as a data value; a record that is not whole reads as
// none.
namespace StoredShortcuts {

struct GlobalCombos {
    std::optional<KeyCombo> showAll, newShelf, tuckLeft, tuckRight;
};

// "customGlobalCombos_json" when it is a whole record, else the four older keys, each on its own.
GlobalCombos readGlobalCombos(const UserDefaults& defaults);
// The record, and the four older keys that earlier versions still read (removed for an unset one).
void writeGlobalCombos(UserDefaults& defaults, const GlobalCombos& combos);

// "customShelfCombos_json": shelf key → combination.
std::optional<QMap<QString, KeyCombo>> readShelfCombos(const UserDefaults& defaults);
void writeShelfCombos(UserDefaults& defaults, const QMap<QString, KeyCombo>& combos);

// "shelfHotkeys_json": shelf key → the older slot name ("ctrl1" … "ctrl9").
std::optional<QMap<QString, QString>> readShelfSlots(const UserDefaults& defaults);
void writeShelfSlots(UserDefaults& defaults, const QMap<QString, QString>& slotNames);

std::optional<KeyCombo> comboForLegacyShortcut(GlobalShortcut shortcut);
std::optional<KeyCombo> comboForLegacySlot(const QString& slotName);

} // namespace StoredShortcuts
