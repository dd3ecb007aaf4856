#include "tools/archive/ArchiveStaging.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1StringView entriesName("entries");
const QLatin1StringView contentsName("contents");

QString quotedName(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QString couldNotPrepare(const QString& name) {
    return QStringLiteral("Could not prepare ") + quotedName(name) + QStringLiteral(" for the archive.");
}

// The names in a folder, bytes as the file system has them.
std::optional<QList<QByteArray>> folderEntries(const QByteArray& folder) {
    // A folder that can't be opened gives nullopt, which callers can tell apart from an empty
    // folder's empty list.
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// Removes what the staging made in `folder` (links and empty folders) and then `folder`; neither call
// removes a folder that holds anything, so nothing a link points to is ever touched.
void removeStagedFolder(const QByteArray& folder) {
    if (const auto names = folderEntries(folder)) {
        for (const QByteArray& name : *names) {
            const QByteArray path = folder + '/' + name;
            if (::unlink(path.constData()) != 0)
                ::rmdir(path.constData());
        }
    }
    ::rmdir(folder.constData());
}

bool copyTimes(const QByteArray& path, const struct stat& from) {
    const timespec times[2] = {from.st_atim, from.st_mtim};
    // AT_SYMLINK_NOFOLLOW sets the times of a link itself; without it the file the link points to
    // would be changed.
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

ArchiveStaging::~ArchiveStaging() {
    remove();
}

QString ArchiveStaging::clashName(const QString& name, int counter) {
    // Only the last extension counts, and a leading dot (".profile") starts no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString number = QLatin1Char('-') + QString::number(counter);
    // "Shelf.tar.gz" with 2 gives "Shelf.tar-2.gz", while ".profile" and a name ending in a dot
    // get the number at the end.
    if (dot <= 0 || dot == name.size() - 1)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

QStringList ArchiveStaging::archiveNames(const QStringList& paths) {
    QSet<QString> taken;
    QStringList names;
    int clashes = 0;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QString archived = name;
        // Loops because a clash name may be taken as well: a.txt, a-1.txt, a.txt gives a.txt,
        // a-1.txt, a-2.txt. The counter runs on across different names, so a.txt twice and then
        // b.txt twice ends with b-2.txt.
        while (taken.contains(archived))
            archived = clashName(name, ++clashes);
        taken.insert(archived);
        names.append(archived);
    }
    return names;
}

QString ArchiveStaging::entriesFolder() const {
    return m_folder + QLatin1Char('/') + entriesName;
}

QString ArchiveStaging::contentsFolder() const {
    return m_folder + QLatin1Char('/') + contentsName;
}

std::optional<QString> ArchiveStaging::stage(const QStringList& paths, const QString& parent, Layout layout) {
    remove();
    // tar itself names what it cannot find.
    for (const QString& path : layout == Layout::tar ? QStringList() : paths) {
        // A link counts as there even when what it points to is not: it is archived as a link.
        struct stat st {};
        const QString name = QFileInfo(path).fileName();
        // A path ending in a slash has an empty file name and is refused here, with the whole path
        // in the message.
        if (path.isEmpty() || name.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return quotedName(name.isEmpty() ? path : name) + QStringLiteral(" could not be found.");
    }

    const QString folder = parent + QStringLiteral("/BrimvaleStage-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return QStringLiteral("Could not prepare the files for the archive.");
    // Set only once mkdir has succeeded, so remove() never works on a folder that this object
    // didn't make.
    m_folder = folder;
    m_names = archiveNames(paths);
    if (layout == Layout::empty)
        return std::nullopt;
    if (layout == Layout::tar)
        return stageForTar(paths);

    if (::mkdir(QFile::encodeName(entriesFolder()).constData(), 0700) != 0 ||
        ::mkdir(QFile::encodeName(contentsFolder()).constData(), 0700) != 0)
        return QStringLiteral("Could not prepare the files for the archive.");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (std::optional<QString> error = stageForZip(paths.at(i), m_names.at(i)))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> ArchiveStaging::stageForZip(const QString& path, const QString& name) {
    const QByteArray source = QFile::encodeName(path);
    const QByteArray entry = QFile::encodeName(entriesFolder() + QLatin1Char('/') + name);
    const QByteArray content = QFile::encodeName(contentsFolder() + QLatin1Char('/') + name);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return quotedName(QFileInfo(path).fileName()) + QStringLiteral(" could not be found.");

    if (S_ISLNK(st.st_mode)) {
        // The extra byte reveals a cut-off target: for 5 bytes the buffer holds 6, and a result of
        // 6 means the link grew after lstat, so staging fails.
        QByteArray target(qMax<qsizetype>(st.st_size, 0) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(source.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return couldNotPrepare(name);
        target.truncate(length);
        if (::symlink(target.constData(), content.constData()) != 0)
            return couldNotPrepare(name);
        copyTimes(content, st);
        m_contents.append(name);
        return std::nullopt;
    }

    if (!S_ISDIR(st.st_mode)) {
        if (::symlink(source.constData(), entry.constData()) != 0)
            return couldNotPrepare(name);
        m_entries.append(name);
        return std::nullopt;
    }

    const std::optional<QList<QByteArray>> children = folderEntries(source);
    if (!children || ::mkdir(entry.constData(), 0700) != 0)
        return couldNotPrepare(name);
    m_entries.append(name);
    if (::chmod(entry.constData(), st.st_mode & 07777) != 0 || !copyTimes(entry, st) ||
        ::symlink(source.constData(), content.constData()) != 0)
        return couldNotPrepare(name);
    // Only direct children are listed, under the archive name: b.jpg in a folder renamed to
    // Photos-1 becomes "Photos-1/b.jpg".
    const QByteArray prefix = QFile::encodeName(name) + '/';
    for (const QByteArray& child : *children) {
        const QByteArray line = prefix + child;
        if (line.contains('\n') || line.contains('\r'))
            m_contents.append(QFile::decodeName(line));
        else
            m_contentsList += line + '\n';
    }
    return std::nullopt;
}

// Neighbouring inputs from the same folder form a run with one list file: /a/x, /a/y, /b/z gives
// "-C /a -T list-1 -C /b -T list-2". Returning to an earlier folder starts a new run, which keeps
// the input order.
std::optional<QString> ArchiveStaging::stageForTar(const QStringList& paths) {
    const QString failed = QStringLiteral("Could not prepare the files for the archive.");
    QStringList renames;
    QStringList runs;
    QString runFolder;
    QByteArray runList;
    int lists = 0;
    const auto endRun = [&]() -> bool {
        // The first input always differs from the empty runFolder, so this is reached before
        // anything has been gathered.
        if (runList.isEmpty())
            return true;
        const QString list = m_folder + QStringLiteral("/list-") + QString::number(++lists);
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(runList) != runList.size())
            return false;
        runs << QStringLiteral("-C") << runFolder << QStringLiteral("-T") << list;
        runList.clear();
        return true;
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths.at(i));
        const QString own = info.fileName();
        QString folder = info.absolutePath();
        QByteArray member = QFile::encodeName(own);
        if (m_names.at(i) != own) {
            // A name no input can have, so that only this input's members start with it.
            const QString link = QFileInfo(m_folder).fileName() + QLatin1Char('-') + QString::number(i);
            // The link points to the input's parent folder, so the member is read as "<link>/<own
            // name>" and carries a prefix that the rename can match.
            if (::symlink(QFile::encodeName(folder).constData(),
                          QFile::encodeName(m_folder + QLatin1Char('/') + link).constData()) != 0)
                return failed;
            QString replacement = m_names.at(i);
            // In the replacement, a backslash and & have a special meaning and | ends the
            // expression. Backslashes must be doubled first, or those added for the other two
            // would be doubled as well: "R&D-1.txt" becomes "R\&D-1.txt".
            replacement.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('&'), QStringLiteral("\\&"))
                .replace(QLatin1Char('|'), QStringLiteral("\\|"));
            // S: a link's target stays as it is.
            renames << QStringLiteral("--transform=s|^") + link + QStringLiteral("/[^/]*|") + replacement +
                           QStringLiteral("|S");
            // The pattern takes the link and one name after it, so "<link>/Photos/x.jpg" becomes
            // "Photos-1/x.jpg". The slash after the link keeps index 1 from matching index 10.
            folder = m_folder;
            member = QFile::encodeName(link) + '/' + member;
        }
        // The finished run must be written before runFolder changes, since endRun() pairs the list
        // with that folder.
        if (folder != runFolder && !endRun())
            return failed;
        runFolder = folder;
        // Each name ends with a NUL byte, which no file name can contain, so a line break within a
        // name doesn't split it.
        runList += member + '\0';
    }
    // The last run has no following folder change to write it out.
    if (!endRun())
        return failed;
    m_tarArguments = renames + runs;
    return std::nullopt;
}

void ArchiveStaging::remove() {
    if (m_folder.isEmpty())
        return;
    // The inner folders go first, because rmdir fails on a folder that still holds something. For
    // layouts without them these calls find nothing; the last one also deletes tar's links and
    // list files.
    removeStagedFolder(QFile::encodeName(entriesFolder()));
    removeStagedFolder(QFile::encodeName(contentsFolder()));
    removeStagedFolder(QFile::encodeName(m_folder));
    m_folder.clear();
    m_names.clear();
    m_entries.clear();
    m_contents.clear();
    m_contentsList.clear();
    m_tarArguments.clear();
}
