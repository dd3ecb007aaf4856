// "Send to Brimvale" in the file managers hands every selected file to brimvale-send as one argument
// each, whatever its name, replaces what older versions installed as "Send to Brimvale Shelf", and keeps
// the user's own scripts and Thunar actions.
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kScript = QStringLiteral(BRIMVALE_SOURCE_DIR "/scripts/file-manager-actions");
const QString kOldName = QStringLiteral("Send to Brimvale Shelf");
// Each name breaks a different careless way of passing it on: splitting at spaces, command
// substitution, both kinds of quote, a leading dash, shell separators, and non-ASCII letters with
// back-ticks.
const QStringList kAwkwardNames = {QStringLiteral("a b.txt"),     QStringLiteral("$(touch pwned)"),
                                   QStringLiteral("it's \"q\""),  QStringLiteral("-n"),
                                   QStringLiteral("semi;colon&"), QStringLiteral("ünï`x`")};

// A file that cannot be opened reads as an empty string, so the checks on its content fail.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestFileManagerActions final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_sender;
    QString m_record;

    // Follows XDG_DATA_HOME, as config() follows XDG_CONFIG_HOME. These are the variables that the
    // test with awkward paths sets for the installer.
    QString data(const QString& path) const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
               path;
    }
    QString config(const QString& path) const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
               path;
    }
    // True only for a normal exit with code 0 within 30 seconds. The installer's output is
    // forwarded, so its errors show up in the test's own log.
    bool install() {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(kScript, {m_sender});
        return p.waitForFinished(30'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // What the stand-in sender received, one argument a line.
    QStringList received() const { return readAll(m_record).split(QLatin1Char('\0'), Qt::SkipEmptyParts); }

private Q_SLOTS:
    void initTestCase() {
        // A sender whose path needs quoting; it records its arguments NUL-separated.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("my tools"))));
        m_sender = m_dir.filePath(QStringLiteral("my tools/brimvale-send"));
        m_record = m_dir.filePath(QStringLiteral("received"));
        QFile sender(m_sender);
        QVERIFY(sender.open(QIODevice::WriteOnly));
        // printf repeats its format for each argument, so "--" and "a b.txt" are recorded as two
        // pieces, each ended by a NUL. The redirection truncates the record, so it holds only the
        // latest call.
        sender.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\n").arg(m_record).toUtf8());
        // The object stays in scope until the end of the function, so the text is flushed here and
        // not left in its buffer while the installer runs.
        sender.close();
        QVERIFY(sender.setPermissions(sender.permissions() | QFile::ExeOwner));

        // The user already has a Thunar action of their own.
        QVERIFY(QDir().mkpath(config(QStringLiteral("Thunar"))));
        // The installer has to merge into this file: thunarActionJoinsTheUsersActions expects this
        // action to be kept, and to come first.
        QFile uca(config(QStringLiteral("Thunar/uca.xml")));
        QVERIFY(uca.open(QIODevice::WriteOnly));
        uca.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions><action><icon>terminal</icon>"
                  "<name>Open Terminal Here</name><unique-id>1234-1</unique-id>"
                  "<command>exo-open --launch TerminalEmulator</command><patterns>*</patterns>"
                  "<directories/></action></actions>\n");
        // The file must be complete on disk before install() runs, since the installer reads and
        // changes it.
        uca.close();

        // An older version's script, and a script of the user's that only looks alike.
        QVERIFY(QDir().mkpath(data(QStringLiteral("nautilus/scripts"))));
        const auto writeScript = [this](const QString& name, const QByteArray& text) {
            QFile script(data(QStringLiteral("nautilus/scripts/") + name));
            return script.open(QIODevice::WriteOnly) && script.write(text) == text.size();
        };
        QVERIFY(writeScript(kOldName, "#!/bin/sh\nexec '/opt/old/brimvale-send' -- \"$@\"\n"));
        // The text is the same as in the old script and only the name differs, so an installer
        // that went by content alone would delete the user's script.
        QVERIFY(writeScript(QStringLiteral("Mine"), "#!/bin/sh\nexec '/opt/old/brimvale-send' -- \"$@\"\n"));

        QVERIFY(install());
        QVERIFY(install()); // twice: nothing doubles
    }

    void oldNautilusScriptIsReplaced() {
        QVERIFY(!QFile::exists(data(QStringLiteral("nautilus/scripts/") + kOldName)));
        QVERIFY(QFile::exists(data(QStringLiteral("nautilus/scripts/Mine"))));
        // The list is sorted by name and compared whole, so a script left over or installed twice
        // would fail as an extra entry.
        QCOMPARE(QDir(data(QStringLiteral("nautilus/scripts"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("Mine"), QStringLiteral("Send to Brimvale")}));
    }

    void nautilusScriptPassesEachNameAsItIs() {
        const QString script = data(QStringLiteral("nautilus/scripts/Send to Brimvale"));
        QVERIFY(QFileInfo(script).isExecutable());
        // Without this, a record left by an earlier test could pass for this one's result.
        QFile::remove(m_record);
        QProcess p;
        // If a shell evaluated the name $(touch pwned), the file would appear in this folder,
        // where the last check looks for it.
        p.setWorkingDirectory(m_dir.path());
        // QProcess starts the script without a shell, so the names reach it untouched and any
        // damage comes from the script itself.
        p.start(script, kAwkwardNames);
        QVERIFY(p.waitForFinished(10'000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(received(), QStringList{QStringLiteral("--")} + kAwkwardNames);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
    }

    void dolphinServiceMenuNamesTheSender() {
        const QString menu = data(QStringLiteral("kio/servicemenus/brimvale-send.desktop"));
        QVERIFY(QFileInfo(menu).isExecutable());
        const QString text = readAll(menu);
        QVERIFY(text.contains(QStringLiteral("Name=Send to Brimvale\n")));
        // The sender's path contains "my tools", so without the quotes the entry would be split at
        // the space and name a program that does not exist.
        QVERIFY(text.contains(QStringLiteral("Exec=\"") + m_sender + QStringLiteral("\" -- %F\n")));
        QVERIFY(text.contains(QStringLiteral("X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n")));
    }

    // GLib reads the entry as Dolphin does: the value's escapes, then %-codes, then shell-like words.
    void dolphinEntryFindsASenderAtAnAwkwardPath_data() {
        // Each folder holds a character with a meaning in at least one layer of the entry, and the
        // last row mixes them. In the percent row, an unescaped %F would be replaced by the
        // selected files.
        QTest::addColumn<QString>("folder");
        QTest::newRow("space") << QStringLiteral("my tools");
        QTest::newRow("backslash") << QStringLiteral("back\\slash");
        QTest::newRow("quote") << QStringLiteral("say \"hi\"");
        QTest::newRow("dollar") << QStringLiteral("$HOME");
        QTest::newRow("back-tick") << QStringLiteral("`id`");
        QTest::newRow("percent") << QStringLiteral("100%F %%");
        QTest::newRow("all") << QStringLiteral("a\\b \"c\" $d `e` %f");
    }
    void dolphinEntryFindsASenderAtAnAwkwardPath() {
        QFETCH(QString, folder);
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath(folder)));
        const QString sender = home.filePath(folder + QStringLiteral("/brimvale-send"));
        // Only the sender's path matters here: the entry is parsed but never run.
        QVERIFY(QFile::copy(m_sender, sender));
        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedChannels);
        // The rest of the environment is kept, so the installer still finds its tools. Only the
        // two home folders move, which leaves what initTestCase installed alone.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        install.setProcessEnvironment(env);
        install.start(kScript, {sender});
        QVERIFY(install.waitForFinished(30'000));
        QCOMPARE(install.exitCode(), 0);

        QProcess glib;
        // The loop takes two characters for each code, so a doubled percent sign is used up before
        // the letter after it is seen: 100%%F %%%% becomes 100%F %%. Codes other than %% and %F
        // turn into nothing. The selected files are shell-quoted when put in, so the final split
        // gives each back as one word.
        glib.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral("-c"), QStringLiteral(R"(
import sys
from gi.repository import GLib
kf = GLib.KeyFile()
kf.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
line = kf.get_string("Desktop Action sendToBrimvale", "Exec")
out, i = "", 0
while i < len(line):
    if line[i] == "%" and i + 1 < len(line):
        code = line[i + 1]
        out += "%" if code == "%" else " ".join(GLib.shell_quote(f) for f in sys.argv[2:]) if code == "F" else ""
        i += 2
    else:
        out += line[i]
        i += 1
sys.stdout.write("\0".join(GLib.shell_parse_argv(out)[1]))
)"),
                               home.filePath(QStringLiteral("data/kio/servicemenus/brimvale-send.desktop"))} +
                       kAwkwardNames);
        QVERIFY(glib.waitForFinished(30'000));
        QVERIFY2(glib.exitCode() == 0, glib.readAllStandardError().constData());
        // The words are joined by NULs with none at the end, so a plain split gives exactly one
        // entry for each word.
        QCOMPARE(QString::fromUtf8(glib.readAllStandardOutput()).split(QLatin1Char('\0')),
                 QStringList({sender, QStringLiteral("--")}) + kAwkwardNames);
    }

    void thunarActionJoinsTheUsersActions() {
        QDomDocument doc;
        QVERIFY(doc.setContent(readAll(config(QStringLiteral("Thunar/uca.xml")))));
        const QDomNodeList actions = doc.documentElement().elementsByTagName(QStringLiteral("action"));
        QStringList names;
        QString command;
        for (int i = 0; i < actions.size(); ++i) {
            const QDomElement action = actions.at(i).toElement();
            names << action.firstChildElement(QStringLiteral("name")).text();
            // The command is picked by its action's name. The comparison of names below then
            // proves that there is just one such action.
            if (names.last() == QStringLiteral("Send to Brimvale"))
                command = action.firstChildElement(QStringLiteral("command")).text();
        }
        QCOMPARE(names,
                 QStringList({QStringLiteral("Open Terminal Here"), QStringLiteral("Send to Brimvale")}));

        // Thunar puts each file, shell-quoted, in place of %F and runs the line through the shell.
        QStringList quoted;
        // A quote inside a name closes the quoted text, adds an escaped quote and opens it again:
        // it's "q" becomes 'it'\''s "q"'.
        for (const QString& name : kAwkwardNames)
            quoted << QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                          QLatin1Char('\'');
        QFile::remove(m_record);
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        // Unlike the Nautilus script, this command passes through a shell, so the sender's path,
        // which holds a space, has to be quoted within the command itself.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QString(command).replace(QStringLiteral("%F"), quoted.join(QLatin1Char(' ')))});
        QVERIFY(p.waitForFinished(10'000));
        QCOMPARE(received(), QStringList{QStringLiteral("--")} + kAwkwardNames);
    }
};

QTEST_GUILESS_MAIN(TestFileManagerActions)
#include "tst_filemanageractions.moc"
