// The modules opened on first use: each is found beside the program from the build folder, answers
// through its table, and one that is missing is said so, without a crash.
#include "platform/DesktopEntriesModule.h"
#include "platform/KeychainModule.h"
#include "platform/LoadableModule.h"
#include "platform/NetworkModule.h"
#include "platform/WebpModule.h"
#include "tools/convert/ImageMetadataModule.h"

#include <QFileInfo>
#include <QTest>

class TestLoadableModule final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Name and entry come from constants in each module's own header, so a renamed entry needs no
    // change here. A module without a row goes unchecked.
    void everyModuleIsFound_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("network") << QByteArray(NetworkModule::name) << QByteArray(NetworkModule::entry);
        QTest::newRow("keychain") << QByteArray(KeychainModule::name) << QByteArray(KeychainModule::entry);
        QTest::newRow("desktop entries")
            << QByteArray(DesktopEntriesModule::name) << QByteArray(DesktopEntriesModule::entry);
        QTest::newRow("metadata") << QByteArray(ImageMetadataModule::name)
                                  << QByteArray(ImageMetadataModule::entry);
        QTest::newRow("webp") << QByteArray(WebpModule::name) << QByteArray(WebpModule::entry);
    }
    void everyModuleIsFound() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, entry);
        // A null table fails the row with the loader's own account of why, which is kept under the
        // module's name alone.
        QVERIFY2(LoadableModule::table(name.constData(), entry.constData()),
                 qPrintable(LoadableModule::loadError(name.constData())));
        // Asked after the table, since the module is opened by that first request; success must
        // leave no error text.
        QVERIFY(LoadableModule::loadError(name.constData()).isEmpty());
        // Asked again, the same table.
        QCOMPARE(LoadableModule::table(name.constData(), entry.constData()),
                 LoadableModule::table(name.constData(), entry.constData()));
    }

    // The path is worked out for an absent module too, and the check on it shows that the library
    // file itself is missing, not just the entry in it.
    void aMissingModuleIsSaidSo() {
        QVERIFY(!LoadableModule::table("absent", "brimvaleAbsentModule"));
        QVERIFY(!QFileInfo::exists(LoadableModule::path("absent")));
        // The message must name the library: absent becomes libbrimvale_absent.
        QVERIFY2(LoadableModule::loadError("absent").contains(QStringLiteral("libbrimvale_absent")),
                 qPrintable(LoadableModule::loadError("absent")));
        // Asked again: still nothing.
        QVERIFY(!LoadableModule::table("absent", "brimvaleAbsentModule"));
    }

    void loopbackAddresses_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("127.8.9.10") << QStringLiteral("127.8.9.10") << true;
        QTest::newRow("::1") << QStringLiteral("::1") << true;
        QTest::newRow("10.0.0.1") << QStringLiteral("10.0.0.1") << false;
        QTest::newRow("a name") << QStringLiteral("localhost") << false;
    }
    void loopbackAddresses() {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        // The cast is unchecked, so the Table type must belong to the same module as the name and
        // entry asked for.
        const auto* network = static_cast<const NetworkModule::Table*>(
            LoadableModule::table(NetworkModule::name, NetworkModule::entry));
        // Leaves the test on null, before the call through the table below.
        QVERIFY(network);
        QCOMPARE(network->isLoopbackAddress(host), loopback);
    }
};

QTEST_GUILESS_MAIN(TestLoadableModule)
#include "tst_loadablemodule.moc"
