#pragma once

#include <QString>
#include <QWidget>

// The settings window. Its tabs come later; for now it is the titled window the shell opens.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // The window's identifier; the focus timers tell the settings window by it.
    static inline const QString windowIdentifier = QStringLiteral("BrimvaleSettings");

    explicit SettingsView(QWidget* parent = nullptr);
};
