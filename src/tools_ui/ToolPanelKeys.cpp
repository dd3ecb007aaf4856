/*
 * Gives a panel's two buttons their keys: bind goes through clickOn, which presses a button only
 * while it is enabled and visible.
 */
#include "tools_ui/ToolPanelKeys.h"

#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {
void clickOn(QWidget* view, QKeyCombination keys, QPushButton* button) {
    auto* shortcut = new QShortcut(QKeySequence(keys), view);
    // With the button as context the connection ends when the button goes, though the shortcut
    // belongs to view.
    QObject::connect(shortcut, &QShortcut::activated, button, [button = QPointer<QPushButton>(button)] {
        if (button && button->isEnabled() && button->isVisible())
            button->click();
    });
}
} // namespace

void ToolPanelKeys::bind(QWidget* view, QPushButton* defaultButton, QPushButton* cancelButton,
                         Qt::KeyboardModifiers modifiers) {
    if (defaultButton) {
        defaultButton->setDefault(true);
        // Enter is the keypad's key and needs its own shortcut.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            clickOn(view, QKeyCombination(modifiers, key), defaultButton);
    }
    if (cancelButton) {
        cancelButton->setAutoDefault(false);
        clickOn(view, QKeyCombination(modifiers, Qt::Key_Escape), cancelButton);
    }
}
