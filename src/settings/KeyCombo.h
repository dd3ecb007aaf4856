#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

// A hot key: a macOS virtual key code and modifier flags in the macOS event layout. Stored forms keep
// these codes on every system; the X11 layer maps them to keys at the same physical position.
struct KeyCombo {
    quint32 keyCode = 0;
    quint32 modifierFlags = 0;

    static constexpr quint32 shiftFlag = 0x20000;
    static constexpr quint32 controlFlag = 0x40000;
    static constexpr quint32 optionFlag = 0x80000;
    static constexpr quint32 commandFlag = 0x100000;

    // F1 … F20, in that order.
    static constexpr std::array<quint32, 20> functionKeyCodes{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                              103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    static constexpr std::array<quint32, 10> modifierKeyCodes{54, 55, 56, 60, 57, 58, 61, 59, 62, 63};

    static QString modifierSymbols(quint32 flags);
    // The held modifiers as the desktop writes them before a key: "Ctrl+Alt+"; empty for none.
    static QString modifierText(quint32 flags);
    static QString keyName(quint32 keyCode);
    static bool isFunctionKey(quint32 keyCode);
    static bool isModifierKey(quint32 keyCode);

    // The combination as the desktop writes it, e.g. "Ctrl+Alt+D"; the stored codes stay macOS's.
    QString displayText() const;
    // The combination in words, as a screen reader reads it: "Ctrl+Alt+N", "Super+Left Arrow".
    QString spokenText() const;

    // {"keyCode":…,"modifierFlags":…}; reading needs both members as integers within 0 … 2^32-1.
    QJsonObject toJson() const;
    static std::optional<KeyCombo> fromJson(const QJsonValue& value);
    // The compact JSON text, as stored.
    QByteArray toJsonData() const;
    static std::optional<KeyCombo> fromJsonData(const QByteArray& data);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

inline size_t qHash(const KeyCombo& combo, size_t seed = 0) noexcept {
    return qHashMulti(seed, combo.keyCode, combo.modifierFlags);
}
