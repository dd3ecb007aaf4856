#pragma once

#include "platform/UserPrompts.h"

#include <QList>
#include <QPair>
#include <QStringList>

// Answers the sheet's questions in a test: alerts are recorded by kind, folder panels answered from a
// queue (an empty queue answers Cancel). Installed as the shared prompts while it lives.
class SheetTestPrompts final : public UserPrompts {
public:
    SheetTestPrompts() { UserPrompts::setShared(this); }
    ~SheetTestPrompts() override { UserPrompts::setShared(nullptr); }

    void showWarning(const QString& message, const QString& informativeText) override {
        warnings.append({message, informativeText});
    }
    void showInformation(const QString& message, const QString& informativeText) override {
        information.append({message, informativeText});
    }
    std::optional<QString> askSavePath(const SavePanel&) override { return std::nullopt; }
    std::optional<QString> askFolder(const FolderPanel& panel) override {
        folderPanels.append(panel);
        if (folderAnswers.isEmpty())
            return std::nullopt;
        return folderAnswers.takeFirst();
    }
    void reveal(const QString&) override {}

    QList<QPair<QString, QString>> warnings;
    QList<QPair<QString, QString>> information;
    QList<FolderPanel> folderPanels;
    QStringList folderAnswers;
};
