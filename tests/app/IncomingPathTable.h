/*
 * Builds a temporary folder of files, links and special files, and supplies test rows that name
 * paths in it with the expected outcome. The rows are made without a world, so they keep the %1
 * marker; a test creates its own world, calls make() and then passes both the path and the
 * expected result through expand().
 */
#pragma once

// Paths as other programs hand them to Brimvale, shared by the tests of both senders (the bus object
// and brimvale-send): what is stored for each, or why it is refused.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// %1 in the table: a folder holding w/ with
//   real/sub/inner.txt, real/decoy.txt, real/only.txt, decoy.txt (another file),
//   lnk -> real/sub, filelink -> real/decoy.txt, dangling -> nothing, devlink -> /dev/null,
//   proclink -> /proc/self/environ, fifo (a FIFO), socket (a Unix socket).
class IncomingPathWorld final {
public:
    // The folder's real path, so that expectations need no link resolved.
    QString root() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    // Replaces text instead of using arg(), so rows without the marker, such as /dev/zero or an
    // empty result, come through unchanged.
    QString expand(const QString& text) const { return QString(text).replace(QLatin1String("%1"), root()); }

    bool make() const {
        const QString w = root() + QStringLiteral("/w");
        if (!QDir().mkpath(w + QStringLiteral("/real/sub")))
            return false;
        for (const char* name : {"real/sub/inner.txt", "real/decoy.txt", "real/only.txt", "decoy.txt"}) {
            QFile file(w + u'/' + QLatin1String(name));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        // The target is stored as written: a relative one is looked up from w/, where the link
        // lies, and need not exist.
        const auto link = [&](const char* target, const char* name) {
            return ::symlink(target, QFile::encodeName(w + u'/' + QLatin1String(name)).constData()) == 0;
        };
        if (!link("real/sub", "lnk") || !link("real/decoy.txt", "filelink") || !link("nowhere", "dangling") ||
            !link("/dev/null", "devlink") || !link("/proc/self/environ", "proclink"))
            return false;
        if (::mkfifo(QFile::encodeName(w + QStringLiteral("/fifo")).constData(), 0600) != 0)
            return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(w + QStringLiteral("/socket"));
        // The path needs room for its closing zero: with a sun_path of 108 bytes, 107 fit and 108
        // are refused. The structure starts zeroed, so the copy below ends properly.
        if (fd < 0 || size_t(socketPath.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        // Binding creates the socket's entry in the folder. It stays there after the descriptor is
        // closed, which is all the table needs.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return bound;
    }

    // Columns: the path handed over, what is stored (empty when refused), and the reason of a refusal.
    static void table() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reason");
        const auto taken = [](const char* row, const char* path, const char* stored) {
            QTest::newRow(row) << QString::fromUtf8(path) << QString::fromUtf8(stored) << QString();
        };
        const auto refused = [](const char* row, const char* path, const char* reason) {
            QTest::newRow(row) << QString::fromUtf8(path) << QString() << QString::fromUtf8(reason);
        };
        taken("a file", "%1/w/real/decoy.txt", "%1/w/real/decoy.txt");
        // The link leads to real/sub, whose parent is real, so the file is real/decoy.txt.
        // Shortening the text first would give w/decoy.txt, which exists too: the mistake shows as
        // a wrong path, not as a missing file.
        taken("through a link, then ..", "%1/w/lnk/../decoy.txt", "%1/w/real/decoy.txt");
        // Here the shortened text would be w/only.txt, which does not exist, so the same mistake
        // would show as a refusal.
        taken("through a link, then .., only in the real folder", "%1/w/lnk/../only.txt",
              "%1/w/real/only.txt");
        taken("ending in ..", "%1/w/lnk/..", "%1/w/real");
        taken("dot and double slash", "%1/w/./real//decoy.txt", "%1/w/real/decoy.txt");
        taken("inside a linked folder", "%1/w/lnk/inner.txt", "%1/w/real/sub/inner.txt");
        // Links on the way are resolved, as in the row before, but a link that is itself the last
        // part is kept.
        taken("a link to a folder stays a link", "%1/w/lnk", "%1/w/lnk");
        taken("a link to a file stays a link", "%1/w/filelink", "%1/w/filelink");
        refused("missing", "%1/w/nothing.txt", "not found");
        refused("missing behind a link and ..", "%1/w/lnk/../decoy-gone.txt", "not found");
        refused("a dangling link", "%1/w/dangling", "not found");
        refused("a FIFO", "%1/w/fifo", "a device or pipe");
        refused("a socket", "%1/w/socket", "a device or pipe");
        refused("a link to a device", "%1/w/devlink", "a device or pipe");
        refused("/dev/zero", "/dev/zero", "a device or pipe");
        refused("/dev/random", "/dev/random", "a device or pipe");
        refused("/proc/self/mem", "/proc/self/mem", "a system file under /proc, /sys or /dev");
        refused("/proc/1/environ", "/proc/1/environ", "a system file under /proc, /sys or /dev");
        refused("/proc/self/environ", "/proc/self/environ", "a system file under /proc, /sys or /dev");
        refused("/proc/self/exe", "/proc/self/exe", "a system file under /proc, /sys or /dev");
        // The link's own path lies in the test folder, so the refusal has to come from where it
        // leads.
        refused("a link into /proc", "%1/w/proclink", "a system file under /proc, /sys or /dev");
        refused("a folder under /sys", "/sys/kernel", "a system file under /proc, /sys or /dev");
        refused("/dev itself", "/dev", "a system file under /proc, /sys or /dev");
        // No file has this name either, yet the expected reason is the character: the name is
        // judged before the file is looked for.
        refused("a control character", "%1/w/real/decoy.txt\x1b", "a control character in the name");
    }

private:
    QTemporaryDir m_dir;
};
