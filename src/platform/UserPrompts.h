#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Alerts, save and folder panels and the file-manager reveal, behind one small interface so that engines
// can ask the user without a widget and tests can answer in their place. Main thread only; every
// question is modal and returns when the user has answered.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // The test's prompts when one installed them, else the program's (installed by the GUI), else
    // prompts that show nothing and answer every question with no.
    static UserPrompts& shared();
    // Not owned; nullptr removes it.
    static void setShared(UserPrompts* prompts);
    // The GUI's own prompts, used while no test has installed any. Not owned.
    static void setProgramPrompts(UserPrompts* prompts);

    struct SavePanel {
        QString fileName;
        QString message;
        // Name patterns such as "*.zip"; empty allows every name.
        QStringList patterns;
    };
    struct FolderPanel {
        QString message;
        QString prompt;
    };

    // A warning alert with `message` as its title and one default button.
    virtual void showWarning(const QString& message, const QString& informativeText) = 0;
    // An informational alert, laid out like the warning.
    virtual void showInformation(const QString& message, const QString& informativeText) {
        showWarning(message, informativeText);
    }
    // The chosen path, or no value when the user cancelled.
    virtual std::optional<QString> askSavePath(const SavePanel& panel) = 0;
    virtual std::optional<QString> askFolder(const FolderPanel& panel) = 0;
    // Shows `path` selected in a file-manager window.
    virtual void reveal(const QString& path) = 0;
};
