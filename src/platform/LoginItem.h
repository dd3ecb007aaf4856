#pragma once

#include <QString>
#include <QStringList>

// Starting Brimvale at login through the XDG autostart entry "brimvale.desktop". The entry counts as
// enabled when it exists, its Exec names this program, and it is neither Hidden nor switched off.
class LoginItem final {
public:
    LoginItem(QString entryPath, QString programPath);
    // $XDG_CONFIG_HOME/autostart/brimvale.desktop for the running program.
    static LoginItem forThisProgram();

    QString entryPath() const { return m_entryPath; }
    bool isEnabled() const;
    // Writes or removes the entry. False when that failed; the entry is then as it was.
    bool setEnabled(bool enable);

    // An Exec value for `arguments`, quoted and escaped by the Desktop Entry rules.
    static QString execValue(const QStringList& arguments);
    // The arguments of an Exec value as stored in the file (string escapes undone, quoting applied).
    static QStringList parseExec(const QString& storedValue);

private:
    QString m_entryPath;
    QString m_programPath;
};
