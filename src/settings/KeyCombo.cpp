/*
 * Turns a hot key's macOS key code and modifier flags into text for people and into JSON for
 * storage. displayText goes through a reverse table from macOS codes to Qt keys so that Qt can
 * write the combination in the desktop's style, and falls back to the fixed names in knownKeyName
 * when a code has no Qt key. spokenText uses the fixed names throughout. Reading JSON is strict: a
 * missing or malformed member rejects the whole combination instead of yielding a partly filled
 * one.
 */
#include "settings/KeyCombo.h"

#include "platform/KeyCodeMap.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeySequence>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
const char16_t* knownKeyName(quint32 code)
{
    // The codes follow physical positions on a macOS keyboard, not the alphabet, which is why A,
    // S, D and F are 0 to 3. A null result is not an error: keyName then makes up a name from the
    // number.
    switch (code) {
    case 0: return u"A";
    case 1: return u"S";
    case 2: return u"D";
    case 3: return u"F";
    case 4: return u"H";
    case 5: return u"G";
    case 6: return u"Z";
    case 7: return u"X";
    case 8: return u"C";
    case 9: return u"V";
    case 11: return u"B";
    case 12: return u"Q";
    case 13: return u"W";
    case 14: return u"E";
    case 15: return u"R";
    case 16: return u"Y";
    case 17: return u"T";
    case 31: return u"O";
    case 32: return u"U";
    case 34: return u"I";
    case 35: return u"P";
    case 37: return u"L";
    case 38: return u"J";
    case 40: return u"K";
    case 45: return u"N";
    case 46: return u"M";
    case 18: return u"1";
    case 19: return u"2";
    case 20: return u"3";
    case 21: return u"4";
    case 23: return u"5";
    case 22: return u"6";
    case 26: return u"7";
    case 28: return u"8";
    case 25: return u"9";
    case 29: return u"0";
    case 24: return u"=";
    case 27: return u"-";
    case 30: return u"]";
    case 33: return u"[";
    case 39: return u"'";
    case 41: return u";";
    case 42: return u"\\";
    case 43: return u",";
    case 44: return u"/";
    case 47: return u".";
    case 50: return u"`";
    case 36: return u"Return";
    case 48: return u"Tab";
    case 49: return u"Space";
    // This is the backspace key, which macOS calls Delete. The forward-deleting key is 117 and is
    // shown as a symbol.
    case 51: return u"Delete";
    case 53: return u"Esc";
    case 115: return u"Home";
    case 116: return u"Page Up";
    case 117: return u"\u2326";
    case 119: return u"End";
    case 121: return u"Page Down";
    case 123: return u"\u2190";
    case 124: return u"\u2192";
    case 125: return u"\u2193";
    case 126: return u"\u2191";
    // Keypad keys have codes of their own and need the prefix to tell them apart: 18 is "1" in the
    // main row and 83 is "Num1".
    case 65: return u"Num.";
    case 67: return u"Num*";
    case 69: return u"Num+";
    case 75: return u"Num/";
    case 76: return u"Num Enter";
    case 78: return u"Num-";
    case 82: return u"Num0";
    case 83: return u"Num1";
    case 84: return u"Num2";
    case 85: return u"Num3";
    case 86: return u"Num4";
    case 87: return u"Num5";
    case 88: return u"Num6";
    case 89: return u"Num7";
    case 91: return u"Num8";
    case 92: return u"Num9";
    case 122: return u"F1";
    case 120: return u"F2";
    case 99: return u"F3";
    case 118: return u"F4";
    case 96: return u"F5";
    case 97: return u"F6";
    case 98: return u"F7";
    case 100: return u"F8";
    case 101: return u"F9";
    case 109: return u"F10";
    case 103: return u"F11";
    case 111: return u"F12";
    case 105: return u"F13";
    case 107: return u"F14";
    case 113: return u"F15";
    case 106: return u"F16";
    case 64: return u"F17";
    case 79: return u"F18";
    case 80: return u"F19";
    case 90: return u"F20";
    default: return nullptr;
    }
}
// clang-format on

// The Qt key (with the keypad modifier for keypad keys) at the place of a macOS key code.
std::optional<QKeyCombination> qtKeyFor(quint32 macKeyCode) {
    // Built once, on first use, by running KeyCodeMap's Qt-to-macOS lookup over a list of
    // candidate keys and swapping the two sides. A key left out of the candidates cannot be found
    // here, even if KeyCodeMap knows it.
    static const QHash<quint32, QKeyCombination> keys = [] {
        QList<int> candidates;
        // These loops rely on Qt numbering the letters, the digits and the F keys consecutively.
        for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
            candidates << key;
        for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
            candidates << key;
        for (int key = Qt::Key_F1; key <= Qt::Key_F20; ++key)
            candidates << key;
        candidates << Qt::Key_Equal << Qt::Key_Minus << Qt::Key_BracketRight << Qt::Key_BracketLeft
                   << Qt::Key_Apostrophe << Qt::Key_Semicolon << Qt::Key_Backslash << Qt::Key_Comma
                   << Qt::Key_Slash << Qt::Key_Period << Qt::Key_QuoteLeft << Qt::Key_Return << Qt::Key_Tab
                   << Qt::Key_Space << Qt::Key_Backspace << Qt::Key_Escape << Qt::Key_Insert << Qt::Key_Home
                   << Qt::Key_PageUp << Qt::Key_Delete << Qt::Key_End << Qt::Key_PageDown << Qt::Key_Left
                   << Qt::Key_Right << Qt::Key_Down << Qt::Key_Up;
        QHash<quint32, QKeyCombination> table;
        // Candidates without a macOS code are skipped. If two candidates share a code, the later
        // one replaces the earlier, so the order of the list matters.
        for (const int key : std::as_const(candidates)) {
            if (const std::optional<quint32> code = KeyCodeMap::macKeyCodeForQtKey(key, false))
                table.insert(*code, QKeyCombination(Qt::Key(key)));
        }
        const int keypad[] = {Qt::Key_0,      Qt::Key_1,        Qt::Key_2,    Qt::Key_3,     Qt::Key_4,
                              Qt::Key_5,      Qt::Key_6,        Qt::Key_7,    Qt::Key_8,     Qt::Key_9,
                              Qt::Key_Period, Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Slash, Qt::Key_Enter,
                              Qt::Key_Minus,  Qt::Key_Equal};
        // The second pass asks for keypad codes and stores KeypadModifier with the key. Without
        // it, a keypad 5 and a main-row 5 would be written alike.
        for (const int key : keypad) {
            if (const std::optional<quint32> code = KeyCodeMap::macKeyCodeForQtKey(key, true))
                table.insert(*code, QKeyCombination(Qt::KeypadModifier, Qt::Key(key)));
        }
        return table;
    }();
    const auto it = keys.constFind(macKeyCode);
    return it == keys.cend() ? std::nullopt : std::optional<QKeyCombination>(*it);
}

// Maps by the key's role on a PC keyboard: option becomes Alt and command becomes Meta, the Super
// key. Bits other than these four are ignored. For example, 0x180000 is commandFlag plus
// optionFlag and gives Meta and Alt.
Qt::KeyboardModifiers qtModifiers(quint32 flags) {
    Qt::KeyboardModifiers modifiers;
    if (flags & KeyCombo::controlFlag)
        modifiers |= Qt::ControlModifier;
    if (flags & KeyCombo::optionFlag)
        modifiers |= Qt::AltModifier;
    if (flags & KeyCombo::shiftFlag)
        modifiers |= Qt::ShiftModifier;
    if (flags & KeyCombo::commandFlag)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// JSON numbers arrive as doubles, which hold every 32-bit integer exactly, so the range and
// whole-number tests lose nothing. 4294967295 passes, while 4294967296, -1 and 1.5 give nullopt,
// as does a number written as a string.
std::optional<quint32> readUInt32(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range test has to come before the cast, since converting an out-of-range double to
    // quint32 is undefined behaviour.
    if (d < 0 || d > 4294967295.0 || std::trunc(d) != d)
        return std::nullopt;
    return quint32(d);
}

} // namespace

QString KeyCombo::modifierSymbols(quint32 flags) {
    QString text;
    // The order is fixed as control, option, shift, command, whatever the flags' numeric order.
    // For 0x120000 the shift symbol therefore comes before the command symbol.
    if (flags & controlFlag)
        text += QChar(0x2303);
    if (flags & optionFlag)
        text += QChar(0x2325);
    if (flags & shiftFlag)
        text += QChar(0x21E7);
    if (flags & commandFlag)
        text += QChar(0x2318);
    return text;
}

QString KeyCombo::keyName(quint32 keyCode) {
    if (const char16_t* name = knownKeyName(keyCode))
        return QString::fromUtf16(name);
    // Keeps an unnamed key distinguishable: code 10 becomes "Key10".
    return QStringLiteral("Key") + QString::number(keyCode);
}

bool KeyCombo::isFunctionKey(quint32 keyCode) {
    return std::find(functionKeyCodes.begin(), functionKeyCodes.end(), keyCode) != functionKeyCodes.end();
}

bool KeyCombo::isModifierKey(quint32 keyCode) {
    return std::find(modifierKeyCodes.begin(), modifierKeyCodes.end(), keyCode) != modifierKeyCodes.end();
}

QString KeyCombo::modifierText(quint32 flags) {
    if (!qtModifiers(flags))
        return {};
    // The desktop's own words and order for the modifiers, as they stand before a key.
    const QString withKey =
        QKeySequence(QKeyCombination(qtModifiers(flags), Qt::Key_A)).toString(QKeySequence::NativeText);
    // Removes the letter A that was added only to make Qt write the modifiers, so "Ctrl+Alt+A"
    // becomes "Ctrl+Alt+". One character is enough because A is written as a single letter.
    return withKey.chopped(1);
}

QString KeyCombo::displayText() const {
    // The modifiers found with the key are merged with the stored ones, so a keypad key keeps its
    // KeypadModifier when Qt writes the text.
    if (const std::optional<QKeyCombination> key = qtKeyFor(keyCode)) {
        return QKeySequence(
                   QKeyCombination(key->keyboardModifiers() | qtModifiers(modifierFlags), key->key()))
            .toString(QKeySequence::NativeText);
    }
    // Reached for codes without a Qt key. modifierText already ends in its separator, so the name
    // can follow directly.
    return modifierText(modifierFlags) + keyName(keyCode);
}

QString KeyCombo::spokenText() const {
    QStringList parts;
    // These words are fixed and do not follow the desktop's language, unlike displayText.
    if (modifierFlags & controlFlag)
        parts << QStringLiteral("Ctrl");
    if (modifierFlags & optionFlag)
        parts << QStringLiteral("Alt");
    if (modifierFlags & shiftFlag)
        parts << QStringLiteral("Shift");
    if (modifierFlags & commandFlag)
        parts << QStringLiteral("Super");
    const QString key = keyName(keyCode);
    // Only names that are bare symbols need words here. Other names pass through unchanged because
    // the lookup below uses the key name as its own default, so shift with code 117 reads
    // "Shift+Forward Delete" and shift with code 0 reads "Shift+A".
    static const QHash<QString, QString> words = {
        {QStringLiteral("\u2326"), QStringLiteral("Forward Delete")},
        {QStringLiteral("\u2190"), QStringLiteral("Left Arrow")},
        {QStringLiteral("\u2192"), QStringLiteral("Right Arrow")},
        {QStringLiteral("\u2193"), QStringLiteral("Down Arrow")},
        {QStringLiteral("\u2191"), QStringLiteral("Up Arrow")}};
    parts << words.value(key, key);
    return parts.join(QLatin1Char('+'));
}

QJsonObject KeyCombo::toJson() const {
    // Widened to qint64 because a quint32 above 2147483647 would not fit in an int.
    return QJsonObject{{QStringLiteral("keyCode"), qint64(keyCode)},
                       {QStringLiteral("modifierFlags"), qint64(modifierFlags)}};
}

std::optional<KeyCombo> KeyCombo::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // An absent member reads as an undefined value, which readUInt32 rejects like a wrong type.
    // Additional members are ignored.
    const auto key = readUInt32(object.value(QStringLiteral("keyCode")));
    const auto flags = readUInt32(object.value(QStringLiteral("modifierFlags")));
    if (!key || !flags)
        return std::nullopt;
    return KeyCombo{*key, *flags};
}

QByteArray KeyCombo::toJsonData() const {
    // Qt writes members in key order, which is the stored order: "keyCode" before "modifierFlags".
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<KeyCombo> KeyCombo::fromJsonData(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an array is refused here as well; the members themselves are
    // checked by fromJson.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
