/*
 * Translates between macOS key codes and X key codes, and from Qt keys to macOS codes. One table
 * of pairs serves both directions: x11KeyCode finds a pair by its first number and adds the X
 * offset, while macKeyCode takes the offset off and searches the second. macKeyCodeForQtKey does
 * not read the table, but its results can be handed to x11KeyCode: Key_Z gives 6, which is paired
 * with 44, so the X code is 52. A key without a match gives nullopt throughout.
 */
#include "platform/KeyCodeMap.h"

#include <Qt>

#include <array>
#include <utility>

namespace {

// (macOS key code, Linux input code), for every key both know.
constexpr std::pair<quint32, quint32> positions[] = {
    {0, 30},   {1, 31},    {2, 32},    {3, 33},    {4, 35},    {5, 34},    {6, 44},    {7, 45},    {8, 46},
    {9, 47},   {10, 86},   {11, 48},   {12, 16},   {13, 17},   {14, 18},   {15, 19},   {16, 21},   {17, 20},
    {18, 2},   {19, 3},    {20, 4},    {21, 5},    {22, 7},    {23, 6},    {24, 13},   {25, 10},   {26, 8},
    {27, 12},  {28, 9},    {29, 11},   {30, 27},   {31, 24},   {32, 22},   {33, 26},   {34, 23},   {35, 25},
    {36, 28},  {37, 38},   {38, 36},   {39, 40},   {40, 37},   {41, 39},   {42, 43},   {43, 51},   {44, 53},
    {45, 49},  {46, 50},   {47, 52},   {48, 15},   {49, 57},   {50, 41},   {51, 14},   {53, 1},    {54, 126},
    {55, 125}, {56, 42},   {57, 58},   {58, 56},   {59, 29},   {60, 54},   {61, 100},  {62, 97},   {64, 187},
    {65, 83},  {67, 55},   {69, 78},   {72, 115},  {73, 114},  {74, 113},  {75, 98},   {76, 96},   {78, 74},
    {79, 188}, {80, 189},  {81, 117},  {82, 82},   {83, 79},   {84, 80},   {85, 81},   {86, 75},   {87, 76},
    {88, 77},  {89, 71},   {90, 190},  {91, 72},   {92, 73},   {93, 124},  {94, 89},   {95, 121},  {96, 63},
    {97, 64},  {98, 65},   {99, 61},   {100, 66},  {101, 67},  {103, 87},  {105, 183}, {106, 186}, {107, 184},
    {109, 68}, {111, 88},  {113, 185}, {114, 110}, {115, 102}, {116, 104}, {117, 111}, {118, 62},  {119, 107},
    {120, 60}, {121, 109}, {122, 59},  {123, 105}, {124, 106}, {125, 108}, {126, 103}, {102, 94},  {104, 92},
};

// The lowest input code in the table is 1, so no X code made here is below 9.
constexpr quint32 x11Offset = 8;

} // namespace

// Code 0 is paired with 30 and gives 38. A code absent from the table, such as 52, gives nullopt.
std::optional<quint32> KeyCodeMap::x11KeyCode(quint32 macKeyCode) {
    for (const auto& [mac, input] : positions) {
        if (mac == macKeyCode)
            return input + x11Offset;
    }
    return std::nullopt;
}

// The result must be tested as an optional, not as a number: 0 is a real macOS code, the answer
// for X code 38.
std::optional<quint32> KeyCodeMap::macKeyCode(quint32 x11KeyCode) {
    // The subtraction below is unsigned, so a code under 8 would wrap round to a huge number; 8
    // itself would ask for input code 0, which no pair has.
    if (x11KeyCode <= x11Offset)
        return std::nullopt;
    // No number occurs twice on either side of the table, so the first match is the only one. A
    // new pair must keep this, or the two directions stop undoing each other.
    for (const auto& [mac, input] : positions) {
        if (input == x11KeyCode - x11Offset)
            return mac;
    }
    return std::nullopt;
}

// Looks in three places in turn: the keypad keys, the function keys, then the main block. The
// order matters because the same Qt key can be in two of them: Key_1 is 83 on the keypad and 18 in
// the digit row.
std::optional<quint32> KeyCodeMap::macKeyCodeForQtKey(int qtKey, bool keypad) {
    if (keypad) {
        switch (qtKey) {
        // The digits run from 82 to 89 and go on at 91, because 90 belongs to F20 below.
        case Qt::Key_0:
            return 82;
        case Qt::Key_1:
            return 83;
        case Qt::Key_2:
            return 84;
        case Qt::Key_3:
            return 85;
        case Qt::Key_4:
            return 86;
        case Qt::Key_5:
            return 87;
        case Qt::Key_6:
            return 88;
        case Qt::Key_7:
            return 89;
        case Qt::Key_8:
            return 91;
        case Qt::Key_9:
            return 92;
        case Qt::Key_Period:
            return 65;
        case Qt::Key_Asterisk:
            return 67;
        case Qt::Key_Plus:
            return 69;
        case Qt::Key_Slash:
            return 75;
        case Qt::Key_Enter:
            return 76;
        case Qt::Key_Minus:
            return 78;
        case Qt::Key_Equal:
            return 81;
        // Keys without a keypad code of their own go on to the lookups below, so Key_Home with the
        // keypad flag still gives 115.
        default:
            break;
        }
    }
    // Qt numbers its function keys consecutively, which lets the distance from F1 serve as the
    // index. F21 and above reach the last switch and give nullopt.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) {
        // Ordered by function key, not by code: F1 is 122 and F5, at index 4, is 96. The length
        // must match the upper bound tested above, or the index could run past the end.
        static constexpr std::array<quint32, 20> functionKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                              103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        return functionKeys[std::size_t(qtKey - Qt::Key_F1)];
    }
    switch (qtKey) {
    case Qt::Key_A:
        return 0;
    case Qt::Key_S:
        return 1;
    case Qt::Key_D:
        return 2;
    case Qt::Key_F:
        return 3;
    case Qt::Key_H:
        return 4;
    case Qt::Key_G:
        return 5;
    case Qt::Key_Z:
        return 6;
    case Qt::Key_X:
        return 7;
    case Qt::Key_C:
        return 8;
    case Qt::Key_V:
        return 9;
    case Qt::Key_B:
        return 11;
    case Qt::Key_Q:
        return 12;
    case Qt::Key_W:
        return 13;
    case Qt::Key_E:
        return 14;
    case Qt::Key_R:
        return 15;
    case Qt::Key_Y:
        return 16;
    case Qt::Key_T:
        return 17;
    // Qt names a key by the symbol typed, so Shift+1 can arrive as Key_Exclam. Both symbols of a
    // US key therefore lead to one code.
    case Qt::Key_1:
    case Qt::Key_Exclam:
        return 18;
    case Qt::Key_2:
    case Qt::Key_At:
        return 19;
    case Qt::Key_3:
    case Qt::Key_NumberSign:
        return 20;
    case Qt::Key_4:
    case Qt::Key_Dollar:
        return 21;
    case Qt::Key_6:
    case Qt::Key_AsciiCircum:
        return 22;
    case Qt::Key_5:
    case Qt::Key_Percent:
        return 23;
    // Plus is the shifted equals key here; the keypad's own plus has already returned 69.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 24;
    case Qt::Key_9:
    case Qt::Key_ParenLeft:
        return 25;
    case Qt::Key_7:
    case Qt::Key_Ampersand:
        return 26;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 27;
    case Qt::Key_8:
    case Qt::Key_Asterisk:
        return 28;
    case Qt::Key_0:
    case Qt::Key_ParenRight:
        return 29;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 30;
    case Qt::Key_O:
        return 31;
    case Qt::Key_U:
        return 32;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 33;
    case Qt::Key_I:
        return 34;
    case Qt::Key_P:
        return 35;
    // Return is the main block's key, apart from Key_Enter, which gives 76 with or without the
    // keypad flag.
    case Qt::Key_Return:
        return 36;
    case Qt::Key_L:
        return 37;
    case Qt::Key_J:
        return 38;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 39;
    case Qt::Key_K:
        return 40;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 41;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 42;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 43;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 44;
    case Qt::Key_N:
        return 45;
    case Qt::Key_M:
        return 46;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 47;
    // Qt reports Shift+Tab as Key_Backtab, though it is the same key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 48;
    case Qt::Key_Space:
        return 49;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 50;
    case Qt::Key_Backspace:
        return 51;
    case Qt::Key_Escape:
        return 53;
    // Key_Meta does not say which side was pressed, so it shares the left key's code; only
    // Key_Super_R gives 54.
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return 55;
    case Qt::Key_Super_R:
        return 54;
    // Qt has one Key_Shift for both sides, so the answer is 56 and never 60, the table's other
    // Shift key.
    case Qt::Key_Shift:
        return 56;
    case Qt::Key_CapsLock:
        return 57;
    case Qt::Key_Alt:
        return 58;
    case Qt::Key_AltGr:
        return 61;
    case Qt::Key_Control:
        return 59;
    case Qt::Key_Enter:
        return 76;
    case Qt::Key_Help:
    case Qt::Key_Insert:
        return 114;
    case Qt::Key_Home:
        return 115;
    case Qt::Key_PageUp:
        return 116;
    // Forward delete; the key that erases backwards is Key_Backspace, 51.
    case Qt::Key_Delete:
        return 117;
    case Qt::Key_End:
        return 119;
    case Qt::Key_PageDown:
        return 121;
    case Qt::Key_Left:
        return 123;
    case Qt::Key_Right:
        return 124;
    case Qt::Key_Down:
        return 125;
    case Qt::Key_Up:
        return 126;
    default:
        return std::nullopt;
    }
}
