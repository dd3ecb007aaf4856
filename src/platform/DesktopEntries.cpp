#include "platform/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {
using Group = QHash<QString, QString>;

// The string escapes of desktop files (\s \n \t \r \\); anything else after a backslash stays as it is
// for the Exec quoting rules to read.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

// The keys of one group of an INI-like freedesktop file; localized keys ("Name[de]") are skipped.
QHash<QString, Group> readGroups(const QString& path) {
    QHash<QString, Group> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024)
        return groups;
    QString current;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || current.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.contains(QLatin1Char('[')))
            continue;
        Group& group = groups[current];
        if (!group.contains(key))
            group.insert(key, line.mid(eq + 1).trimmed());
    }
    return groups;
}

QStringList listValue(const QString& value) {
    QStringList items;
    for (const QString& item : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

bool isTrue(const Group& group, const QString& key) {
    return group.value(key) == QLatin1String("true");
}

std::optional<QString> findProgram(const QString& program) {
    if (program.isEmpty())
        return std::nullopt;
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        if (info.isAbsolute() && info.isFile() && info.isExecutable())
            return program;
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

QStringList applicationFolders() {
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(QStringLiteral("applications"));
    return folders;
}

// Every desktop file by its id; a folder earlier in the search order hides the same id further on.
QHash<QString, QString> desktopFilesByID() {
    QHash<QString, QString> byID;
    for (const QString& folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!byID.contains(id))
                byID.insert(id, path);
        }
    }
    return byID;
}

// The mimeapps.list files, most important first.
QStringList mimeAppsFiles() {
    QStringList files;
    for (const QString& config : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(config).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& folder : applicationFolders())
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    return files;
}

struct Associations {
    QStringList defaults;
    QStringList added;
    QSet<QString> removed;
};

Associations associationsFor(const QStringList& types) {
    Associations result;
    for (const QString& path : mimeAppsFiles()) {
        if (!QFileInfo(path).isFile())
            continue;
        const QHash<QString, Group> groups = readGroups(path);
        for (const QString& type : types) {
            result.defaults << listValue(groups.value(QStringLiteral("Default Applications")).value(type));
            result.added << listValue(groups.value(QStringLiteral("Added Associations")).value(type));
            for (const QString& id :
                 listValue(groups.value(QStringLiteral("Removed Associations")).value(type)))
                result.removed.insert(id);
        }
    }
    return result;
}
} // namespace

std::optional<QStringList> DesktopEntries::splitExec(const QString& exec) {
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == QLatin1Char('"'))
            quoted = true;
        else
            current += c;
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args << current;
    return args;
}

std::optional<DesktopEntries::Application> DesktopEntries::readEntry(const QString& path, const QString& id) {
    const Group entry = readGroups(path).value(QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application") ||
        isTrue(entry, QStringLiteral("Hidden")) || isTrue(entry, QStringLiteral("Terminal")))
        return std::nullopt;
    Application app{id, path, unescapeValue(entry.value(QStringLiteral("Name"))),
                    unescapeValue(entry.value(QStringLiteral("Exec"))),
                    unescapeValue(entry.value(QStringLiteral("Icon")))};
    if (app.name.isEmpty() || app.exec.isEmpty())
        return std::nullopt;
    const QString tryExec = unescapeValue(entry.value(QStringLiteral("TryExec")));
    if (!tryExec.isEmpty() && !findProgram(tryExec))
        return std::nullopt;
    const std::optional<QStringList> args = splitExec(app.exec);
    if (!args || args->isEmpty() || !findProgram(args->constFirst()))
        return std::nullopt;
    return app;
}

QList<DesktopEntries::Application> DesktopEntries::applicationsForMimeType(const QString& mimeType) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    QStringList types{mimeType};
    if (type.isValid())
        types << type.allAncestors();
    const Associations associations = associationsFor(types);
    const QHash<QString, QString> files = desktopFilesByID();

    QList<Application> result;
    QSet<QString> taken;
    auto take = [&](const QString& id) {
        if (taken.contains(id) || associations.removed.contains(id) || !files.contains(id))
            return;
        taken.insert(id);
        if (const std::optional<Application> app = readEntry(files.value(id), id))
            result.append(*app);
    };
    for (const QString& id : associations.defaults) {
        const qsizetype before = result.size();
        take(id);
        if (result.size() > before)
            break; // one default: the first that is usable
    }
    for (const QString& id : associations.added)
        take(id);

    QList<Application> rest;
    const QSet<QString> wanted(types.cbegin(), types.cend());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (taken.contains(it.key()) || associations.removed.contains(it.key()))
            continue;
        const Group entry = readGroups(it.value()).value(QStringLiteral("Desktop Entry"));
        const QStringList handled = listValue(entry.value(QStringLiteral("MimeType")));
        if (std::none_of(handled.cbegin(), handled.cend(),
                         [&](const QString& t) { return wanted.contains(t); }))
            continue;
        if (const std::optional<Application> app = readEntry(it.value(), it.key()))
            rest.append(*app);
    }
    std::sort(rest.begin(), rest.end(), [](const Application& a, const Application& b) {
        const int byName = QString::localeAwareCompare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    result << rest;
    return result;
}

QList<DesktopEntries::Application> DesktopEntries::applicationsForFile(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    return applicationsForMimeType(QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name());
}

std::optional<QStringList> DesktopEntries::commandLine(const Application& app, const QList<QUrl>& urls) {
    const std::optional<QStringList> split = splitExec(app.exec);
    if (!split || split->isEmpty())
        return std::nullopt;
    QStringList paths;
    QStringList uris;
    for (const QUrl& url : urls) {
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
        uris << url.toString(QUrl::FullyEncoded);
    }
    bool handedFiles = false;
    QStringList args;
    for (const QString& arg : *split) {
        if (arg == QLatin1String("%F") || arg == QLatin1String("%U")) {
            args << (arg == QLatin1String("%F") ? paths : uris);
            handedFiles = true;
            continue;
        }
        if (arg == QLatin1String("%i")) {
            if (!app.icon.isEmpty())
                args << QStringLiteral("--icon") << app.icon;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != QLatin1Char('%') || i + 1 == arg.size()) {
                expanded += arg[i];
                continue;
            }
            switch (arg[++i].unicode()) {
            case '%':
                expanded += QLatin1Char('%');
                break;
            case 'f':
            case 'u':
                if (!paths.isEmpty()) {
                    expanded += arg[i] == QLatin1Char('f') ? paths.constFirst() : uris.constFirst();
                    handedFiles = true;
                }
                break;
            case 'c':
                expanded += app.name;
                break;
            case 'k':
                expanded += app.path;
                break;
            default:
                // %F or %U inside a word, %i inside a word and the deprecated codes stand for nothing.
                break;
            }
        }
        // An argument made only of codes that stand for nothing is left out, not passed empty.
        if (!expanded.isEmpty() || arg.isEmpty())
            args << expanded;
    }
    if (!handedFiles)
        args << paths;
    const std::optional<QString> program = findProgram(args.constFirst());
    if (!program)
        return std::nullopt;
    args[0] = *program;
    return args;
}
