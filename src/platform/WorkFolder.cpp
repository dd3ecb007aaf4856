/*
 * Gives the process one locked folder for its work and clears away those of processes that have
 * ended. The flock on a folder is the sign of life: path() takes it and keeps the descriptor, and
 * sweepStale() deletes only work folders it can lock itself. Job folders are made inside path(),
 * so removeOwn() takes them along. The path and descriptor are shared by all threads behind one
 * mutex.
 */
#include "platform/WorkFolder.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QLatin1StringView kPrefix("work-");

// `path` and `fd` change together under `lock`. Closing `fd` gives up the claim on the folder; an
// empty path goes with -1.
struct Own {
    QMutex lock;
    QString path;
    int fd = -1;
};

Own& own() {
    static Own state;
    return state;
}

bool isDigitOrLower(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
}

bool isAsciiLetterOrDigit(QChar c) {
    return isDigitOrLower(c) || (c >= u'A' && c <= u'Z');
}

bool isUpperHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

template <typename Predicate> bool allOf(QStringView text, Predicate predicate) {
    return std::all_of(text.begin(), text.end(), predicate);
}

// An id as the program writes it: upper-case hexadecimal in groups of 8-4-4-4-12.
bool isUpperCaseUuid(QStringView text) {
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isUpperHex(text[i]))
            return false;
    }
    return true;
}

// The name without its archive extension (".zip", ".7z", ".tar.gz"); empty when it has none.
QStringView withoutArchiveExtension(QStringView name) {
    // "a.tar.gz" gives "a". A bare ".zip" gives an empty view that is not null, so callers can
    // tell it from a name without an extension.
    for (const QLatin1StringView extension :
         {QLatin1StringView(".zip"), QLatin1StringView(".7z"), QLatin1StringView(".tar.gz")}) {
        if (name.endsWith(extension))
            return name.chopped(extension.size());
    }
    return {};
}

// What versions before the work folder left in the private temporary folder: staging folders, work
// names of archives and of their tools, per-file scratch folders, archives waiting for the save panel.
// Read by hand rather than by a regular expression, which would load its engine at every start.
bool isEarlierLeftover(QStringView name) {
    if (name.startsWith(u"BrimvaleStage-")) {
        const QStringView rest = name.mid(14);
        return rest.size() == 36 && allOf(rest, [](QChar c) { return isUpperHex(c) || c == u'-'; });
    }
    if (name.startsWith(u".brimvale-")) {
        QStringView rest = name.mid(10);
        if (const QStringView stem = withoutArchiveExtension(rest); !stem.isNull())
            rest = stem;
        return !rest.isEmpty() && allOf(rest, isDigitOrLower);
    }
    // Both forms end in six random characters: 2 + 6 makes 8 here, and 8 + 6 makes 14 for
    // "archive-".
    if (name.size() == 8 && name.startsWith(u"zi"))
        return allOf(name.mid(2), isAsciiLetterOrDigit);
    if (name.size() == 14 && name.startsWith(u"archive-"))
        return allOf(name.mid(8), isAsciiLetterOrDigit);
    // "<anything>-<id>.<archive extension>"
    const QStringView stem = withoutArchiveExtension(name);
    // The last 37 characters are the dash and the 36 of the id. For "a-<id>.zip" the stem has 38,
    // so the dash is at index 1; requiring more than 37 demands some text before it.
    return stem.size() > 37 && stem[stem.size() - 37] == u'-' && isUpperCaseUuid(stem.right(36)) &&
           !stem.first(stem.size() - 37).contains(u'\n');
}

bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder is removed as a link instead of having its
    // target emptied.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

int WorkFolder::lock(const QString& folder) {
    // O_CLOEXEC keeps the descriptor out of the tools the program starts; a tool that inherited it
    // would hold the lock after this process ended.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a folder in use fail at once instead of waiting for its owner.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString WorkFolder::path() {
    Own& state = own();
    QMutexLocker locker(&state.lock);
    // The folder may have been deleted from outside; a new one is then made and the old descriptor
    // closed further down.
    if (!state.path.isEmpty() && QFileInfo(state.path).isDir())
        return state.path;
    const QString parent = AppPaths::privateTemp();
    if (parent.isEmpty())
        return {};
    // Locked before it takes a name that a sweep of another Brimvale would look at.
    QByteArray made = QFile::encodeName(parent + QStringLiteral("/.making-XXXXXX"));
    if (::mkdtemp(made.data()) == nullptr)
        return {};
    const int fd = WorkFolder::lock(QFile::decodeName(made));
    // Keeps the random suffix: ".making-a1B2c3" becomes "work-a1B2c3". The lock belongs to the
    // open directory, not its name, so it survives the rename. RENAME_NOREPLACE is needed because
    // a plain rename would replace an empty folder of that name.
    const QByteArray named = QFile::encodeName(parent + QLatin1Char('/') + kPrefix) + made.right(6);
    if (fd < 0 ||
        ::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, named.constData(), RENAME_NOREPLACE) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::rmdir(made.constData());
        return {};
    }
    const QString folder = QFile::decodeName(named);
    if (state.fd >= 0)
        ::close(state.fd);
    state.fd = fd;
    state.path = folder;
    return folder;
}

QString WorkFolder::createJobFolder(const QString& nameTemplate) {
    const QString folder = path();
    // mkdtemp fills in the last six characters, and a slash would put the folder somewhere other
    // than directly inside path().
    if (folder.isEmpty() || !nameTemplate.endsWith(QLatin1String("XXXXXX")) || nameTemplate.contains(u'/'))
        return {};
    QByteArray made = QFile::encodeName(folder + QLatin1Char('/') + nameTemplate);
    if (::mkdtemp(made.data()) == nullptr)
        return {};
    return QFile::decodeName(made);
}

// Tries up to 50 times with 20 ms pauses, about a second of waiting, with the mutex held. The lock
// is then given up even if something remains, which a later sweepStale() can remove.
void WorkFolder::removeOwn() {
    Own& state = own();
    QMutexLocker locker(&state.lock);
    if (state.path.isEmpty())
        return;
    // A tool stopped a moment ago may still be closing a file it made.
    for (int attempt = 0; attempt < 50 && !QDir(state.path).removeRecursively(); ++attempt)
        ::usleep(20000);
    ::close(state.fd);
    state.fd = -1;
    state.path.clear();
}

int WorkFolder::sweepStale() {
    const QString mine = path();
    const QString parent = AppPaths::privateTemp();
    if (parent.isEmpty())
        return 0;
    int removed = 0;
    bool othersRunning = false;
    const QStringList names =
        QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString entry = parent + QLatin1Char('/') + name;
        // A folder still being made is locked already.
        if (!(name.startsWith(kPrefix) || name.startsWith(QLatin1String(".making-"))) || entry == mine)
            continue;
        const int fd = WorkFolder::lock(entry);
        if (fd < 0) {
            // An entry that vanished since the listing is not taken for a running process.
            othersRunning = othersRunning || QFileInfo(entry).isDir();
            continue;
        }
        // Deleted while its lock is held, and counted as one entry whatever it contains.
        if (QDir(entry).removeRecursively())
            ++removed;
        ::close(fd);
    }
    // Earlier leftovers carry no lock to test, so they stay while another process might be using
    // them.
    if (othersRunning)
        return removed;
    for (const QString& name : names) {
        if (isEarlierLeftover(name) && removeEntry(parent + QLatin1Char('/') + name))
            ++removed;
    }
    return removed;
}
