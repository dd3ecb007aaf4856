#pragma once

#include "platform/UserPrompts.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

// Answers the program's questions in a test: alerts are recorded, panels answered from queues (an empty
// queue answers Cancel). Installed as the shared prompts while it lives.
class FakeUserPrompts final : public UserPrompts {
public:
    FakeUserPrompts() { UserPrompts::setShared(this); }
    ~FakeUserPrompts() override { UserPrompts::setShared(nullptr); }

    void showWarning(const QString& message, const QString& informativeText) override {
        warnings.append({message, informativeText});
    }
    std::optional<QString> askSavePath(const SavePanel& panel) override {
        savePanels.append(panel);
        if (whileSavePanelShown)
            whileSavePanelShown();
        if (saveAnswers.isEmpty())
            return std::nullopt;
        return saveAnswers.takeFirst();
    }
    std::optional<QString> askFolder(const FolderPanel& panel) override {
        folderPanels.append(panel);
        if (folderAnswers.isEmpty())
            return std::nullopt;
        return folderAnswers.takeFirst();
    }
    void reveal(const QString& path) override { revealed.append(path); }

    QList<QPair<QString, QString>> warnings;
    QList<SavePanel> savePanels;
    QList<FolderPanel> folderPanels;
    QStringList saveAnswers;
    QStringList folderAnswers;
    QStringList revealed;
    std::function<void()> whileSavePanelShown;
};
