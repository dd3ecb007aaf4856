/*
 * Turns starting at login on and off by writing or removing a desktop entry, and reads that entry
 * back to tell whether it is in force. An Exec value has two layers: execValue quotes each
 * argument and then escapes the whole string, and parseExec undoes them in reverse order.
 * isEnabled reads the file anew on each call, so changes made by other programs are seen.
 */
#include "platform/LoginItem.h"

#include "platform/FileOps.h"
#include "platform/StoredFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// Quotes only where needed: `/opt/a b` becomes `"/opt/a b"`, while `/opt/ab` stays bare.
QString quoteArgument(const QString& argument) {
    QString out;
    // An empty argument needs its quotes, or it would vanish between two spaces.
    const bool quote = argument.isEmpty() || std::any_of(argument.begin(), argument.end(),
                                                         [](QChar c) { return kReserved.contains(c); });
    for (const QChar c : argument) {
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash.
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
        // A single percent sign would start a field code.
        if (c == u'%')
            out += u'%';
    }
    return quote ? u'"' + out + u'"' : out;
}

// The general escapes of a string value.
QString escapeString(const QString& value) {
    // One pass over the input, so the backslashes added here are not escaped again.
    QString out;
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescapeString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept as it is; a pair with no meaning here, such as `\x`,
        // keeps both characters.
        if (value[i] != u'\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const QChar e = value[++i];
        if (e == u's')
            out += u' ';
        else if (e == u'n')
            out += u'\n';
        else if (e == u't')
            out += u'\t';
        else if (e == u'r')
            out += u'\r';
        else if (e == u'\\')
            out += u'\\';
        else
            out += QString(u'\\') + e;
    }
    return out;
}

// The keys of the [Desktop Entry] group; later duplicates are ignored.
QMap<QString, QString> desktopEntry(const QString& path) {
    QMap<QString, QString> keys;
    // An unreadable file gives no keys, so isEnabled finds no Exec and answers false.
    const StoredFile::Contents contents = StoredFile::read(path);
    if (contents.state != StoredFile::State::Read)
        return keys;
    bool inGroup = false;
    for (const QByteArray& rawLine : contents.bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the group, so the keys of an action group cannot pass
            // for the entry's own.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Only the first equals sign divides the line, so a value may hold more of them. Lines
        // without one, or with nothing before it, are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (!inGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

} // namespace

LoginItem::LoginItem(QString entryPath, QString programPath)
    : m_entryPath(std::move(entryPath))
    , m_programPath(std::move(programPath)) {
}

// Needs the application object to exist, since applicationFilePath depends on it.
LoginItem LoginItem::forThisProgram() {
    return LoginItem(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/autostart/brimvale.desktop"),
                     QCoreApplication::applicationFilePath());
}

QString LoginItem::execValue(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted.append(quoteArgument(argument));
    // Escaping comes after quoting, so the quoting's own backslashes are doubled: `a$b` is quoted
    // as `"a\$b"` and stored as `"a\\$b"`.
    return escapeString(quoted.join(u' '));
}

QStringList LoginItem::parseExec(const QString& storedValue) {
    const QString value = unescapeString(storedValue);
    QStringList arguments;
    QString current;
    // Kept apart from `current` so that `""` still counts as an argument, an empty one.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            if (c == u'"') {
                // A closing quote does not end the argument: `"a b"c` is the one argument `a bc`.
                quoted = false;
            } else if (c == u'\\' && i + 1 < value.size()) {
                current += value[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%' && i + 1 < value.size()) {
            // "%%" is a percent sign; other field codes stand for nothing at login.
            if (value[++i] == u'%')
                current += u'%';
        } else {
            current += c;
        }
    }
    // The last argument has no space after it to end it.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

bool LoginItem::isEnabled() const {
    if (!QFileInfo(m_entryPath).isFile())
        return false;
    const QMap<QString, QString> keys = desktopEntry(m_entryPath);
    // A key that is absent gives an empty string, which matches neither word and leaves the entry
    // on.
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    const QStringList exec = parseExec(keys.value(QStringLiteral("Exec")));
    if (exec.isEmpty())
        return false;
    const QFileInfo named(exec.first());
    const QFileInfo program(m_programPath);
    // A bare name is compared by file name alone, without a search of PATH.
    if (!exec.first().contains(u'/'))
        return named.fileName() == program.fileName();
    // Links are resolved on both sides. A missing file has an empty canonical path, so exists()
    // keeps two missing files from comparing as equal.
    return named.exists() && named.canonicalFilePath() == program.canonicalFilePath();
}

bool LoginItem::setEnabled(bool enable) {
    if (!enable) {
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too and
        // such a link is still removed. With nothing there, the entry is already off.
        if (!QFileInfo::exists(m_entryPath) && !QFileInfo(m_entryPath).isSymLink())
            return true;
        return QFile::remove(m_entryPath);
    }
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath()))
        return false;
    const QString content = QStringLiteral("[Desktop Entry]\nType=Application\nName=Brimvale\nExec=") +
                            execValue({m_programPath}) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    // Replaces the whole entry, so an earlier Hidden key or a foreign Exec does not survive.
    return FileOps::writeAtomically(m_entryPath, content.toUtf8()).ok();
}
