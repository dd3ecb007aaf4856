/*
 * Creates folders and copies, moves, replaces and writes files through Linux system calls, giving
 * failures back as an errno code with its text. New files appear either by exclusive creation or
 * under a hidden temporary name in the target's folder, from which a rename or a hard link puts
 * them in place. Moves try a rename first and turn to copying and deleting when the two paths lie
 * on different file systems. copyAny drives the copying and is entered again for each child of a
 * folder. removeStaleWriteLeftovers clears old temporary files that interrupted writes left
 * behind.
 */
#include "platform/FileOps.h"

#include "platform/IncomingPath.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
using Result = FileOps::Result;

// Only regular files are copied: reading a device or a pipe may never end, and a file of /proc or /sys
// is made up by the kernel as it is read.
Result notRegularFile() {
    return Result{ENOTSUP, QStringLiteral("Not a regular file (a device, pipe, socket or system file); "
                                          "only regular files are copied")};
}

bool isKernelFileSystem(int fd) {
    struct statfs fs {};
    // When fstatfs fails the answer is no, and the copy goes on.
    return ::fstatfs(fd, &fs) == 0 && IncomingPath::isKernelFileSystemType(static_cast<long>(fs.f_type));
}

QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

Result lastError() {
    // Has to come straight after the failing call, before a clean-up call can overwrite errno.
    return Result::failure(errno);
}

// Closes on scope exit; keeps errno intact.
class Fd final {
public:
    // Takes over the descriptor; a negative one from a failed open is held as invalid and never
    // closed.
    explicit Fd(int fd)
        : m_fd(fd) {}
    ~Fd() { release(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports a failed close (which may mean lost writes).
    bool close() {
        const int fd = m_fd;
        // Forgotten before the close, since Linux frees the number even when close fails and may
        // give it to another file; the destructor must not close it again.
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    void release() {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = -1;
    }
    int m_fd;
};

QString parentOf(const QString& path) {
    // "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". A trailing slash is not
    // stripped: "/a/b/" gives "/a/b".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Flushes the folder's own entries, so that a rename in it outlasts a power cut. Failure is
// ignored, because the rename has already taken place.
void syncFolder(const QString& folder) {
    Fd dir(::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

const QString kTempPrefix = QStringLiteral(".brimvale-");

// A hidden name that nothing holds at the moment; the caller creates it exclusively.
QString tempName() {
    // A 64-bit number has at most 13 digits in base 36, all of them 0-9 or a-z.
    // isWriteLeftoverName relies on this form and on the prefix, so the two must change together.
    return kTempPrefix + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// The same folder means the same file system, which the later rename or link needs.
QString besideTempName(const QString& folder) {
    return folder + u'/' + tempName();
}

// Everything from `in` (of `size` bytes by its own account) to `out`. In-kernel copying first (which
// also shares extents where the file system can), plain reads and writes where that is refused or
// where the file reports no size (such as those of /proc).
bool copyData(int in, int out, off_t size) {
    off_t copied = 0;
    while (size > 0 && copied < size) {
        // With null offsets both descriptors move their own positions, so the plain loop below
        // carries on exactly where this one stops.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        // The file ended before its stated size. If 100 bytes were expected and 60 copied, the
        // loop below reads once more, gets 0 and ends with success.
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        // These codes mean that this pair of files cannot be copied in the kernel. Others, such as
        // a full disk, would hit plain writes too and end the copy.
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EPERM)
            break;
        return false;
    }
    // Bytes appended after the size was taken are not copied.
    if (size > 0 && copied >= size)
        return true;
    constexpr std::size_t kBuffer = std::size_t(1) << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kBuffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than it is offered, so the rest of the block is offered again
        // until all `n` are out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.get() + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Copies the content of the regular file `source` (described by `st`) into `out` and gives it the
// source's permissions and times.
Result fillFrom(const QString& source, const struct stat& st, int out, bool flush) {
    // Not following a link and not waiting for a writer: what is opened is checked to be the regular file
    // that was looked at, whatever took its name meanwhile.
    Fd in(::open(enc(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    // With O_NOFOLLOW, ELOOP means that the name now belongs to a symbolic link.
    if (!in.valid())
        return errno == ELOOP ? notRegularFile() : lastError();
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0)
        return lastError();
    // Device and inode together identify a file, so another file that took the name after the
    // caller's lstat is refused here.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino ||
        isKernelFileSystem(in.get()))
        return notRegularFile();
    ::fcntl(in.get(), F_SETFL, O_RDONLY);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times go on last, as writing the data would change the modification time again. The mask
    // 0777 leaves set-user-ID, set-group-ID and sticky bits out of the copy.
    if (!copyData(in.get(), out, st.st_size) || ::fchmod(out, st.st_mode & 0777) != 0 ||
        ::futimens(out, times) != 0)
        return lastError();
    if (flush && ::fsync(out) != 0)
        return lastError();
    return Result::success();
}

Result copyFileExclusive(const QString& source, const struct stat& st, const QString& target,
                         bool flush = false) {
    const QByteArray t = enc(target);
    // O_EXCL refuses a name that anything holds, even a dangling link. Mode 0600 keeps the copy
    // private until fillFrom gives it the source's permissions.
    Fd out(::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // Nothing is unlinked here: after EEXIST the file under this name is someone else's.
    if (!out.valid())
        return lastError();
    Result result = fillFrom(source, st, out.get(), flush);
    // Closed by hand, because the destructor would swallow an error that can mean lost data.
    if (result.ok() && !out.close())
        result = lastError();
    if (!result.ok())
        ::unlink(t.constData());
    return result;
}

Result copyLinkExclusive(const QString& source, const struct stat& st, const QString& target) {
    // readlink adds no terminating zero, hence the spare byte. Some links, such as those of /proc,
    // report size 0 and get PATH_MAX instead.
    std::vector<char> link(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(enc(source).constData(), link.data(), link.size() - 1);
    if (n < 0)
        return lastError();
    link[std::size_t(n)] = '\0';
    const QByteArray t = enc(target);
    // The link's text is copied unchanged, so a relative link is resolved from its new folder.
    // symlink also refuses a taken name.
    if (::symlink(link.data(), t.constData()) != 0)
        return lastError();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, t.constData(), times, AT_SYMLINK_NOFOLLOW);
    return Result::success();
}

// Removes a file, link or folder tree. Only used on what we made ourselves or on a source whose
// complete copy exists.
bool removeTree(const QString& path) {
    const QByteArray p = enc(path);
    struct stat st {};
    // lstat makes a link to a folder be unlinked as a link, never entered. A path that is already
    // gone counts as removed.
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(p.constData()) == 0;
    DIR* dir = ::opendir(p.constData());
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The recursive call stands before `&& ok`, so the remaining entries are still removed
        // after one has failed.
        ok = removeTree(path + QLatin1Char('/') + QFile::decodeName(name)) && ok;
    }
    ::closedir(dir);
    return ::rmdir(p.constData()) == 0 && ok;
}

// Declared ahead, as copyFolderExclusive and copyAny call each other.
Result copyAny(const QString& source, const QString& target);

Result copyFolderExclusive(const QString& source, const struct stat& st, const QString& target) {
    const QByteArray t = enc(target);
    // mkdir refuses a taken name, so the removeTree at the end only meets a folder made here. Mode
    // 0700 lets it be filled even when the source is read-only, such as 0555.
    if (::mkdir(t.constData(), 0700) != 0)
        return lastError();
    Result result;
    if (DIR* dir = ::opendir(enc(source).constData())) {
        while (dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QString child = QLatin1Char('/') + QFile::decodeName(name);
            result = copyAny(source + child, target + child);
            if (!result.ok())
                break;
        }
        ::closedir(dir);
    } else {
        result = lastError();
    }
    // Set after the children, because each new entry changes the folder's modification time and a
    // read-only mode would keep further entries out.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (result.ok() && (::chmod(t.constData(), st.st_mode & 0777) != 0 ||
                        ::utimensat(AT_FDCWD, t.constData(), times, 0) != 0))
        result = lastError();
    if (!result.ok())
        removeTree(target);
    return result;
}

Result copyAny(const QString& source, const QString& target) {
    struct stat st {};
    // lstat, so that a link is copied as a link and not as the file it leads to.
    if (::lstat(enc(source).constData(), &st) != 0)
        return lastError();
    if (S_ISREG(st.st_mode))
        return copyFileExclusive(source, st, target);
    if (S_ISLNK(st.st_mode))
        return copyLinkExclusive(source, st, target);
    if (S_ISDIR(st.st_mode))
        return copyFolderExclusive(source, st, target);
    return notRegularFile();
}

Result moveAcrossDevices(const QString& source, const QString& target) {
    // The source is touched only after the whole copy has succeeded; a failed copy has already
    // removed its own parts.
    Result result = copyAny(source, target);
    if (!result.ok())
        return result;
    if (removeTree(source))
        return result;
    const Result failed = lastError();
    // A file whose source cannot go keeps its source and loses the copy; a folder that is partly
    // removed already keeps both halves so that nothing is lost.
    struct stat st {};
    if (::lstat(enc(source).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        removeTree(target);
    return failed;
}

// Creates a file, link or folder like `source` under a new hidden name beside `target`.
Result makeBesideCopy(const QString& source, const QString& target, QString& made) {
    struct stat st {};
    if (::lstat(enc(source).constData(), &st) != 0)
        return lastError();
    // Replacing works for files and links only; a folder as source is refused with EISDIR.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return S_ISDIR(st.st_mode) ? Result::failure(EISDIR) : notRegularFile();
    const QString folder = parentOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = besideTempName(folder);
        // The file's data is flushed to the disk before the caller renames it over the target;
        // otherwise a crash could leave the target's name on incomplete content.
        const Result r = S_ISLNK(st.st_mode) ? copyLinkExclusive(source, st, made)
                                             : copyFileExclusive(source, st, made, true);
        // Only a taken temporary name is worth another try. `made` names something that exists
        // only when the result is a success.
        if (r.code != EEXIST)
            return r;
    }
    return Result::failure(EEXIST);
}

Result renameOver(const QString& from, const QString& to) {
    // `from` must be a temporary of our own, because it is deleted when the rename fails.
    if (::rename(enc(from).constData(), enc(to).constData()) != 0) {
        const Result failed = lastError();
        ::unlink(enc(from).constData());
        return failed;
    }
    syncFolder(parentOf(to));
    return Result::success();
}
constexpr qsizetype kMaxNameBytes = 255;

Result writeAll(Fd& out, QByteArrayView data) {
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t w = ::write(out.get(), data.data() + done, std::size_t(data.size() - done));
        // An interrupted write meets neither condition, so the loop simply repeats it.
        if (w < 0 && errno != EINTR)
            return lastError();
        if (w > 0)
            done += w;
    }
    return Result::success();
}

// Writes what `produce` puts, flushes it to the disk and closes `out`. After a piece fails, the rest are
// dropped.
Result writeFlushClose(Fd& out, const FileOps::Produce& produce) {
    Result written = Result::success();
    produce([&](QByteArrayView piece) {
        if (written.ok())
            written = writeAll(out, piece);
    });
    if (!written.ok())
        return written;
    // fsync has to precede the close, and both are checked, since either can be the first to
    // report that data did not reach the disk.
    if (::fsync(out.get()) != 0 || !out.close())
        return lastError();
    return Result::success();
}

Result writeFlushClose(Fd& out, const QByteArray& data) {
    return writeFlushClose(out, [&data](const FileOps::Put& put) { put(data); });
}

// Codes by which link(2) says that a hard link is not possible here, as opposed to a real failure
// such as a full disk. writeNewFile then creates the file directly.
bool linkUnsupported(int code) {
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EMLINK || code == EXDEV;
}
} // namespace

Result FileOps::Result::failure(int code) {
    return Result{code, describe(code)};
}

QString FileOps::describe(int code) {
    return qt_error_string(code);
}

Result FileOps::createFolder(const QString& path) {
    if (path.isEmpty())
        return Result::failure(ENOENT);
    struct stat st {};
    const QByteArray p = enc(path);
    // stat follows links, so a link to a folder passes as an existing folder, while a file in the
    // way gives ENOTDIR.
    if (::stat(p.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? Result::success() : Result::failure(ENOTDIR);
    if (errno != ENOENT)
        return lastError();
    const QString parent = parentOf(path);
    // Missing parents are made first: for "/a/b/c" with only "/a" present, "/a/b" and then
    // "/a/b/c". The comparison ends the recursion at "/" and ".", which are their own parents.
    if (parent != path) {
        const Result r = createFolder(parent);
        if (!r.ok())
            return r;
    }
    // EEXIST is accepted because another process may have made the folder since the check; the
    // stat below decides whether it is one.
    if (::mkdir(p.constData(), 0777) != 0 && errno != EEXIST)
        return lastError();
    if (::stat(p.constData(), &st) != 0)
        return lastError();
    return S_ISDIR(st.st_mode) ? Result::success() : Result::failure(ENOTDIR);
}

Result FileOps::moveNoReplace(const QString& source, const QString& target) {
    // The flag makes the check and the rename one step in the kernel, so a target that appears at
    // the last moment is refused with EEXIST, not overwritten.
    if (::renameat2(AT_FDCWD, enc(source).constData(), AT_FDCWD, enc(target).constData(), RENAME_NOREPLACE) ==
        0)
        return Result::success();
    if (errno == EXDEV)
        return moveAcrossDevices(source, target);
    // The kernel or the file system does not know the flag. EINVAL also stands for moving a folder
    // into itself; the plain rename in the fallback then fails with it again.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return moveNoReplaceWithoutRenameFlag(source, target);
    return lastError();
}

Result FileOps::moveNoReplaceWithoutRenameFlag(const QString& source, const QString& target) {
    const QByteArray s = enc(source);
    const QByteArray t = enc(target);
    struct stat st {};
    if (::lstat(s.constData(), &st) != 0)
        return lastError();
    if (!S_ISDIR(st.st_mode)) {
        // link fails when the target exists, which gives the no-replace rule without the flag.
        // Until the unlink both names lead to the same file, so an interruption loses nothing.
        if (::link(s.constData(), t.constData()) == 0) {
            if (::unlink(s.constData()) == 0)
                return Result::success();
            // The source could not be removed, so the new name is taken back and the file stays
            // where it was.
            const Result failed = lastError();
            ::unlink(t.constData());
            return failed;
        }
        if (errno == EXDEV)
            return moveAcrossDevices(source, target);
        // The three codes mean that no hard link can be made here and lead on to the placeholder;
        // anything else, such as EEXIST for a taken target, is final.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
            return lastError();
    }
    // No hard links here: hold the name with a placeholder of our own, then rename over it. Renaming
    // over a placeholder folder works only while it is empty, so nothing put there meanwhile is lost.
    const bool folder = S_ISDIR(st.st_mode);
    // The placeholder must be of the same sort as the source, as rename does not put a folder over
    // a file or a file over a folder.
    if (folder) {
        if (::mkdir(t.constData(), 0700) != 0)
            return lastError();
    } else {
        Fd placeholder(::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!placeholder.valid())
            return lastError();
    }
    if (::rename(s.constData(), t.constData()) == 0)
        return Result::success();
    // Saved before the placeholder is removed. The removal must also come before
    // moveAcrossDevices, whose exclusive creation would otherwise find the name taken by our own
    // placeholder.
    const Result failed = lastError();
    if (folder)
        ::rmdir(t.constData());
    else
        ::unlink(t.constData());
    return failed.code == EXDEV ? moveAcrossDevices(source, target) : failed;
}

Result FileOps::copyNoReplace(const QString& source, const QString& target) {
    return copyAny(source, target);
}

// The copy is complete under a hidden name before one rename swaps it in, so `target` shows either
// the old content or the new, and a failure leaves the old.
Result FileOps::replaceWithCopy(const QString& source, const QString& target) {
    QString made;
    const Result r = makeBesideCopy(source, target, made);
    if (!r.ok())
        return r;
    return renameOver(made, target);
}

Result FileOps::replaceWithMove(const QString& source, const QString& target) {
    if (::rename(enc(source).constData(), enc(target).constData()) == 0)
        return Result::success();
    if (errno != EXDEV)
        return lastError();
    // Across file systems the target is replaced by a copy, and the source is removed only once
    // that copy is in place.
    Result r = replaceWithCopy(source, target);
    if (r.ok() && ::unlink(enc(source).constData()) != 0)
        r = lastError(); // the target holds a complete copy; the source stays and is reported
    return r;
}

Result FileOps::writeNew(const QString& path, const QByteArray& data, int mode,
                         std::optional<int> exactMode) {
    const QByteArray p = enc(path);
    // open narrows `mode` by the umask, while `exactMode` is set afterwards as it is: with umask
    // 022, a mode of 0666 gives 0644 but an exact mode of 0666 stays 0666.
    Fd out(::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode)));
    if (!out.valid())
        return lastError();
    Result r;
    for (qsizetype done = 0; r.ok() && done < data.size();) {
        const ssize_t w = ::write(out.get(), data.constData() + done, std::size_t(data.size() - done));
        if (w < 0 && errno != EINTR)
            r = lastError();
        else if (w > 0)
            done += w;
    }
    if (r.ok() && exactMode && ::fchmod(out.get(), mode_t(*exactMode)) != 0)
        r = lastError();
    if (r.ok() && ::fsync(out.get()) != 0)
        r = lastError();
    if (r.ok() && !out.close())
        r = lastError();
    // O_EXCL proved that the file was created here, so removing an incomplete one cannot hit
    // anybody else's.
    if (!r.ok())
        ::unlink(p.constData());
    return r;
}

Result FileOps::writeAtomically(const QString& path, const QByteArray& data, std::optional<int> exactMode) {
    return writeAtomicallyInPieces(
        path, [&data](const Put& put) { put(data); }, exactMode);
}

Result FileOps::writeAtomicallyInPieces(const QString& path, const Produce& produce,
                                        std::optional<int> exactMode) {
    // Everything happens relative to the folder opened once, and nothing at `path` is ever opened: a
    // link there (to anything, anywhere) is replaced as a whole, and whatever it leads to stays as it was.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A path that ends in a slash has an empty name and is refused like a folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return Result::failure(EISDIR);
    const QByteArray n = enc(name);
    Fd dir(::open(enc(parentOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return lastError();
    struct stat existing {};
    // The caller's exact mode comes first, then the mode of a regular file already there, so a
    // 0600 file stays 0600. Otherwise the new file gets 0644 narrowed by the umask.
    std::optional<int> mode = exactMode;
    if (::fstatat(dir.get(), n.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return Result::failure(EISDIR);
        if (S_ISLNK(existing.st_mode))
            qWarning("Brimvale: %s was a symbolic link; it is replaced by a file of its own and what it "
                     "led to is left as it was",
                     qPrintable(path));
        else if (!mode && S_ISREG(existing.st_mode))
            mode = int(existing.st_mode & 07777);
    }
    // Only a taken temporary name leads to another round, so `produce` runs at most once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = enc(tempName());
        Fd out(::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0644));
        if (!out.valid()) {
            if (errno == EEXIST)
                continue;
            return lastError();
        }
        Result r = Result::success();
        // The permissions are set while the file is still empty, so no content is written under a
        // wider mode than the final one.
        if (mode && ::fchmod(out.get(), mode_t(*mode)) != 0)
            r = lastError();
        if (r.ok())
            r = writeFlushClose(out, produce);
        // Renamed only after the content is flushed and closed; until then `path` keeps what it
        // had. renameat replaces a link itself and does not follow it.
        if (r.ok() && ::renameat(dir.get(), temp.constData(), dir.get(), n.constData()) != 0)
            r = lastError();
        if (!r.ok()) {
            ::unlinkat(dir.get(), temp.constData(), 0);
            return r;
        }
        ::fsync(dir.get());
        return Result::success();
    }
    return Result::failure(EEXIST);
}

bool FileOps::isWriteLeftoverName(const QString& fileName) {
    // besideTempName's suffix: a 64-bit number in base 36.
    if (!fileName.startsWith(kTempPrefix))
        return false;
    const QStringView suffix = QStringView(fileName).mid(kTempPrefix.size());
    // The longest suffix tempName can give has 13 digits; a longer one is not ours and must not be
    // deleted.
    if (suffix.isEmpty() || suffix.size() > 13)
        return false;
    for (const QChar c : suffix) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

int FileOps::removeStaleWriteLeftovers(const QString& folder, const QDateTime& changedBefore) {
    DIR* dir = ::opendir(enc(folder).constData());
    // A folder that is missing or cannot be opened counts as having nothing to remove.
    if (!dir)
        return 0;
    // Whole seconds, and a file changed in the same second is kept: with a limit of 100, one
    // changed at 99 goes and one at 100 stays.
    const qint64 limit = changedBefore.toSecsSinceEpoch();
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isWriteLeftoverName(name))
            continue;
        struct stat st {};
        // Working through the open folder and the raw entry name keeps both calls on the folder
        // being read, even if its path is renamed meanwhile.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The change time, which nobody can set back: a save in progress (of another instance, too) is
        // always recent.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_ctim.tv_sec >= limit)
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

QString FileOps::fittedFileName(const QString& base, const QString& tail) {
    QString fitted = base;
    // Counted in UTF-8 bytes, not characters. The tail " 2.txt" takes 6 and leaves 249, so a base
    // of 200 two-byte letters is cut to 124 of them, 248 bytes. A tail longer than the limit
    // empties the base and is itself never shortened.
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    while (!fitted.isEmpty() && fitted.toUtf8().size() > room) {
        fitted.chop(1);
        // The chop took the second half of a surrogate pair; the first half alone is no character
        // and goes too.
        if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
            fitted.chop(1);
    }
    return fitted + tail;
}

Result FileOps::writeNewFile(const QString& folder, const QString& baseName, const QString& extension,
                             const QByteArray& data, int permissions, QString* written) {
    const QString dotExtension = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    // The first candidate has no number: "note.txt", then "note 2.txt", "note 3.txt" and so on.
    const auto candidate = [&](int n) {
        const QString tail = (n > 1 ? QStringLiteral(" %1").arg(n) : QString()) + dotExtension;
        return folder + QLatin1Char('/') + fittedFileName(baseName, tail);
    };
    constexpr int kMaxTries = 10000;

    // Written completely beside, then given its name with link(2), which refuses a taken name.
    QString temp;
    // Starts as EEXIST only to enter the loop, which repeats while the temporary name is taken.
    Result r = Result::failure(EEXIST);
    for (int attempt = 0; attempt < 100 && r.code == EEXIST; ++attempt) {
        temp = besideTempName(folder);
        // The umask does not narrow what the caller asked for.
        r = writeNew(temp, data, permissions, permissions);
    }
    if (!r.ok())
        return r;
    const QByteArray tp = enc(temp);
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString target = candidate(n);
        // Success gives the finished file its second name in one step, so two writers cannot both
        // get the same one; the loser goes on to the next number.
        if (::link(tp.constData(), enc(target).constData()) == 0) {
            ::unlink(tp.constData());
            if (written)
                *written = target;
            return Result::success();
        }
        if (errno == EEXIST)
            continue;
        // Kept because the unlink below may change errno.
        const int code = errno;
        ::unlink(tp.constData());
        if (!linkUnsupported(code))
            return Result::failure(code);
        // A file system without hard links: exclusive creation under the final name.
        for (; n <= kMaxTries; ++n) {
            const QString name = candidate(n);
            const QByteArray np = enc(name);
            Fd file(::open(np.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           mode_t(permissions)));
            if (!file.valid()) {
                if (errno == EEXIST)
                    continue;
                return lastError();
            }
            const Result w = writeFlushClose(file, data);
            if (!w.ok()) {
                ::unlink(np.constData());
                return w;
            }
            if (written)
                *written = name;
            return Result::success();
        }
        // Reached only when the inner loop has run out of names, so the answer is EEXIST as for
        // the outer one.
        break;
    }
    ::unlink(tp.constData());
    return Result::failure(EEXIST);
}
