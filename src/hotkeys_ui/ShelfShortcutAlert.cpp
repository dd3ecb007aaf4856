/*
 * Runs a modal dialog with a recorder for one shelf's combination and reports the result through a
 * callback. The combination being edited lives in the presenting function and is shared by
 * reference with each dialog, whose recorder writes straight into it. Save hands it to the
 * callback, Clear empties it and opens a fresh dialog, and Cancel drops it without a call. The
 * function returns after the last dialog has closed.
 */
#include "hotkeys_ui/ShelfShortcutAlert.h"

#include "hotkeys_ui/HotkeyRecorderField.h"
#include "platform/SystemColors.h"
#include "platform_ui/DialogOwner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum class Choice { save, clear, cancel };

// The combination is both input and output: it fills the recorder and holds the user's changes
// when the dialog returns, whichever button was pressed.
Choice runAlert(const QString& shelfName, std::optional<KeyCombo>& working) {
    using namespace ShelfShortcutAlert;
    const QString message = (working ? changeTitle : setTitle) + shelfName;
    QDialog alert;
    alert.setObjectName(QStringLiteral("shelfShortcutAlert"));
    alert.setWindowTitle(message);
    alert.setModal(true);
    // Above the shelf it belongs to, which is itself on top.
    DialogOwner::keepOnTop(&alert);
    // Texts in the program's label colour for the desktop's scheme, as the fields draw theirs.
    QPalette palette = alert.palette();
    palette.setColor(QPalette::WindowText, SystemColors::label());
    alert.setPalette(palette);
    auto* layout = new QVBoxLayout(&alert);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(message, &alert);
    title->setObjectName(QStringLiteral("messageText"));
    // A shelf name that contains markup is shown as typed.
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* informative = new QLabel(informativeText, &alert);
    informative->setObjectName(QStringLiteral("informativeText"));
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    layout->addWidget(informative);

    auto* recorder = new HotkeyRecorderField(&alert);
    recorder->setObjectName(QStringLiteral("hotkeyRecorderField"));
    recorder->setFixedSize(180, 26);
    recorder->setPlaceholder(HotkeyRecorderField::defaultPlaceholder);
    recorder->setCombo(working);
    // Capturing the reference is sound because the dialog and its recorder are gone before this
    // function returns to the owner of the combination.
    recorder->setOnComboChanged([&working](std::optional<KeyCombo> combo) { working = combo; });
    layout->addWidget(recorder, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    auto* buttons = new QDialogButtonBox(&alert);
    // Closing the dialog without a button, as with Escape, leaves this value and so counts as
    // Cancel.
    Choice choice = Choice::cancel;
    auto add = [&](const QString& text, QDialogButtonBox::ButtonRole role, Choice result) {
        QPushButton* button = buttons->addButton(text, role);
        // The object name follows from the button's text, so changing the text changes the name
        // under which the button can be found.
        button->setObjectName(text.toLower() + QStringLiteral("Button"));
        QObject::connect(button, &QPushButton::clicked, &alert, [&alert, &choice, result] {
            // Set before done(), which ends exec() and lets the function return the choice.
            choice = result;
            alert.done(result == Choice::cancel ? QDialog::Rejected : QDialog::Accepted);
        });
        return button;
    };
    add(saveText, QDialogButtonBox::AcceptRole, Choice::save)->setDefault(true);
    // Decided once, when the dialog is built: a combination recorded afterwards does not add a
    // Clear button.
    if (working)
        add(clearText, QDialogButtonBox::DestructiveRole, Choice::clear);
    add(cancelText, QDialogButtonBox::RejectRole, Choice::cancel);
    layout->addWidget(buttons);

    // Shown before exec() so that raising and activating act on a visible window; exec() then
    // waits for the answer.
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    return choice;
}
} // namespace

void presentShelfShortcutAlert(const Shelf& shelf, std::optional<KeyCombo> current,
                               std::function<void(std::optional<KeyCombo>)> completion) {
    std::optional<KeyCombo> working = current;
    for (;;) {
        switch (runAlert(shelf.name, working)) {
        case Choice::save:
            if (completion)
                completion(working);
            return;
        case Choice::clear:
            // Nothing is reported yet: the next dialog starts empty, with the other title and no
            // Clear button. Save there passes an empty combination to the callback, while Cancel
            // leaves the caller's value untouched.
            working = std::nullopt;
            continue;
        case Choice::cancel:
            return;
        }
    }
}
