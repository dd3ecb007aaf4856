// The real program started with ten open shelves loads none of the libraries that only the update check,
// the keyring, the "Open With" applications or picture metadata need: they wait for their first use.
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include "model/Shelf.h"
#include "platform/JsonCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// Ten shelves are stored and marked open, the program is started once, and its memory map is read
// into one snapshot. The data rows then search that snapshot for one library name each, so they
// rely on the setup having filled it and say nothing about what is loaded later. The program runs
// on until the cleanup ends it.
class TestLaunchLibrariesX11 final : public QObject {
    Q_OBJECT

    QProcess m_brimvale;
    QByteArray m_maps;

private Q_SLOTS:
    void initTestCase() {
        RunningBrimvale::writeDefaults(R"({"hasSeenTutorial":true})");
        QJsonArray shelves;
        QJsonArray open;
        QStringList roles;
        for (int i = 0; i < 10; ++i) {
            const Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(i),
                                              ShelfColorData::fromColor(Qt::blue), QStringLiteral("tray"));
            const std::optional<QJsonObject> stored = shelf.toJson();
            QVERIFY(stored);
            shelves.append(*stored);
            open.append(JsonCodec::uuidString(shelf.id));
            roles << QStringLiteral("brimvale-shelf-") + shelf.id.toString(QUuid::WithoutBraces).toUpper();
        }
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/BrimvaleApp/");
        QVERIFY(QDir().mkpath(data));
        QFile shelvesFile(data + QStringLiteral("shelves.json"));
        QVERIFY(shelvesFile.open(QIODevice::WriteOnly));
        shelvesFile.write(QJsonDocument(shelves).toJson());
        // Closing flushes the buffered bytes, so the program started below reads the complete
        // list.
        shelvesFile.close();
        QFile openFile(data + QStringLiteral("openShelves.json"));
        QVERIFY(openFile.open(QIODevice::WriteOnly));
        openFile.write(QJsonDocument(open).toJson());
        openFile.close();

        m_brimvale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunningBrimvale::endsWithTest(m_brimvale);
        m_brimvale.start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(m_brimvale.waitForStarted());
        // Only the counts are compared, ten windows against ten roles; the role names themselves
        // are not matched.
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::visibleShelfWindowRoles().size(), roles.size(), 60'000);
        // What the program does right after its windows show (the tray, the shelf list's first
        // contents, the scheduled update check's timer) has happened by now.
        QTest::qWait(1000);
        QCOMPARE(m_brimvale.state(), QProcess::Running);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_brimvale.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        m_maps = maps.readAll();
        // Guards the rows below: an empty or unreadable map contains no library name at all, so
        // each of them would pass without proving anything.
        QVERIFY(m_maps.contains("libQt6Widgets"));
    }

    void cleanupTestCase() {
        RunningBrimvale::quit();
        QVERIFY(RunningBrimvale::ended(m_brimvale));
    }

    void notLoadedAtLaunch_data() {
        QTest::addColumn<QByteArray>("library");
        for (const char* library :
             {"libQt6Network.so", "libproxy.so", "libkrb5.so", "libgssapi_krb5.so", "libqt6keychain.so",
              "libsecret-1.so", "libgio-2.0.so", "libmount.so", "libblkid.so", "libselinux.so", "libexiv2.so",
              "libwebpmux.so", "libbrimvale_network.so", "libbrimvale_keychain.so",
              "libbrimvale_desktopentries.so", "libbrimvale_metadata.so", "libbrimvale_webp.so"})
            QTest::newRow(library) << QByteArray(library);
    }
    void notLoadedAtLaunch() {
        QFETCH(QByteArray, library);
        // The slash ties the match to the start of a file name, and the names end at ".so" so that
        // a version suffix still matches: "/libproxy.so" is found in "/usr/lib/libproxy.so.1" but
        // not in "/usr/lib/xlibproxy.so".
        QVERIFY2(!m_maps.contains("/" + library), library.constData());
    }
};

QTEST_GUILESS_MAIN(TestLaunchLibrariesX11)
#include "tst_launchlibraries_x11.moc"
