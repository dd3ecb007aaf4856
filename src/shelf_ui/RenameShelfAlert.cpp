/*
 * Asks for a new shelf name in a dialog and stores the answer. present() builds the dialog and
 * returns at once; accepting it calls apply(), which trims the text with cleanedName(), writes the
 * shelf back through the manager and saves. The dialog keeps only the shelf's id, so the shelf is
 * looked up afresh when the name is applied.
 */
#include "shelf_ui/RenameShelfAlert.h"

#include "model/ShelfManager.h"
#include "platform_ui/DialogOwner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace RenameShelfAlert {

// Moves two indexes inwards over blanks. For two spaces, "Work" and a tab, start stops at 2 and
// end at 6, which leaves the 4 characters of "Work". A text of blanks only makes them meet, which
// gives none.
std::optional<QString> cleanedName(const QString& typed) {
    // A tab is a control character, not a space separator, so it has to be named apart. Line
    // breaks match neither test.
    const auto blank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && blank(typed.at(start)))
        ++start;
    while (end > start && blank(typed.at(end - 1)))
        --end;
    if (start == end)
        return std::nullopt;
    return typed.mid(start, end - start);
}

bool apply(ShelfManager& manager, const QUuid& id, const QString& typed) {
    const std::optional<QString> name = cleanedName(typed);
    std::optional<Shelf> shelf = manager.shelf(id);
    if (!name || !shelf)
        return false;
    // `shelf` is a copy; the manager learns the new name only through updateShelf().
    shelf->name = *name;
    if (!manager.updateShelf(*shelf))
        return false;
    manager.saveShelves();
    return true;
}

QDialog* present(QWidget* parent, ShelfManager& manager, const QUuid& id, QWidget* over) {
    const std::optional<Shelf> shelf = manager.shelf(id);
    if (!shelf)
        return nullptr;
    auto* alert = new QDialog(parent ? parent->window() : nullptr);
    alert->setObjectName(QStringLiteral("renameShelfAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setWindowTitle(QStringLiteral("Rename Shelf"));
    // Above the shelves, which float above ordinary windows.
    DialogOwner::keepOnTop(alert);
    auto* layout = new QVBoxLayout(alert);
    auto* message = new QLabel(QStringLiteral("Rename Shelf"), alert);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* field = new QLineEdit(shelf->name, alert);
    field->setObjectName(QStringLiteral("shelfNameField"));
    field->setPlaceholderText(QStringLiteral("Shelf name"));
    field->setAccessibleName(QStringLiteral("Shelf name"));
    field->setFixedSize(260, 24);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(alert);
    QPushButton* rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    rename->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    layout->addWidget(buttons);
    // The manager is held weakly because it may be destroyed while the alert is open; accepting
    // then does nothing.
    QObject::connect(alert, &QDialog::accepted, alert, [field, id, weak = QPointer<ShelfManager>(&manager)] {
        if (weak)
            apply(*weak, id, field->text());
    });
    field->setFocus();
    if (!parent && over && over->window()->windowHandle()) {
        // windowHandle() is null until the native window exists, and winId() forces it into being.
        // The transient parent is set before show() so that the window appears already placed over
        // the other one.
        alert->winId();
        alert->windowHandle()->setTransientParent(over->window()->windowHandle());
    }
    alert->show();
    return alert;
}

} // namespace RenameShelfAlert
