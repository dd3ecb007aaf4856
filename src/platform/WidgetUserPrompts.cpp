/*
 * Answers the program's questions with modal Qt dialogs. Each call builds its dialog on the stack,
 * runs it with exec() and turns the outcome into a value, or into no value when the user cancels.
 * install() has to run before UserPrompts::shared() can hand these prompts out.
 */
#include "platform/WidgetUserPrompts.h"

#include "platform/Workspace.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

void WidgetUserPrompts::install() {
    // Static because setProgramPrompts keeps only the pointer, which has to stay valid after this
    // returns.
    static WidgetUserPrompts prompts;
    UserPrompts::setProgramPrompts(&prompts);
}

void WidgetUserPrompts::showWarning(const QString& message, const QString& informativeText) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.exec();
}

void WidgetUserPrompts::showInformation(const QString& message, const QString& informativeText) {
    QMessageBox box(QMessageBox::Information, message, message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.exec();
}

std::optional<QString> WidgetUserPrompts::askSavePath(const SavePanel& panel) {
    QFileDialog dialog(nullptr, panel.message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    // The patterns form one filter separated by spaces, so "*.zip" and "*.7z" become "*.zip *.7z";
    // with none, no filter is set.
    if (!panel.patterns.isEmpty())
        dialog.setNameFilter(panel.patterns.join(QLatin1Char(' ')));
    dialog.selectFile(panel.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> WidgetUserPrompts::askFolder(const FolderPanel& panel) {
    QFileDialog dialog(nullptr, panel.message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    // An accepted dialog with an empty selection counts as cancelled, as constFirst() needs at
    // least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void WidgetUserPrompts::reveal(const QString& path) {
    Workspace::activateFileViewerSelecting(QUrl::fromLocalFile(path));
}
