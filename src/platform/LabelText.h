#pragma once

#include <QString>

// A text the user gave (a shelf's name, a preset's name) as the label of a button, action or menu
// title, where a lone "&" would mark a keyboard mnemonic: "R&D" would read "RD" and bind Alt+D.
namespace LabelText {
inline QString escaped(QString userText) {
    return userText.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A name the user gave, as far as any title or label can show it: a name of millions of characters
// would exceed the X server's largest request as a window title, and stall the layout of every label.
// The stored name stays whole.
constexpr qsizetype shownLength = 1000;
inline QString shown(const QString& userText) {
    if (userText.size() <= shownLength)
        return userText;
    qsizetype cut = shownLength;
    if (userText.at(cut - 1).isHighSurrogate())
        --cut;
    return userText.left(cut) + QChar(0x2026);
}
} // namespace LabelText
