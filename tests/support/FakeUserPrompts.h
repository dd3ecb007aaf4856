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
        if (whileFolderPanelShown)
            whileFolderPanelShown();
        if (folderAnswers.isEmpty())
            return std::nullopt;
        return folderAnswers.takeFirst();
    }
    // Alerts are answered by a button's title; an empty queue, or a title the alert lacks, ends the
    // alert without a button.
    std::optional<int> askChoice(const ChoiceAlert& alert) override {
        choiceAlerts.append(alert);
        if (whileAlertShown)
            whileAlertShown();
        return buttonIndex(alert.buttons, choiceAnswers.isEmpty() ? QString() : choiceAnswers.takeFirst());
    }
    std::optional<TextAnswer> askText(const TextAlert& alert) override {
        textAlerts.append(alert);
        if (whileAlertShown)
            whileAlertShown();
        if (textAnswers.isEmpty())
            return std::nullopt;
        const auto [button, text] = textAnswers.takeFirst();
        const std::optional<int> index = buttonIndex(alert.buttons, button);
        return index ? std::optional<TextAnswer>(TextAnswer{*index, text}) : std::nullopt;
    }
    void reveal(const QString& path) override { revealed.append(path); }

    QList<QPair<QString, QString>> warnings;
    QList<SavePanel> savePanels;
    QList<FolderPanel> folderPanels;
    QStringList saveAnswers;
    QStringList folderAnswers;
    QStringList revealed;
    std::function<void()> whileSavePanelShown;
    QList<ChoiceAlert> choiceAlerts;
    QList<TextAlert> textAlerts;
    QStringList choiceAnswers;
    // (button title, the field's text)
    QList<QPair<QString, QString>> textAnswers;
    std::function<void()> whileAlertShown;
    std::function<void()> whileFolderPanelShown;

private:
    static std::optional<int> buttonIndex(const QStringList& buttons, const QString& title) {
        const qsizetype i = buttons.indexOf(title);
        return title.isEmpty() || i < 0 ? std::nullopt : std::optional<int>(int(i));
    }
};
