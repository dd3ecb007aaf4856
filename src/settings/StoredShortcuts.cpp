/*
 * Reads and writes the hot-key records as compact JSON, and maps older shortcut names to key
 * combinations. Reading goes through SettingCodecs::storedJson() and then checks the shape and the
 * members; one bad member discards the whole record. The four global combinations are stored
 * twice, in one record and under four older keys: the writer updates both and the reader prefers
 * the record. For the two shelf maps, no value means missing or malformed, whereas an empty map is
 * a valid stored record.
 */
#include "settings/StoredShortcuts.h"

#include "platform/UserDefaults.h"
#include "settings/SettingCodecs.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

const QString kShowAllKey = QStringLiteral("customShowAllCombo");
const QString kNewShelfKey = QStringLiteral("customNewShelfCombo");
const QString kTuckLeftKey = QStringLiteral("customTuckLeftCombo");
const QString kTuckRightKey = QStringLiteral("customTuckRightCombo");
const QString kGlobalCombosKey = QStringLiteral("customGlobalCombos_json");
const QString kShelfCombosKey = QStringLiteral("customShelfCombos_json");
const QString kShelfHotkeysKey = QStringLiteral("shelfHotkeys_json");

// The members of "customGlobalCombos_json"; one that is present must be a valid combination.
std::optional<StoredShortcuts::GlobalCombos> globalCombosFromJson(const QJsonDocument& document) {
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    StoredShortcuts::GlobalCombos record;
    // Pairs each JSON name with the field it fills. The names must match those in
    // globalCombosToJsonData(), or a saved combination would be lost at the next read.
    const std::pair<const char*, std::optional<KeyCombo>*> members[] = {
        {"showAll", &record.showAll},
        {"newShelf", &record.newShelf},
        {"tuckLeft", &record.tuckLeft},
        {"tuckRight", &record.tuckRight},
    };
    for (const auto& [name, field] : members) {
        const QJsonValue value = object.value(QLatin1String(name));
        // A missing member means an unset combination. One that is present but does not parse
        // rejects the record, which sends readGlobalCombos() to the older keys.
        if (value.isUndefined())
            continue;
        auto combo = KeyCombo::fromJson(value);
        if (!combo)
            return std::nullopt;
        *field = combo;
    }
    return record;
}

QByteArray globalCombosToJsonData(const StoredShortcuts::GlobalCombos& record) {
    QJsonObject object;
    if (record.showAll)
        object.insert(QStringLiteral("showAll"), record.showAll->toJson());
    if (record.newShelf)
        object.insert(QStringLiteral("newShelf"), record.newShelf->toJson());
    if (record.tuckLeft)
        object.insert(QStringLiteral("tuckLeft"), record.tuckLeft->toJson());
    if (record.tuckRight)
        object.insert(QStringLiteral("tuckRight"), record.tuckRight->toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

namespace StoredShortcuts {

GlobalCombos readGlobalCombos(const UserDefaults& defaults) {
    if (auto doc = SettingCodecs::storedJson(defaults, kGlobalCombosKey)) {
        // An empty object is a whole record with nothing set, so the older keys are not consulted
        // and cleared shortcuts stay cleared.
        if (auto record = globalCombosFromJson(*doc))
            return *record;
    }
    // Each older key stands alone: damaged data under one leaves just that combination unset.
    auto older = [&defaults](const QString& key) -> std::optional<KeyCombo> {
        const auto data = defaults.data(key);
        return data ? KeyCombo::fromJsonData(*data) : std::nullopt;
    };
    // The values fill GlobalCombos by position, so this order must follow the declaration order of
    // its fields.
    return {older(kShowAllKey), older(kNewShelfKey), older(kTuckLeftKey), older(kTuckRightKey)};
}

void writeGlobalCombos(UserDefaults& defaults, const GlobalCombos& combos) {
    defaults.setData(kGlobalCombosKey, globalCombosToJsonData(combos));
    const std::pair<const QString&, const std::optional<KeyCombo>&> older[] = {
        {kShowAllKey, combos.showAll},
        {kNewShelfKey, combos.newShelf},
        {kTuckLeftKey, combos.tuckLeft},
        {kTuckRightKey, combos.tuckRight},
    };
    // An unset combination removes its key; otherwise a reader of the older keys would bring back
    // the previous shortcut.
    for (const auto& [key, combo] : older) {
        if (combo)
            defaults.setData(key, combo->toJsonData());
        else
            defaults.remove(key);
    }
}

std::optional<QMap<QString, KeyCombo>> readShelfCombos(const UserDefaults& defaults) {
    const auto doc = SettingCodecs::storedJson(defaults, kShelfCombosKey);
    if (!doc || !doc->isObject())
        return std::nullopt;
    QMap<QString, KeyCombo> map;
    const QJsonObject object = doc->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto combo = KeyCombo::fromJson(it.value());
        // One unreadable combination drops the map, so the caller does not mistake a partial map
        // for the full one.
        if (!combo)
            return std::nullopt;
        map.insert(it.key(), *combo);
    }
    return map;
}

void writeShelfCombos(UserDefaults& defaults, const QMap<QString, KeyCombo>& combos) {
    QJsonObject object;
    for (auto it = combos.begin(); it != combos.end(); ++it)
        object.insert(it.key(), it.value().toJson());
    defaults.setData(kShelfCombosKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QMap<QString, QString>> readShelfSlots(const UserDefaults& defaults) {
    const auto doc = SettingCodecs::storedJson(defaults, kShelfHotkeysKey);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const QJsonObject object = doc->object();
    // Checked before converting, because toString() gives an empty string for a non-string value
    // and would hide the damage. The slot names themselves are not checked here;
    // comboForLegacySlot() refuses unknown ones.
    if (!std::all_of(object.begin(), object.end(), [](const QJsonValue& v) { return v.isString(); }))
        return std::nullopt;
    QMap<QString, QString> slotNames;
    for (auto it = object.begin(); it != object.end(); ++it)
        slotNames.insert(it.key(), it.value().toString());
    return slotNames;
}

void writeShelfSlots(UserDefaults& defaults, const QMap<QString, QString>& slotNames) {
    QJsonObject object;
    for (auto it = slotNames.begin(); it != slotNames.end(); ++it)
        object.insert(it.key(), it.value());
    defaults.setData(kShelfHotkeysKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<KeyCombo> comboForLegacyShortcut(GlobalShortcut shortcut) {
    switch (shortcut) {
    case GlobalShortcut::optionSpace:
        return KeyCombo{49, KeyCombo::optionFlag};
    case GlobalShortcut::optionD:
        return KeyCombo{2, KeyCombo::optionFlag};
    case GlobalShortcut::ctrlOptionD:
        return KeyCombo{2, KeyCombo::controlFlag | KeyCombo::optionFlag};
    case GlobalShortcut::none:
        break;
    }
    return std::nullopt;
}

std::optional<KeyCombo> comboForLegacySlot(const QString& slotName) {
    // The digit keys 1 … 9 of the main row.
    static constexpr std::array<quint32, 9> digitKeys{18, 19, 20, 21, 23, 22, 26, 28, 25};
    const auto slot = enumFromRaw<ShelfHotkeySlot>(slotName);
    // An unknown name and "none" both end here. The index below relies on this, since none comes
    // before ctrl1 and the subtraction would wrap around.
    if (!slot || *slot == ShelfHotkeySlot::none)
        return std::nullopt;
    // The index is the distance from ctrl1, so ctrl1 … ctrl9 must stay consecutive in the
    // enumeration. "ctrl5" gives 5 - 1 = 4 and so key code 23, while "ctrl6" gives index 5 and
    // code 22: the codes do not rise with the digits, so they cannot be computed from them.
    return KeyCombo{digitKeys[std::size_t(*slot) - std::size_t(ShelfHotkeySlot::ctrl1)],
                    KeyCombo::controlFlag};
}

} // namespace StoredShortcuts
