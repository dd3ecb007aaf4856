/*
 * Checks a login item kept as an autostart desktop entry: how a command line is quoted for Exec
 * and read back, which contents count as enabled, and what switching on and off does to the file.
 * The running test program stands for the application, and the entry lies in a temporary folder
 * that the tests share. Qt Test runs them in the order declared, so a file left by one is there
 * for the next. The on and off test therefore comes before those that write entries, and later
 * ones clear the place first.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestLoginItem : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString entry() const { return m_dir.filePath(QStringLiteral("autostart/brimvale.desktop")); }
    // Replaces whatever an earlier row wrote. The file is closed when f goes out of scope, so the
    // content is on disk before the caller reads it.
    void writeEntry(const QByteArray& content) {
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("autostart"))));
        QFile f(entry());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    // Two layers of escaping lie on top of each other. Quoting puts one backslash before a dollar,
    // quote or backslash, then the desktop file's string rule doubles every backslash: a dollar
    // ends up behind two, and a single backslash becomes four. A percent sign is doubled because
    // it would start a field code, and needs no quotes.
    void execQuoting_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringList{"/usr/bin/brimvale"} << "/usr/bin/brimvale";
        QTest::newRow("space") << QStringList{"/opt/my apps/brimvale"} << "\"/opt/my apps/brimvale\"";
        QTest::newRow("dollar and quote") << QStringList{"/a$b\"c"} << "\"/a\\\\$b\\\\\"c\"";
        QTest::newRow("backslash") << QStringList{"/a\\b"} << "\"/a\\\\\\\\b\"";
        QTest::newRow("percent") << QStringList{"/100%/x"} << "/100%%/x";
        QTest::newRow("two arguments") << QStringList{"/bin/x", "--flag"} << "/bin/x --flag";
    }

    // Both directions are checked on the same row, so parseExec must undo exactly what execValue
    // did.
    void execQuoting() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, value);
        QCOMPARE(LoginItem::execValue(arguments), value);
        QCOMPARE(LoginItem::parseExec(value), arguments);
    }

    void enableAndDisable() {
        const QString program = QCoreApplication::applicationFilePath();
        LoginItem item(entry(), program);
        QVERIFY(!item.isEnabled());
        // The autostart folder does not exist yet, so switching on has to create it as well.
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.isEnabled());
        QFile f(entry());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(content.startsWith("[Desktop Entry]\n"));
        QVERIFY(content.contains("Type=Application\n"));
        // Compared through execValue, so the check also holds when the build path needs quoting.
        QVERIFY(content.contains("Exec=" + LoginItem::execValue({program}).toUtf8() + "\n"));
        QVERIFY(item.setEnabled(false));
        QVERIFY(!QFile::exists(entry()));
        QVERIFY(item.setEnabled(false)); // already off
    }

    void whatCountsAsEnabled_data() {
        const QByteArray self = LoginItem::execValue({QCoreApplication::applicationFilePath()}).toUtf8();
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ours") << "[Desktop Entry]\nType=Application\nExec=" + self + "\n" << true;
        // Only the program decides: further arguments and field codes after it do not matter.
        QTest::newRow("with arguments") << "[Desktop Entry]\nExec=" + self + " --hidden %U\n" << true;
        QTest::newRow("hidden") << "[Desktop Entry]\nExec=" + self + "\nHidden=true\n" << false;
        QTest::newRow("switched off")
            << "[Desktop Entry]\nExec=" + self + "\nX-GNOME-Autostart-enabled=false\n"
            << false;
        // The QByteArray is spelled out because a bare literal would enter the row as a QString
        // and not fit the column; the rows joined with self are byte arrays already.
        QTest::newRow("another program") << QByteArray("[Desktop Entry]\nExec=/usr/bin/true\n") << false;
        QTest::newRow("other group") << "[Other]\nExec=" + self + "\n" << false;
        QTest::newRow("no exec") << QByteArray("[Desktop Entry]\nType=Application\n") << false;
    }

    void whatCountsAsEnabled() {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        writeEntry(content);
        QCOMPARE(LoginItem(entry(), QCoreApplication::applicationFilePath()).isEnabled(), enabled);
    }

    // What lies at the entry's place is read only within limits: a kernel file or a huge sparse file is
    // no entry of ours, and reading it neither exhausts memory nor waits.
    void outlandishEntryIsNotEnabled_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("kernel file") << QStringLiteral("/proc/self/pagemap");
        QTest::newRow("4 GB sparse file") << QStringLiteral("sparse");
    }
    void outlandishEntryIsNotEnabled() {
        QFETCH(QString, target);
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("autostart"))));
        // The last row of the test before leaves an entry here, and QFile::link does not replace
        // an existing file.
        QFile::remove(entry());
        if (target == QLatin1String("sparse")) {
            target = m_dir.filePath(QStringLiteral("sparse"));
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file opens with an entry naming this very program, so only its size can keep it
            // from counting as enabled.
            f.write("[Desktop Entry]\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n");
            // 4 << 30 is 4294967296 bytes, too much for a 32-bit int, hence the qint64. The added
            // length is a hole that takes up hardly any disk space.
            QVERIFY(f.resize(qint64(4) << 30));
        }
        QVERIFY(QFile::link(target, entry()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!LoginItem(entry(), QCoreApplication::applicationFilePath()).isEnabled());
        QVERIFY(clock.elapsed() < 2000);
        QFile::remove(entry());
        // target now holds the full path of the sparse file, so the row is told apart by the
        // kernel file's name, which must not be removed.
        if (target != QLatin1String("/proc/self/pagemap"))
            QFile::remove(target);
    }

    // An entry that is a link is replaced by our own file; what it led to stays as it was.
    void linkedEntryIsReplacedNotWrittenThrough() {
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("autostart"))));
        QFile::remove(entry());
        const QString standIn = m_dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile f(standIn);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's own notes\n");
        }
        QVERIFY(QFile::link(standIn, entry()));
        // Has to stand before setEnabled, which gives the warning; the test also fails if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was a symbolic link")));
        LoginItem item(entry(), QCoreApplication::applicationFilePath());
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.isEnabled());
        QVERIFY(!QFileInfo(entry()).isSymLink());
        QFile f(standIn);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the user's own notes\n"));
        QVERIFY(item.setEnabled(false));
    }

    void failedWriteChangesNothing() {
        QFile::remove(entry());
        // The whole folder goes, since a plain file is to take its name.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("autostart"))).removeRecursively());
        // A file where the folder should be.
        QFile blocker(m_dir.filePath(QStringLiteral("autostart")));
        // With a file in the folder's place, neither the folder nor the entry can be created,
        // whatever rights the test runs with.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LoginItem item(entry(), QCoreApplication::applicationFilePath());
        QVERIFY(!item.setEnabled(true));
        QVERIFY(!item.isEnabled());
        QFile::remove(blocker.fileName());
    }
};

// Needs no display, yet creates the QCoreApplication that applicationFilePath relies on.
QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_loginitem.moc"
