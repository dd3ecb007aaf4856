// Where Brimvale keeps things: folders made on first use, and a temporary folder nobody else controls.
#include "platform/AppPaths.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// lstat describes a link itself and not its target. When the path can't be examined the mode is
// set to 0, so the S_ISDIR and S_ISREG checks of the callers come out false.
struct stat lstatOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// Makes the parent folders too, so a test can name a file several levels down. A failure ends the
// program with qFatal, because a QVERIFY here would return from this helper alone and let the test
// go on.
void writeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("partial") != 7)
        qFatal("cannot write %s", qPrintable(path));
}

// Whether some other process holds the folder's lock.
bool lockedByAnother(const QString& folder) {
    // flock ties a lock to the open file description, so this separate open competes with a lock
    // taken through another one, even one in the same process.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the call return at once instead of waiting. If the lock was free, the probe
    // now has it itself, and closing the descriptor gives it back.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Hidden is needed because some of the names under test begin with a dot. Files and folders come
// mixed in one list sorted by name, which is why the expected lists are sorted before they are
// compared.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The permission bits must be exactly 0700. Since lstatOf does not follow links, a link to a
// folder that would pass is itself refused.
bool isPrivateFolderOfOurs(const QString& path) {
    const struct stat st = lstatOf(path);
    return S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700 && st.st_uid == ::getuid();
}
} // namespace

class TestAppPaths final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. Some tests overwrite XDG_RUNTIME_DIR, so
    // its value is kept here and cleanup() puts it back, also after a check has failed. The tests
    // need the variable to be set from the start.
    void init() {
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        QVERIFY(!m_runtime.isEmpty());
    }
    void cleanup() { qputenv("XDG_RUNTIME_DIR", m_runtime); }

    void foldersAreCreatedOnFirstUse() {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QCOMPARE(AppPaths::applicationSupport(), data + QStringLiteral("/BrimvaleApp"));
        QVERIFY(QFileInfo(AppPaths::applicationSupport()).isDir());

        const QString desktop = AppPaths::desktop();
        QCOMPARE(desktop, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QVERIFY(QFileInfo(desktop).isDir());

        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(AppPaths::defaultsFile(), config + QStringLiteral("/BrimvaleApp/defaults.json"));
        QVERIFY(QFileInfo(config + QStringLiteral("/BrimvaleApp")).isDir());
        // Asking for the path makes the folder around the defaults file but not the file itself,
        // so a first start can still see that nothing was saved yet.
        QVERIFY(!QFileInfo::exists(AppPaths::defaultsFile()));
    }

    // New screenshots are looked for where the desktop's own tool saves them.
    void screenshotsFolderFollowsTheDesktop_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QByteArray>("spectacle");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GNOME") << "ubuntu:GNOME" << QByteArray() << QString() << "Pictures/Screenshots";
        QTest::newRow("KDE, Spectacle's default") << "KDE" << QByteArray() << QString() << "Pictures";
        QTest::newRow("KDE, Spectacle's setting")
            << "KDE" << QByteArray("[ImageSave]\nimageSaveLocation=file://%1/Shots\n") << QString()
            << "Shots";
        // The existing folder decides this row: with it, a desktop of no special handling gives
        // Pictures/Screenshots; without it, as in the next row, the answer is Desktop.
        QTest::newRow("another desktop, Pictures/Screenshots there")
            << "XFCE" << QByteArray() << "Pictures/Screenshots"
            << "Pictures/Screenshots";
        QTest::newRow("another desktop") << "XFCE" << QByteArray() << QString() << "Desktop";
    }
    void screenshotsFolderFollowsTheDesktop() {
        QFETCH(QString, desktop);
        QFETCH(QByteArray, spectacle);
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        const QString home = QDir::homePath();
        // The rows share one home folder, and screenshots() creates what it returns. Without this
        // removal the Pictures/Screenshots made by the GNOME row would still be there in the last
        // row, which expects Desktop.
        QDir(home + QStringLiteral("/Pictures")).removeRecursively();
        QDir(home + QStringLiteral("/Shots")).removeRecursively();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(config));
        QFile rc(config + QStringLiteral("/spectaclerc"));
        rc.remove();
        if (!spectacle.isEmpty()) {
            QVERIFY(rc.open(QIODevice::WriteOnly));
            rc.write(QString::fromUtf8(spectacle).arg(home).toUtf8());
            rc.close();
        }
        if (!existing.isEmpty())
            QVERIFY(QDir().mkpath(home + u'/' + existing));
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        const QString found = AppPaths::screenshots();
        // The variable and the settings file are put away before the comparisons, because a
        // failing QCOMPARE returns at once and would leave both to the tests that follow.
        qunsetenv("XDG_CURRENT_DESKTOP");
        rc.remove();
        QCOMPARE(found, home + u'/' + expected);
        // Pictures was removed above, so where the result lies in it and the row made no folder,
        // screenshots() itself must have created it.
        QVERIFY(QFileInfo(found).isDir());
    }

    void privateTempIsOursAndClosedToOthers() {
        const QString expected = QFile::decodeName(m_runtime) + QStringLiteral("/brimvale");
        QCOMPARE(AppPaths::privateTemp(), expected);
        QVERIFY(isPrivateFolderOfOurs(expected));

        // A folder left open by someone (or an old version) is closed again.
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0755) == 0);
        QCOMPARE(AppPaths::privateTemp(), expected);
        QVERIFY(isPrivateFolderOfOurs(expected));
    }

    void withoutARuntimeFolderTheTempFolderIsUsed() {
        // The variable is set to empty text rather than unset, and that must count as having no
        // runtime folder.
        qputenv("XDG_RUNTIME_DIR", "");
        // The user's number is part of the name because the temporary folder is usually shared:
        // two users get two different folders.
        const QString expected =
            QDir::tempPath() + QStringLiteral("/brimvale-") + QString::number(::getuid());
        QCOMPARE(AppPaths::privateTemp(), expected);
        QVERIFY(isPrivateFolderOfOurs(expected));
        // The next test puts a link at this very path, and QFile::link fails where something
        // already exists.
        QVERIFY(QDir(expected).removeRecursively());
    }

    void aLinkPlantedAtTheTempFolderIsNotFollowed() {
        qputenv("XDG_RUNTIME_DIR", "");
        const QString planted = QDir::tempPath() + QStringLiteral("/brimvale-") + QString::number(::getuid());
        const QString elsewhere = QDir::tempPath() + QStringLiteral("/someone-elses");
        QVERIFY(QDir().mkpath(elsewhere));
        // The link takes the name privateTemp() would choose and points to a folder that does
        // exist, so a check that followed links would find a usable folder there.
        QVERIFY(QFile::link(elsewhere, planted));

        const QString folder = AppPaths::privateTemp();
        QVERIFY(!folder.isEmpty());
        // With its usual name taken, privateTemp() has to fall back to another folder, which must
        // pass the same checks of type, mode and owner.
        QVERIFY(folder != planted);
        QVERIFY(isPrivateFolderOfOurs(folder));
        const QString file = AppPaths::createPrivateTempFile(QStringLiteral("paste-XXXXXX.txt"));
        QVERIFY(file.startsWith(folder + QLatin1Char('/')));
        // Nothing may have been written through the link, neither by privateTemp() nor by creating
        // the file.
        QVERIFY(QDir(elsewhere).isEmpty());
        QCOMPARE(AppPaths::privateTemp(), folder); // the same folder for the rest of the session

        // QFile::remove takes away the link and not the folder it points to, so that one is
        // removed separately.
        QVERIFY(QFile::remove(planted));
        QVERIFY(QDir(elsewhere).removeRecursively());
        QVERIFY(QDir(folder).removeRecursively());
    }

    // The same template is used twice and must give two names. Just the six X are replaced: the
    // text before them and the ending after them stay, so the file keeps its extension.
    void tempFilesAreNewPrivateAndUnique() {
        const QString a = AppPaths::createPrivateTempFile(QStringLiteral("Pasted Text XXXXXX.txt"));
        const QString b = AppPaths::createPrivateTempFile(QStringLiteral("Pasted Text XXXXXX.txt"));
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        QVERIFY(a.startsWith(AppPaths::privateTemp() + QStringLiteral("/Pasted Text ")));
        QVERIFY(a.endsWith(QStringLiteral(".txt")));
        // The file already exists when the name is returned, empty and with mode 0600, so the name
        // is taken before the caller writes to it.
        const struct stat st = lstatOf(a);
        QVERIFY(S_ISREG(st.st_mode));
        // QCOMPARE wants both sides to be of one type, hence the cast to mode_t.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(QFileInfo(a).size(), 0);

        const QString dir = AppPaths::createPrivateTempDir(QStringLiteral("job-XXXXXX"));
        QVERIFY(isPrivateFolderOfOurs(dir));
        QVERIFY(dir.startsWith(AppPaths::privateTemp() + QStringLiteral("/job-")));
    }

    // A template needs six X, so five are too few, and it must be a plain name: a slash would lead
    // out of the private folder or into a folder below it.
    void badTemplatesAreRefused_data() {
        QTest::addColumn<QString>("nameTemplate");
        QTest::newRow("no placeholder") << "paste.txt";
        QTest::newRow("short placeholder") << "paste-XXXXX.txt";
        QTest::newRow("leaves the folder") << "../paste-XXXXXX";
        QTest::newRow("into a subfolder") << "sub/paste-XXXXXX";
    }
    // The file and the folder variant share these rules, and both report a refusal with an empty
    // string.
    void badTemplatesAreRefused() {
        QFETCH(QString, nameTemplate);
        QVERIFY(AppPaths::createPrivateTempFile(nameTemplate).isEmpty());
        QVERIFY(AppPaths::createPrivateTempDir(nameTemplate).isEmpty());
        QVERIFY(!QFileInfo::exists(QFile::decodeName(m_runtime) + QStringLiteral("/paste-XXXXXX")));
    }

    // What a Brimvale that is gone left in its work folder goes at the next start; the folder of one
    // still running stays, and so, while it runs, does what earlier versions left beside the folders.
    void sweepRemovesOnlyWhatNoRunningBrimvaleOwns() {
        const QString temp = AppPaths::privateTemp();
        const QStringList before = entriesOf(temp); // what the tests above made, no work of ours
        // path() creates this process's work folder if need be. It is asked for after the snapshot
        // in before, so the folder is not in that list and is added to the expected names by hand.
        const QString own = WorkFolder::path();
        QVERIFY(isPrivateFolderOfOurs(own));
        writeFile(own + QStringLiteral("/build-a1b2c3/archive.tar.gz"));
        // A work folder whose lock nobody holds, as a process that ended without tidying up leaves
        // it.
        writeFile(temp + QStringLiteral("/work-gone01/build-x1y2z3/archive.zip"));
        const QStringList earlier{"BrimvaleStage-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                                  ".brimvale-3f2a1c.tar.gz",
                                  ".brimvale-x9.7z",
                                  ".brimvale-abc123",
                                  "ziAb12Cd",
                                  "archive-Q1w2E3",
                                  "Shelf-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.zip",
                                  "My shelf-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tar.gz",
                                  "a-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.7z"};
        // A name with a dot or a leading z becomes a file; the others get a file x inside and so
        // become folders. That makes folders of the BrimvaleStage and archive names, so the sweep
        // has to remove both sorts.
        for (const QString& name : earlier)
            writeFile(temp + u'/' + name +
                      (name.contains(u'.') || name.startsWith(u'z') ? QString() : QStringLiteral("/x")));
        // Near misses of the names above, which must survive each sweep: a capital after
        // .brimvale-, nothing between the hyphen and the ending, an ending of another kind, one
        // character too many or too few, lower-case hex digits, or no text before the hyphen.
        const QStringList keep{"Pasted Text 1712345678.txt",
                               "notes.zip",
                               "BrimvaleStage-0F1E2D3C",
                               ".brimvale-Upper1.zip",
                               ".brimvale-.zip",
                               ".brimvale-abc.rar",
                               "ziAb12Cd9",
                               "zi-b12Cd",
                               "archive-Q1w2E",
                               "-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.zip",
                               "Shelf-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.zip",
                               "Shelf-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.rar",
                               "Shelf-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"};
        for (const QString& name : keep)
            writeFile(temp + u'/' + name);
        const QString running = temp + QStringLiteral("/work-live01");
        QVERIFY(QDir().mkpath(running));
        QProcess holder;
        // Another Brimvale: flock holds the lock until cat, which does not, reads the end of its input.
        holder.start(QStringLiteral("/usr/bin/flock"),
                     {QStringLiteral("-o"), QStringLiteral("-x"), running, QStringLiteral("/bin/cat")});
        QVERIFY(holder.waitForStarted());
        // A failing check below returns from the test, and this guard then ends the helper process
        // so that its lock does not outlive the test.
        auto stop = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        // waitForStarted() says just that the process runs, not that it has the lock yet, so this
        // polls. A probe that briefly gets the lock itself does no harm: flock was started without
        // an option to give up, so it waits and takes the lock afterwards.
        QTRY_VERIFY(lockedByAnother(running));

        // Only work-gone01 goes. The held lock on work-live01 protects that folder and also the
        // nine leftovers in earlier, which belong to no lock of their own.
        QCOMPARE(WorkFolder::sweepStale(), 1);
        QStringList expected =
            before + earlier + keep + QStringList{QFileInfo(own).fileName(), "work-live01"};
        expected.sort();
        QCOMPARE(entriesOf(temp), expected);
        QCOMPARE(entriesOf(own), QStringList{"build-a1b2c3"});

        stop.dismiss();
        // cat reaches the end of its input and exits, then flock exits too, and the lock goes with
        // it. The guard is dismissed first because the process now ends by itself.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
        // With no other holder left the count is 1 + 9 = 10: the work-live01 folder and the nine
        // leftovers.
        QCOMPARE(WorkFolder::sweepStale(), 1 + int(earlier.size()));
        expected = before + keep + QStringList{QFileInfo(own).fileName()};
        expected.sort();
        QCOMPARE(entriesOf(temp), expected);
        // Sweeping must not disturb this process's own folder: path() still gives the same one.
        QCOMPARE(WorkFolder::path(), own);
    }

    void removeOwnTakesEverythingInIt() {
        const QString own = WorkFolder::path();
        const QString job = WorkFolder::createJobFolder(QStringLiteral("build-XXXXXX"));
        QVERIFY(job.startsWith(own + u'/'));
        writeFile(job + QStringLiteral("/archive.zip"));
        // After removeOwn() the old path is not handed out again. The next path() makes a new
        // folder under another name, so paths kept from before, such as job, are no longer of use.
        WorkFolder::removeOwn();
        QVERIFY(!QFileInfo::exists(own));
        const QString again = WorkFolder::path();
        QVERIFY(isPrivateFolderOfOurs(again));
        QVERIFY(again != own);
    }

private:
    // Kept as the raw bytes of the environment, so that cleanup() restores exactly what was there.
    QByteArray m_runtime;
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
