// Files sent from outside: which shelf receives them, the "Inbox" made when needed, the per-shelf
// limit, and the request for the shelf's window.
#include "IntakeFixture.h"
#include "inbound/SendToShelfService.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace {
// Each stored shelf's name with the names of its files, as shelves.json holds them.
QMap<QString, QStringList> storedFileNames() {
    // Reads the list back from disk, so it shows what was saved rather than what the manager holds
    // in memory. A file that is missing or does not parse gives an empty map.
    QFile list(AppPaths::applicationSupport() + QStringLiteral("/shelves.json"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QStringList> out;
    for (const QJsonValue& shelf : QJsonDocument::fromJson(list.readAll()).array()) {
        // Looking the name up also inserts it, so a shelf without files appears with an empty list
        // and can be told from a shelf that was not saved. Shelves of the same name would share
        // one entry.
        QStringList& names = out[shelf[QLatin1String("name")].toString()];
        for (const QJsonValue& file : shelf[QLatin1String("files")].toArray())
            names << QUrl(file[QLatin1String("url")].toString()).fileName();
    }
    return out;
}

// Keeps the shelf's order, so the comparisons below check the order of arrival as well as the
// names.
QStringList fileNames(const Shelf& shelf) {
    QStringList names;
    for (const ShelfFile& file : shelf.files)
        names << file.url.fileName();
    return names;
}
} // namespace

// Each test sends paths through a new service, lets the records arrive with settle(), and then
// checks the shelves of m_manager, the windows asked for and the count of activation requests.
class TestSendToShelfService final : public QObject, private IntakeFixture {
    Q_OBJECT

private:
    std::unique_ptr<SendToShelfService> m_service;
    std::unique_ptr<QSignalSpy> m_activated;

    // Creates an empty file. On failure it returns an empty path, which the service ignores, so
    // the test then fails on the missing name.
    QString makeFile(const QString& name) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }

private Q_SLOTS:
    void init() {
        setUpIntake();
        m_service = std::make_unique<SendToShelfService>();
        m_activated = std::make_unique<QSignalSpy>(m_service.get(), &SendToShelfService::activationRequested);
    }

    void cleanup() {
        // The spy goes before the service it listens to, and both go before the fixture.
        m_activated.reset();
        m_service.reset();
        tearDownIntake();
    }

    // An existing default shelf comes first, then the only shelf there is, then the first one
    // named exactly "Inbox", else a new "Inbox". With {"A", "Inbox", "B"} and a deleted default
    // the target is index 1; with {"A", "B", "C"} a fourth shelf is made.
    void routing_data() {
        QTest::addColumn<QStringList>("shelves");
        QTest::addColumn<int>("defaultShelf"); // index; -1 none; -2 a shelf that was deleted
        QTest::addColumn<int>("target");       // index; -1 a new "Inbox" at the end

        QTest::newRow("no shelves") << QStringList() << -1 << -1;
        QTest::newRow("the only shelf, whatever its name") << QStringList{"Work"} << -1 << 0;
        QTest::newRow("the only shelf, named inbox") << QStringList{"inbox"} << -1 << 0;
        QTest::newRow("default shelf before an Inbox") << QStringList{"Work", "Inbox"} << 0 << 0;
        QTest::newRow("deleted default, the only shelf") << QStringList{"Work"} << -2 << 0;
        QTest::newRow("deleted default, an Inbox") << QStringList{"A", "Inbox", "B"} << -2 << 1;
        QTest::newRow("the first Inbox") << QStringList{"A", "Inbox", "Inbox"} << -1 << 1;
        QTest::newRow("none named Inbox") << QStringList{"A", "B", "C"} << -1 << -1;
        // With two shelves the name decides, and it must match in case and spaces. The same
        // "inbox" does receive the files further up, where it is the only shelf.
        QTest::newRow("inbox in lower case is no Inbox") << QStringList{"A", "inbox"} << -1 << -1;
        QTest::newRow("a trailing space is no Inbox") << QStringList{"A", "Inbox "} << -1 << -1;
        QTest::newRow("a leading space is no Inbox") << QStringList{"A", " Inbox"} << -1 << -1;
    }

    void routing() {
        QFETCH(QStringList, shelves);
        QFETCH(int, defaultShelf);
        QFETCH(int, target);
        const QList<Shelf> made = makeShelves(shelves);
        // A fresh id belongs to no shelf and so acts as a default that was deleted; -1 leaves the
        // setting alone.
        if (defaultShelf >= 0)
            m_settings->get().setDefaultShelfID(made[defaultShelf].id);
        else if (defaultShelf == -2)
            m_settings->get().setDefaultShelfID(QUuid::createUuid());

        const QStringList paths{makeFile("one.txt"), makeFile("two.txt")};
        m_service->sendToShelf(paths);
        // The file records reach the shelf some time after sendToShelf() returns, so the shelves
        // are read only after this.
        settle();

        const QList<Shelf>& now = m_manager->shelves();
        QCOMPARE(now.size(), made.size() + (target < 0 ? 1 : 0));
        // A new shelf has to be the last one, so the shelves that were there keep their places.
        const Shelf& receiver = target < 0 ? now.last() : now[target];
        if (target < 0) {
            QCOMPARE(receiver.name, "Inbox");
            QCOMPARE(receiver.icon, "tray.fill");
            QCOMPARE(receiver.colorData, standardBlue());
            QVERIFY(receiver.favorites.isEmpty());
            QVERIFY(!receiver.tuckedEdge);
            QVERIFY(QDir(receiver.folderURL.toLocalFile()).exists());
        }
        QCOMPARE(fileNames(receiver), (QStringList{"one.txt", "two.txt"}));
        QCOMPARE(receiver.files[0].url, QUrl::fromLocalFile(paths[0]));
        QVERIFY(receiver.files[0].bookmarkData); // referenced, not copied
        for (const Shelf& shelf : now) {
            if (shelf.id != receiver.id)
                QVERIFY(shelf.files.isEmpty());
        }
        // Two files went in one sending, so one window and one activation are asked for, not one
        // per file.
        QCOMPARE(openedShelves(), QList<QUuid>{receiver.id});
        QCOMPARE(m_activated->count(), 1);
    }

    void aSecondSendingFindsTheNewInbox() {
        makeShelves({"A", "B", "C"});
        m_service->sendToShelf({makeFile("one.txt")});
        // Once this returns, the new "Inbox" holds its first file, and the second sending has to
        // find it by name: 3 + 1 = 4 shelves, not 5.
        settle();
        m_service->sendToShelf({makeFile("two.txt")});
        settle();
        QCOMPARE(m_manager->shelves().size(), 4);
        const Shelf inbox = m_manager->shelves().last();
        QCOMPARE(fileNames(inbox), (QStringList{"one.txt", "two.txt"}));
        // The window is asked for on each sending, also when the shelf is already there.
        QCOMPARE(openedShelves(), (QList<QUuid>{inbox.id, inbox.id}));
    }

    void perShelfLimitAndKnownFiles() {
        m_settings->get().setMaxFilesPerShelf(3);
        const QList<Shelf> made = makeShelves({"Work"});
        const QString known = makeFile("known.txt");
        QCOMPARE(m_service->sendToShelf({known}), 1);
        settle();

        // The known file is skipped; of the new ones only as many as fit, in order.
        QCOMPARE(m_service->sendToShelf({known, makeFile("a.txt"), makeFile("b.txt"), makeFile("c.txt")}), 2);
        settle();
        QCOMPARE(fileNames(*m_manager->shelf(made[0].id)), (QStringList{"known.txt", "a.txt", "b.txt"}));

        // Nothing more fits, yet the shelf's window is asked for again.
        QCOMPARE(m_service->sendToShelf({makeFile("d.txt")}), 0);
        settle();
        QCOMPARE(m_manager->shelf(made[0].id)->files.size(), 3);
        QCOMPARE(openedShelves(), (QList<QUuid>{made[0].id, made[0].id, made[0].id}));
    }

    // The answer counts files, not paths: a repeat, or a file still on its way to the shelf, counts once.
    void countsEachFileOnce() {
        const QList<Shelf> made = makeShelves({"Work"});
        const QString file = makeFile("one.txt");
        QCOMPARE(m_service->sendToShelf({file, file, file}), 1);
        // Called before settle() on purpose: the shelf does not list the file yet, so the service
        // has to take account of what it has already sent. After settle() the shelf's own record
        // gives the same answer.
        QCOMPARE(m_service->sendToShelf({file}), 0); // its record has not arrived yet
        settle();
        QCOMPARE(m_service->sendToShelf({file}), 0);
        settle();
        QCOMPARE(fileNames(*m_manager->shelf(made[0].id)), QStringList{"one.txt"});
    }

    // An empty list and a list holding only an empty path end before a shelf is chosen. Otherwise
    // an "Inbox" would appear, as it does in routing() when there are no shelves.
    void nothingToSendDoesNothing() {
        m_service->sendToShelf({});
        m_service->sendToShelf({QString()});
        QVERIFY(m_manager->shelves().isEmpty());
        QCOMPARE(m_activated->count(), 0);
        QVERIFY(openedShelves().isEmpty());
    }

    void recordThatCannotBeSavedCostsOnlyItself_data() {
        QTest::addColumn<QUrl>("badURL");   // a file on "Work" whose record cannot be written; else none
        QTest::addColumn<bool>("badShelf"); // a second shelf whose colour cannot be written
        QTest::newRow("file URL without a leading slash") << QUrl("file:--checkpoint=1") << false;
        QTest::newRow("relative URL") << QUrl("notes.txt") << false;
        QTest::newRow("shelf of no storable colour") << QUrl() << true;
    }

    // One record that cannot be written is left out of every save; the rest, and whatever arrives
    // later, still reaches the stored list.
    void recordThatCannotBeSavedCostsOnlyItself() {
        QFETCH(QUrl, badURL);
        QFETCH(bool, badShelf);
        QList<Shelf> shelves = makeShelves({"Work", "Odd"});
        // With two shelves and neither named "Inbox", the file would otherwise go to a new shelf
        // and the expected list would not match.
        m_settings->get().setDefaultShelfID(shelves[0].id);
        ShelfFile kept;
        kept.id = QUuid::createUuid();
        kept.url = QUrl::fromLocalFile(makeFile("kept.txt"));
        shelves[0].files = {kept};
        if (!badURL.isEmpty()) {
            ShelfFile bad;
            bad.id = QUuid::createUuid();
            bad.url = badURL;
            // Placed before the good record, so a save that stopped at the first bad one would
            // lose kept.txt too.
            shelves[0].files.prepend(bad);
        }
        // JSON has no way to write NaN, so this colour cannot be stored.
        if (badShelf)
            shelves[1].colorData.g = std::numeric_limits<double>::quiet_NaN();
        m_manager->setShelves(shelves);
        // Saves once with the bad record in place; the second save below then shows that later
        // files still get through.
        m_manager->flushPendingSave();

        QCOMPARE(m_service->sendToShelf({makeFile("sent.txt")}), 1);
        settle();
        m_manager->flushPendingSave();
        QMap<QString, QStringList> expected{{"Work", {"kept.txt", "sent.txt"}}};
        // A bad file costs only its own entry, so "Odd" is still stored, without files. A bad
        // colour costs the whole "Odd" shelf, which must then be missing from the map.
        if (!badShelf)
            expected.insert("Odd", {});
        QCOMPARE(storedFileNames(), expected);
    }

    void withoutAShelfManagerOnlyActivates() {
        // Destroying the manager leaves ShelfManager::shared() null. The service has to cope with
        // that and still ask once for activation, though there is no shelf to fill or open.
        m_manager.reset();
        QCOMPARE(ShelfManager::shared(), nullptr);
        m_service->sendToShelf({makeFile("one.txt")});
        QCOMPARE(m_activated->count(), 1);
        QVERIFY(openedShelves().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSendToShelfService)
#include "tst_sendtoshelfservice.moc"
