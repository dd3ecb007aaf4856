// Test programs refuse to run, touching nothing, unless HOME and the XDG folders lie in a folder made for
// the run; whoever starts them (a debugger, an IDE, a shell with the user's own HOME).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Each variable gets a folder named after it in lower case, so HOME becomes "home" under the root.
// A variable missing here would keep the value inherited from the caller's environment.
const char* const kFolders[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

// Lists files only, so the empty folders a test sets up do not count as traces. Hidden files are
// included because the mark's name begins with a dot, and sorting makes the result comparable
// whatever order the file system gives.
QStringList filesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}
} // namespace

// Starts another program as a child with a prepared environment and judges it from outside: by
// exit code, by output and by the files left in two temporary folders. Each data row makes at most
// one thing wrong, so a refusal can be traced to it.
class TestTestHomeGuard final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesOutsideFoldersMadeForTests_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("marked");    // the folder holding HOME carries run-one's mark
        QTest::addColumn<QString>("astray"); // a folder variable that points elsewhere, or is unset
        QTest::addColumn<bool>("unset");
        QTest::addColumn<bool>("runs");
        const QString probe = QStringLiteral(HOME_GUARD_PROBE);
        const QString realTest = QStringLiteral(REAL_TEST_PROGRAM);
        QTest::newRow("home of its own, no mark") << probe << false << QString() << false << false;
        QTest::newRow("a real test program, no mark") << realTest << false << QString() << false << false;
        QTest::newRow("config elsewhere") << probe << true << "XDG_CONFIG_HOME" << false << false;
        QTest::newRow("data elsewhere") << realTest << true << "XDG_DATA_HOME" << false << false;
        // An unset variable must be refused as well as one that points elsewhere; here the astray
        // column only says which one to remove.
        QTest::newRow("runtime dir unset") << probe << true << "XDG_RUNTIME_DIR" << true << false;
        QTest::newRow("temporary folder elsewhere") << probe << true << "TMPDIR" << false << false;
        QTest::newRow("everything in a marked folder") << probe << true << QString() << false << true;
    }
    void refusesOutsideFoldersMadeForTests() {
        QFETCH(QString, program);
        QFETCH(bool, marked);
        QFETCH(QString, astray);
        QFETCH(bool, unset);
        QFETCH(bool, runs);
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        QVERIFY(root.isValid() && elsewhere.isValid());
        if (marked) {
            QFile mark(root.filePath(QStringLiteral(".brimvale-test-root")));
            QVERIFY(mark.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : kFolders) {
            const QString variable = QLatin1String(name);
            // With XDG_DATA_HOME astray, its folder is elsewhere/xdg_data_home while HOME stays at
            // root/home. An empty astray matches no name, so everything lands under the root.
            const QString folder =
                (variable == astray ? elsewhere.path() : root.path()) + u'/' + variable.toLower();
            // The folder is made even for a variable that is then unset, so a refusal cannot be
            // put down to a folder that does not exist.
            QVERIFY(QDir().mkpath(folder));
            if (variable == astray && unset)
                env.remove(variable);
            else
                env.insert(variable, folder);
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {});
        QVERIFY(process.waitForFinished(60'000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        if (runs) {
            QCOMPARE(process.exitCode(), 0);
            // The probe writes "touched" into its HOME, so exactly this file joins the mark; the
            // dot sorts before the "h".
            QCOMPARE(filesUnder(root.path()),
                     (QStringList{QStringLiteral(".brimvale-test-root"), QStringLiteral("home/touched")}));
            return;
        }
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(errors.startsWith(QLatin1StringView("Refusing to run: ")), qPrintable(errors));
        // Without the mark no single variable is astray, and the message has to name HOME.
        QVERIFY2(errors.contains(astray.isEmpty() ? QStringLiteral("HOME") : astray), qPrintable(errors));
        // The probe prints "ran" from main(), so empty output shows that main() was not reached.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(filesUnder(root.path()),
                 marked ? QStringList{QStringLiteral(".brimvale-test-root")} : QStringList());
        QCOMPARE(filesUnder(elsewhere.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTestHomeGuard)
#include "tst_testhomeguard.moc"
