// Where Brimvale keeps things: folders made on first use, and a temporary folder nobody else controls.
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
struct stat lstatOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

bool isPrivateFolderOfOurs(const QString& path) {
    const struct stat st = lstatOf(path);
    return S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700 && st.st_uid == ::getuid();
}
} // namespace

class TestAppPaths final : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        qunsetenv("XDG_CURRENT_DESKTOP");
        rc.remove();
        QCOMPARE(found, home + u'/' + expected);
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
        qputenv("XDG_RUNTIME_DIR", "");
        const QString expected =
            QDir::tempPath() + QStringLiteral("/brimvale-") + QString::number(::getuid());
        QCOMPARE(AppPaths::privateTemp(), expected);
        QVERIFY(isPrivateFolderOfOurs(expected));
        QVERIFY(QDir(expected).removeRecursively());
    }

    void aLinkPlantedAtTheTempFolderIsNotFollowed() {
        qputenv("XDG_RUNTIME_DIR", "");
        const QString planted = QDir::tempPath() + QStringLiteral("/brimvale-") + QString::number(::getuid());
        const QString elsewhere = QDir::tempPath() + QStringLiteral("/someone-elses");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, planted));

        const QString folder = AppPaths::privateTemp();
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder != planted);
        QVERIFY(isPrivateFolderOfOurs(folder));
        const QString file = AppPaths::createPrivateTempFile(QStringLiteral("paste-XXXXXX.txt"));
        QVERIFY(file.startsWith(folder + QLatin1Char('/')));
        QVERIFY(QDir(elsewhere).isEmpty());
        QCOMPARE(AppPaths::privateTemp(), folder); // the same folder for the rest of the session

        QVERIFY(QFile::remove(planted));
        QVERIFY(QDir(elsewhere).removeRecursively());
        QVERIFY(QDir(folder).removeRecursively());
    }

    void tempFilesAreNewPrivateAndUnique() {
        const QString a = AppPaths::createPrivateTempFile(QStringLiteral("Pasted Text XXXXXX.txt"));
        const QString b = AppPaths::createPrivateTempFile(QStringLiteral("Pasted Text XXXXXX.txt"));
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        QVERIFY(a.startsWith(AppPaths::privateTemp() + QStringLiteral("/Pasted Text ")));
        QVERIFY(a.endsWith(QStringLiteral(".txt")));
        const struct stat st = lstatOf(a);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(QFileInfo(a).size(), 0);

        const QString dir = AppPaths::createPrivateTempDir(QStringLiteral("job-XXXXXX"));
        QVERIFY(isPrivateFolderOfOurs(dir));
        QVERIFY(dir.startsWith(AppPaths::privateTemp() + QStringLiteral("/job-")));
    }

    void badTemplatesAreRefused_data() {
        QTest::addColumn<QString>("nameTemplate");
        QTest::newRow("no placeholder") << "paste.txt";
        QTest::newRow("short placeholder") << "paste-XXXXX.txt";
        QTest::newRow("leaves the folder") << "../paste-XXXXXX";
        QTest::newRow("into a subfolder") << "sub/paste-XXXXXX";
    }
    void badTemplatesAreRefused() {
        QFETCH(QString, nameTemplate);
        QVERIFY(AppPaths::createPrivateTempFile(nameTemplate).isEmpty());
        QVERIFY(AppPaths::createPrivateTempDir(nameTemplate).isEmpty());
        QVERIFY(!QFileInfo::exists(QFile::decodeName(m_runtime) + QStringLiteral("/paste-XXXXXX")));
    }

private:
    QByteArray m_runtime;
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
