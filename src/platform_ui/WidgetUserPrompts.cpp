/*
 * Answers the program's prompts with modal Qt dialogs: alerts laid out by runAlert(), message
 * boxes and file panels. Each dialog lives in an OwnedDialog, which ties it to the current window
 * and copes with its deletion while it is open. File panels share a table of folders for the
 * session: startFolder() reads it before the panel opens and remember() updates it after an
 * accepted answer. The calls block until the dialog closes, and questions return no value when the
 * user backs out.
 */
#include "platform_ui/WidgetUserPrompts.h"

#include "platform/SystemColors.h"
#include "platform_ui/DialogOwner.h"
#include "platform_ui/Workspace.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A dialog of the window the user works in, run modally. The owner may close meanwhile and take the
// dialog with it.
template <typename Dialog> class OwnedDialog final {
public:
    // The owner is passed first, as the parent, so Dialog needs a constructor that takes its
    // parent there: OwnedDialog<QFileDialog>(message) creates QFileDialog(owner, message).
    template <typename... Args>
    explicit OwnedDialog(Args&&... args)
        : m_dialog(new Dialog(DialogOwner::current(), std::forward<Args>(args)...)) {
        DialogOwner::keepOnTop(m_dialog);
    }
    // If the owner has already deleted the dialog the pointer is null, and deleting null does
    // nothing.
    ~OwnedDialog() { delete m_dialog.data(); }
    OwnedDialog(const OwnedDialog&) = delete;
    OwnedDialog& operator=(const OwnedDialog&) = delete;

    Dialog* operator->() const { return m_dialog.data(); }
    Dialog* get() const { return m_dialog.data(); }
    // False when the dialog is gone or was not accepted.
    bool exec() const { return m_dialog->exec() == QDialog::Accepted && m_dialog; }

private:
    // Becomes null when the dialog is destroyed. exec() reads it again after the nested event
    // loop, so a dialog that vanished counts as not accepted.
    QPointer<Dialog> m_dialog;
};

// A modal alert: the message in bold, the informative text, an optional text field, then the buttons
// with the first as the default. The pressed button's index and the field's text then, or no value when
// the alert was closed another way (Escape).
std::optional<UserPrompts::TextAnswer> runAlert(const QString& message, const QString& informativeText,
                                                const QStringList& buttons,
                                                const std::optional<std::pair<QString, QSize>>& field) {
    OwnedDialog<QDialog> owned;
    QDialog& alert = *owned.get();
    alert.setObjectName(QStringLiteral("promptAlert"));
    alert.setWindowTitle(message);
    auto* layout = new QVBoxLayout(&alert);
    auto* title = new QLabel(message);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* informative = new QLabel(informativeText);
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    layout->addWidget(informative);
    QLineEdit* edit = nullptr;
    if (field) {
        edit = new QLineEdit(field->first);
        edit->setObjectName(QStringLiteral("promptAlertField"));
        edit->setAccessibleName(message);
        edit->setFixedSize(field->second);
        layout->addWidget(edit);
        // Typing goes to the field from the start, not to a button.
        edit->setFocus();
    }
    auto* box = new QDialogButtonBox;
    std::optional<int> pressed;
    for (int i = 0; i < buttons.size(); ++i) {
        // The roles only guide how the box arranges the buttons, as its accepted and rejected
        // signals are not connected. The answer is the index: with "Delete" and "Cancel", pressing
        // Cancel returns 1, while Escape returns no value.
        const bool cancel = buttons[i] == QLatin1String("Cancel");
        QPushButton* button = box->addButton(
            buttons[i], i == 0 ? QDialogButtonBox::AcceptRole
                               : (cancel ? QDialogButtonBox::RejectRole : QDialogButtonBox::ActionRole));
        button->setDefault(i == 0);
        // Capturing the local by reference works because runAlert() stays in exec() for as long as
        // the buttons can be clicked.
        QObject::connect(button, &QPushButton::clicked, &alert, [&alert, &pressed, i] {
            pressed = i;
            alert.done(QDialog::Accepted);
        });
    }
    layout->addWidget(box);
    QPointer<QLineEdit> editGuard = edit;
    // The dialog and its children may be gone after this call, so what follows reads only the
    // local index and the guarded field pointer.
    owned.exec();
    if (!pressed)
        return std::nullopt;
    return UserPrompts::TextAnswer{*pressed, editGuard ? editGuard->text() : QString()};
}

} // namespace

void WidgetUserPrompts::install() {
    // Static storage keeps the registered address valid after this function returns.
    static WidgetUserPrompts prompts;
    UserPrompts::setProgramPrompts(&prompts);
}

namespace {
// Alerts name files and shelves: their texts are never markup.
void showMessage(QMessageBox::Icon icon, const QString& message, const QString& informativeText) {
    OwnedDialog<QMessageBox> box;
    box->setIcon(icon);
    box->setWindowTitle(message);
    box->setText(message);
    box->setStandardButtons(QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informativeText);
    // The label comes into being in setInformativeText(), so the search has to follow that call.
    // An empty text creates no label, hence the test.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void WidgetUserPrompts::showWarning(const QString& message, const QString& informativeText) {
    showMessage(QMessageBox::Warning, message, informativeText);
}

void WidgetUserPrompts::showInformation(const QString& message, const QString& informativeText) {
    showMessage(QMessageBox::Information, message, informativeText);
}

namespace {
// Where each kind of file panel was answered last in this session: a tool asks with its own texts.
QHash<QString, QString>& lastFolders() {
    static QHash<QString, QString> folders;
    return folders;
}

QString startFolder(const QString& wanted, const QString& kind) {
    // The caller's folder wins over the remembered one. An unknown kind yields an empty string,
    // and a folder deleted since then fails isDir(), so both fall through to the home directory.
    for (const QString& folder : {wanted, lastFolders().value(kind)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

// A file panel is a window of its own and takes no colours from the window it belongs to: on a dark
// desktop it gets a dark palette of the same kind as the program's other windows.
void followDesktop(QWidget* dialog) {
    if (!SystemColors::isDark())
        return;
    QPalette palette = QApplication::palette();
    // Lightness runs from 0 to 255: a program palette that is already dark keeps its window
    // colour, while a light one, at 240 say, is replaced by the fixed dark grey.
    const QColor window = palette.color(QPalette::Window).lightness() < 128 ? palette.color(QPalette::Window)
                                                                            : QColor(0x2b, 0x2b, 0x2d);
    const QColor text = SystemColors::label(true);
    QColor secondary = text;
    secondary.setAlphaF(0.55f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    // The surfaces are scaled from the window colour to stay distinct from it. For the fixed grey,
    // whose brightest channel is 45, Base reaches about 58, AlternateBase 52 and Button 72.
    palette.setColor(QPalette::Base, window.lighter(130));
    palette.setColor(QPalette::AlternateBase, window.lighter(115));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window.lighter(160));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, SystemColors::accent(true));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::ToolTipBase, window.lighter(160));
    palette.setColor(QPalette::ToolTipText, text);
    // Must come after the calls above: setColor() without a group sets the disabled colours as
    // well and would overwrite these.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, secondary);
    dialog->setPalette(palette);
}

void remember(const QString& kind, const QString& chosen, bool isFolder) {
    // A save panel returns a file, so its folder is kept: "/tmp/out/list.csv" is remembered as
    // "/tmp/out".
    lastFolders().insert(kind, isFolder ? chosen : QFileInfo(chosen).absolutePath());
}
} // namespace

std::optional<QString> WidgetUserPrompts::askSavePath(const SavePanel& panel) {
    OwnedDialog<QFileDialog> dialog(panel.message);
    followDesktop(dialog.get());
    // Panels for different file types remember separate folders: extension "csv" with pattern
    // "*.csv" gives "save:csv:*.csv".
    const QString kind = QStringLiteral("save:") + panel.extension + u':' + panel.patterns.join(u' ');
    dialog->setDirectory(startFolder(panel.directory, kind));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    if (!panel.patterns.isEmpty())
        dialog->setNameFilter(panel.patterns.join(QLatin1Char(' ')));
    // Added before the dialog asks about replacing a file of the full name.
    dialog->setDefaultSuffix(panel.extension);
    // Follows setDirectory(), because a bare file name is taken relative to the panel's current
    // folder.
    dialog->selectFile(panel.fileName);
    // exec() has to be tested first: when it returns false the dialog may no longer exist, and the
    // second operand is then not evaluated.
    if (!dialog.exec() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog->selectedFiles().constFirst();
    remember(kind, chosen, false);
    return chosen;
}

std::optional<QString> WidgetUserPrompts::askFolder(const FolderPanel& panel) {
    OwnedDialog<QFileDialog> dialog(panel.message);
    followDesktop(dialog.get());
    // The message is the key, so folder questions with different wording keep separate folders.
    const QString kind = QStringLiteral("folder:") + panel.message;
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    dialog->setDirectory(startFolder(panel.directory, kind));
    if (!dialog.exec() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog->selectedFiles().constFirst();
    remember(kind, chosen, true);
    return chosen;
}

std::optional<int> WidgetUserPrompts::askChoice(const ChoiceAlert& alert) {
    const std::optional<TextAnswer> answer =
        runAlert(alert.message, alert.informativeText, alert.buttons, std::nullopt);
    // Without a field the text part is always empty, so only the index is passed on.
    return answer ? std::optional<int>(answer->button) : std::nullopt;
}

std::optional<UserPrompts::TextAnswer> WidgetUserPrompts::askText(const TextAlert& alert) {
    // Passing a pair, even with an empty text, is what makes runAlert() add the field.
    return runAlert(alert.message, alert.informativeText, alert.buttons,
                    std::pair(alert.text, alert.fieldSize));
}

void WidgetUserPrompts::reveal(const QString& path) {
    // fromLocalFile() treats characters such as "#" as part of the file name, where parsing the
    // path as a URL would not.
    Workspace::activateFileViewerSelecting(QUrl::fromLocalFile(path));
}
