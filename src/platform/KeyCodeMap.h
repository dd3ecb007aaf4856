#pragma once

#include <QtGlobal>

#include <optional>

// Stored hot keys keep macOS virtual key codes; on X11 each one stands for the key at the same physical
// position, found through its Linux input code (X key code = input code + 8).
namespace KeyCodeMap {

// The X key code of a macOS key code; none for a code with no key on a PC keyboard.
std::optional<quint32> x11KeyCode(quint32 macKeyCode);
// The macOS key code of an X key code; none for a key macOS has no code for.
std::optional<quint32> macKeyCode(quint32 x11KeyCode);
// The macOS key code of a Qt key on the US layout, for key events that carry no X key code.
std::optional<quint32> macKeyCodeForQtKey(int qtKey, bool keypad);

} // namespace KeyCodeMap
