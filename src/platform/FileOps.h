#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// File operations that never replace a file by accident. Every call is synchronous and may run on any
// thread; paths are local file-system paths.
class FileOps final {
public:
    FileOps() = delete;

    struct Result {
        int code = 0;    // an errno value; 0 on success
        QString message; // the system's readable description of `code`; empty on success

        bool ok() const { return code == 0; }
        static Result success() { return {}; }
        static Result failure(int code);
    };

    // The system's description of an errno value ("No such file or directory").
    static QString describe(int code);

    // Creates `path` with any missing parents; an existing folder is fine.
    static Result createFolder(const QString& path);

    // Moves a file or folder to `target`, failing with EEXIST when anything is there, also when it
    // appears during the move. Across file systems it copies (exclusively) and then removes the source;
    // a failed copy leaves the source as it was.
    static Result moveNoReplace(const QString& source, const QString& target);

    // Copies a file, a symbolic link (as a link) or a folder with everything below it to `target`,
    // which must not exist (EEXIST otherwise; nothing is ever overwritten). Modification times and
    // permissions are kept. A failed copy removes what it made.
    static Result copyNoReplace(const QString& source, const QString& target);

    // `target` gets a copy of `source` (times and permissions kept) in one step: the copy is made and
    // flushed beside `target` first, then renamed over it. The source stays untouched.
    static Result replaceWithCopy(const QString& source, const QString& target);

    // `source` itself takes the place of `target` in one step; across file systems through a complete
    // copy beside `target` that is renamed over it before the source is removed.
    static Result replaceWithMove(const QString& source, const QString& target);

    // Writes `data` to `path` so that a reader sees the old content or the new, never a mixture: into a
    // new file beside it, flushed, then renamed over it. The file gets `exactMode` when given; else a new
    // file gets mode 0644 before the umask and an existing regular file keeps its permissions. Nothing at
    // `path` is written through: a symbolic link there is replaced by the new file, and what it led to
    // stays untouched.
    static Result writeAtomically(const QString& path, const QByteArray& data,
                                  std::optional<int> exactMode = std::nullopt);
    // Takes one piece of a file's content.
    using Put = std::function<void(QByteArrayView piece)>;
    // Hands a file's content, in order, to the `put` it is given.
    using Produce = std::function<void(const Put& put)>;
    // The same, with the content written as `produce` makes it, so that a large file is never held
    // whole. After a piece cannot be written, the rest are dropped and the file at `path` stays as it was.
    static Result writeAtomicallyInPieces(const QString& path, const Produce& produce,
                                          std::optional<int> exactMode = std::nullopt);

    // Creates `path` holding `data`, flushed to disk, with `mode` before the umask (or exactly
    // `exactMode`); EEXIST when anything is there already. A failed write leaves nothing.
    static Result writeNew(const QString& path, const QByteArray& data, int mode,
                           std::optional<int> exactMode = std::nullopt);

    // Removes what writeAtomically left in `folder` when it was killed: regular files of its naming,
    // owned by this user, last changed before `changedBefore`. The number removed.
    static int removeStaleWriteLeftovers(const QString& folder, const QDateTime& changedBefore);
    // Whether `fileName` is of the naming of writeAtomically's files in progress.
    static bool isWriteLeftoverName(const QString& fileName);

    // `base` + `tail`, the base shortened (never inside a character) so that the name fits 255 bytes.
    static QString fittedFileName(const QString& base, const QString& tail);

    // Writes `data` as a new file in `folder` named `baseName` + "." + `extension`, or, when that name
    // is taken, `baseName` + " 2" (" 3", …) + "." + `extension`: nothing is ever replaced. The file
    // appears whole (written and flushed beside, then linked in under its name). The base is shortened
    // so that the name fits the file system's 255 bytes. `permissions` as for open(2). `written`
    // receives the new file's path.
    static Result writeNewFile(const QString& folder, const QString& baseName, const QString& extension,
                               const QByteArray& data, int permissions, QString* written);

    // The fallback of moveNoReplace for file systems that refuse an exclusive rename: a hard link plus
    // unlink, else an exclusively created placeholder renamed over. Public so that tests can reach it.
    static Result moveNoReplaceWithoutRenameFlag(const QString& source, const QString& target);
};
