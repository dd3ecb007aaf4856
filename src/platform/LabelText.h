#pragma once

#include <QString>

// A text the user gave (a shelf's name, a preset's name) as the label of a button, action or menu
// title, where a lone "&" would mark a keyboard mnemonic: "R&D" would read "RD" and bind Alt+D.
namespace LabelText {
inline QString escaped(QString userText) {
    return userText.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace LabelText
