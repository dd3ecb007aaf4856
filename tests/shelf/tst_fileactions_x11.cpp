// The clipboard actions of a shelf file on a real X server, read back by another program (xclip), and
// Open handing the file to the desktop's opener.
#include "platform/Bookmark.h"
#include "shelf/ShelfFileActions.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray xclip(const QString& target) {
    QProcess process;
    process.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                            QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    // xclip asks this process for the data: keep serving it while waiting.
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return process.readAllStandardOutput();
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return true;
}
} // namespace

class TestFileActionsX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_now;

    // A file added as "old name.txt" and renamed on disk since (to m_now): the actions use where it is
    // now.
    ShelfFile movedFile() {
        const QDir folder(m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        folder.mkpath(QStringLiteral("."));
        const QString before = folder.filePath(QStringLiteral("old name.txt"));
        writeFile(before, "x");
        ShelfFile file{QUuid::createUuid(), QUrl::fromLocalFile(before), std::nullopt,
                       Bookmark::create(before)};
        m_now = folder.filePath(QStringLiteral("new name #1.txt"));
        QFile::rename(before, m_now);
        return file;
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void copyFileOffersTheFileToFileManagers() {
        const ShelfFile file = movedFile();
        const QUrl now = QUrl::fromLocalFile(m_now);
        ShelfFileActions::copyFileToPasteboard(file);
        QCOMPARE(xclip(QStringLiteral("text/uri-list")).trimmed(), now.toEncoded());
        QCOMPARE(xclip(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + now.toEncoded());
    }

    void copyPathOffersPlainText() {
        const ShelfFile file = movedFile();
        ShelfFileActions::copyPathToPasteboard(file);
        QCOMPARE(QString::fromUtf8(xclip(QStringLiteral("UTF8_STRING"))), m_now);
    }

    void openHandsTheFileToTheDesktopOpener() {
        // The opener a generic desktop has on its PATH, standing in here as a recorder.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString record = m_dir.filePath(QStringLiteral("opened"));
        QVERIFY(writeFile(bin + QStringLiteral("/xdg-open"),
                          "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.toUtf8() + ".tmp\"\nmv \"" +
                              record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n"));
        QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        const ShelfFile file = movedFile();
        ShelfFileActions::openFile(file);
        QTRY_VERIFY(QFile::exists(record));
        QFile opened(record);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        const QString got = QString::fromUtf8(opened.readAll());
        QCOMPARE(QUrl::fromUserInput(got).toLocalFile(), m_now);
    }
};

QTEST_MAIN(TestFileActionsX11)
#include "tst_fileactions_x11.moc"
