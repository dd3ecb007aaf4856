#pragma once

#include "platform/UserPrompts.h"

// The program's prompts: QMessageBox, QFileDialog, a small text alert and the freedesktop file manager's
// ShowItems.
class WidgetUserPrompts final : public UserPrompts {
public:
    // Makes these the program's prompts (once; later calls do nothing).
    static void install();

    void showWarning(const QString& message, const QString& informativeText) override;
    void showInformation(const QString& message, const QString& informativeText) override;
    std::optional<QString> askSavePath(const SavePanel& panel) override;
    std::optional<QString> askFolder(const FolderPanel& panel) override;
    std::optional<int> askChoice(const ChoiceAlert& alert) override;
    std::optional<TextAnswer> askText(const TextAlert& alert) override;
    void reveal(const QString& path) override;
};
