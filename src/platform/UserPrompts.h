#pragma once

#include <QSize>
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
        // Added to a name typed without an extension, such as "zip"; empty adds none.
        QString extension;
        // Where the panel opens, such as the folder of the files being saved; empty (or gone): where a
        // panel of this kind was answered last, else the home folder.
        QString directory = {};
    };
    struct FolderPanel {
        QString message;
        QString prompt;
        // As for the save panel.
        QString directory = {};
    };
    // An alert of the platform's default style with its buttons in this order, the first the default.
    struct ChoiceAlert {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    // A choice alert with a one-line text field of `fieldSize` under its texts, holding `text` at first.
    struct TextAlert {
        QString message;
        QString informativeText;
        QStringList buttons;
        QString text;
        QSize fieldSize;
    };
    struct TextAnswer {
        int button = 0;
        QString text;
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
    // The index of the button pressed, or no value when the alert ended another way.
    virtual std::optional<int> askChoice(const ChoiceAlert& alert) {
        Q_UNUSED(alert);
        return std::nullopt;
    }
    // The button pressed and the field's text at that moment, or no value when the alert ended another
    // way.
    virtual std::optional<TextAnswer> askText(const TextAlert& alert) {
        Q_UNUSED(alert);
        return std::nullopt;
    }
    // Shows `path` selected in a file-manager window.
    virtual void reveal(const QString& path) = 0;
};
