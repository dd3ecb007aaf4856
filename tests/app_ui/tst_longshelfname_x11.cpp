// The real program on an X display with a stored shelf whose name runs to millions of characters: it
// starts, shows the shelf in good time, and keeps the name as it was stored.
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include "model/Shelf.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
const QUuid shelfID = QUuid::fromString(QStringLiteral("{6D1B3E52-90A4-4C7F-8E2B-5A7C1F0D9B34}"));
} // namespace

class TestLongShelfNameX11 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithAShelfOfAVeryLongName() {
        // Beyond the X server's largest request as a window title.
        const QString name = QString(17'000'000, u'n');
        RunningBrimvale::writeDefaults(R"({"hasSeenTutorial":true})");
        Shelf shelf;
        shelf.id = shelfID;
        shelf.name = name;
        shelf.colorData = ShelfColorData{0.5, 0.5, 0.5, 1};
        shelf.icon = QStringLiteral("tray");
        shelf.folderURL = QUrl::fromLocalFile(Shelf::storageFolderPath(shelfID) + u'/');
        const std::optional<QJsonObject> stored = shelf.toJson();
        QVERIFY(stored);
        RunningBrimvale::writeOpenShelf(*stored, shelfID);

        QProcess brimvale;
        brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(brimvale);
        brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(brimvale.waitForStarted());
        const QString role =
            QStringLiteral("brimvale-shelf-") + shelfID.toString(QUuid::WithoutBraces).toUpper();
        QTRY_VERIFY_WITH_TIMEOUT(!X11Probe::visibleWindowWithRole(role).isEmpty() ||
                                     brimvale.state() == QProcess::NotRunning,
                                 60'000);
        QCOMPARE(brimvale.state(), QProcess::Running);
        // Still there a moment later, and answering.
        QTest::qWait(500);
        QCOMPARE(brimvale.state(), QProcess::Running);

        RunningBrimvale::quit();
        QVERIFY(RunningBrimvale::ended(brimvale));
        QCOMPARE(brimvale.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brimvale.exitCode(), 0);
        QCOMPARE(RunningBrimvale::storedShelf(name).value(QStringLiteral("name")).toString().size(),
                 name.size());
    }
};

QTEST_GUILESS_MAIN(TestLongShelfNameX11)
#include "tst_longshelfname_x11.moc"
