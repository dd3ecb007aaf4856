// New screenshots onto a shelf: which files of the watched folder count, the 0.5 s delivery and the
// 30 s memory of delivered files on the manual clock, the notification path, and the shelf chosen.
#include "IntakeFixture.h"
#include "inbound/ScreenshotWatcher.h"
#include "platform/AppPaths.h"
#include "platform/Bookmark.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// True only when all three bytes were written, so callers can wrap it in QVERIFY. The text is no
// real image, yet files made this way are delivered: the tests below turn on names and paths, not
// on content.
bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("png") == 3;
}

// Gives "shelf/file" for each file, in shelf order, such as "Mine/shot.png". A shelf without files
// adds nothing, so an empty list means that no file is held, not that no shelf exists. The name
// comes from the stored URL and stays the same when the file is renamed on disk.
QStringList fileNames(const QList<Shelf>& shelves) {
    QStringList names;
    for (const Shelf& shelf : shelves) {
        for (const ShelfFile& file : shelf.files)
            names << shelf.name + "/" + file.url.fileName();
    }
    return names;
}

// Takes the notification path into the watcher, past the folder watch. As with a folder change,
// the file reaches a shelf only after the clock has moved on 500 ms and settle() has run.
void postScreenshot(const QVariantMap& userInfo) {
    EventBus::shared().post(ScreenshotWatcher::screenshotNotificationName(), userInfo);
}
} // namespace

// Each test feeds the shared watcher through a folder change or a posted notification, moves the
// manual clock to the delivery, calls settle() and then reads the shelves of m_manager. Most tests
// turn the temporary shelf off and make one shelf, "Mine", so that a delivered file has a single
// known place to go.
class TestScreenshotWatcher final : public QObject, private IntakeFixture {
    Q_OBJECT

private:
    // Made before the fixture is set up and released after it is torn down, so the manual clock is
    // in place for as long as the watcher runs.
    std::unique_ptr<ScopedManualScheduler> m_clock;
    QString m_folder;

    // One watcher serves every test in the process, so cleanup() has to stop it or its state would
    // carry over into the next test.
    ScreenshotWatcher& watcher() { return ScreenshotWatcher::shared(); }
    ManualScheduler& clock() { return m_clock->get(); }
    QString inFolder(const QString& name) const { return m_folder + "/" + name; }

    // Runs the delivery that a change of the folder schedules, 0.5 s later.
    void reportFolderChange() {
        // Called directly, so the test need not wait for the file system to report the change.
        watcher().folderChanged();
        clock().advance(500);
        settle();
    }

    // Files in the folder now become part of the snapshot, never delivered by the folder watch.
    void restart() {
        // Turning capture off also drops pending deliveries and the memory of delivered files, as
        // aRestartForgetsRecentDeliveries checks.
        m_settings->get().setScreenshotEnabled(false);
        m_settings->get().setScreenshotEnabled(true);
    }

    // Empties the shelves but keeps them. A file still on a shelf is refused for that reason
    // alone, so tests of the 30 s memory must clear it first; otherwise they would pass without
    // any memory.
    void clearShelfFiles() {
        QList<Shelf> shelves = m_manager->shelves();
        for (Shelf& shelf : shelves)
            shelf.files.clear();
        m_manager->setShelves(shelves);
    }

private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<ScopedManualScheduler>();
        setUpIntake();
        QVERIFY(QDir(m_dir->path()).mkdir("shots"));
        // Cleaned because the tests compare this text with watchedFolder() and put it into
        // notification paths.
        m_folder = QDir::cleanPath(m_dir->filePath("shots"));
        // As the settings window does it: the folder first, then capture on, which starts the watcher.
        m_settings->get().setScreenshotFolder(QUrl::fromLocalFile(m_folder));
        // Choosing a folder must not start the watcher by itself; only the capture setting does.
        QVERIFY(!watcher().isRunning());
        m_settings->get().setScreenshotEnabled(true);
        QVERIFY(watcher().isRunning());
    }

    void cleanup() {
        // Capture goes off while the settings, the shelf manager and the clock still exist, since
        // the shared watcher outlives all three.
        m_settings->get().setScreenshotEnabled(false);
        QVERIFY(!watcher().isRunning());
        tearDownIntake();
        m_clock.reset();
    }

    void watchedFolderIsTheSettingElseTheDesktop() {
        QCOMPARE(watcher().watchedFolder(), m_folder);
        // An empty URL stands for no folder chosen. Capture is on at this point, so the running
        // watcher has to change folders by itself.
        m_settings->get().setScreenshotFolder(QUrl());
        QCOMPARE(watcher().watchedFolder(), QDir::cleanPath(AppPaths::desktop()));
        QVERIFY(watcher().isRunning()); // moved to the Desktop by a restart
    }

    void newImageFileArrivesHalfASecondLater() {
        // Other work may already be scheduled, so the test waits for the count to rise rather than
        // for a fixed number.
        const qsizetype pendingBefore = clock().pendingCount();
        QVERIFY(touch(inFolder("Screenshot 1.png")));
        // The real folder watch reports it.
        QTRY_VERIFY(clock().pendingCount() > pendingBefore);
        // The manual clock stood still during the real wait above, so the 500 ms count from the
        // report: after 499 ms there is not even a shelf, and 1 ms more brings the file.
        clock().advance(499);
        settle();
        QVERIFY(m_manager->shelves().isEmpty());
        clock().advance(1);
        settle();
        // There was no shelf to begin with, so the delivery makes "Screenshots" itself, with its
        // icon and colour, and asks for its window once.
        QCOMPARE(fileNames(m_manager->shelves()), QStringList{"Screenshots/Screenshot 1.png"});
        const Shelf shelf = m_manager->shelves().first();
        QCOMPARE(shelf.icon, "photo");
        QCOMPARE(shelf.colorData, standardBlue());
        QCOMPARE(openedShelves(), QList<QUuid>{shelf.id});
    }

    // The folder watch goes by the last extension and ignores its case: "b.JpEg" counts and
    // "a.png.txt" does not. "a.tif" is refused although "a.tiff" is taken, and names that begin
    // with a dot are left out whatever follows.
    void folderRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        for (const char* name : {"a.png", "a.jpg", "a.jpeg", "a.tiff", "a.gif", "a.heic", "A.PNG", "b.JpEg"})
            QTest::newRow(name) << name << true;
        for (const char* name : {"notes.txt", "a.tif", "a.webp", "png", "a.png.txt", ".hidden.png", ".png"})
            QTest::newRow(name) << name << false;
    }

    void folderRules() {
        QFETCH(QString, name);
        QFETCH(bool, added);
        makeShelves({"Mine"});
        // Without the temporary shelf the file goes to the first shelf, so an accepted "a.png"
        // must read "Mine/a.png" and a refused name leaves the list empty.
        m_settings->get().setScreenshotUseTempShelf(false);
        QVERIFY(touch(inFolder(name)));
        reportFolderChange();
        QCOMPARE(fileNames(m_manager->shelves()), added ? QStringList{"Mine/" + name} : QStringList());
    }

    void filesPresentBeforeTheStartAreLeftAlone() {
        makeShelves({"Mine"});
        m_settings->get().setScreenshotUseTempShelf(false);
        // before.png is created while capture is off and is therefore in the snapshot taken at the
        // next start. The single folder report then finds both files, and only after.png is new.
        m_settings->get().setScreenshotEnabled(false);
        QVERIFY(touch(inFolder("before.png")));
        m_settings->get().setScreenshotEnabled(true);
        QVERIFY(touch(inFolder("after.png")));
        reportFolderChange();
        QCOMPARE(fileNames(m_manager->shelves()), QStringList{"Mine/after.png"});
    }

    void aFileGoneWithinHalfASecondIsDropped() {
        makeShelves({"Mine"});
        m_settings->get().setScreenshotUseTempShelf(false);
        QVERIFY(touch(inFolder("brief.png")));
        // The file is there when the change is reported and gone when the delivery falls due, so
        // the watcher has to look for it a second time. The manual clock keeps the removal inside
        // the half second however slow the machine is.
        watcher().folderChanged();
        QVERIFY(QFile::remove(inFolder("brief.png")));
        clock().advance(500);
        settle();
        QVERIFY(fileNames(m_manager->shelves()).isEmpty());
    }

    void aFileOnAShelfIsNotAddedAgain() {
        makeShelves({"Mine", "Other"});
        m_settings->get().setScreenshotUseTempShelf(false);
        QVERIFY(touch(inFolder("staged.png")));
        // Puts staged.png into the snapshot, which leaves renamed.png and known.png as the new
        // names when the folder is reported.
        restart();
        QList<Shelf> shelves = m_manager->shelves();
        shelves[1].files = {// On a shelf by its bookmark only: renamed by the user since it was staged.
                            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(inFolder("staged.png")),
                                      std::nullopt, Bookmark::create(inFolder("staged.png"))},
                            // On a shelf by its stored URL, before it even exists.
                            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(inFolder("known.png")),
                                      std::nullopt, std::nullopt}};
        m_manager->setShelves(shelves);
        // The bookmark above was made under the old name, so it has to lead to the renamed file;
        // the stored URL no longer matches anything in the folder.
        QVERIFY(QFile::rename(inFolder("staged.png"), inFolder("renamed.png")));
        QVERIFY(touch(inFolder("known.png")));
        reportFolderChange();
        // Neither file is added a second time. The first still reads "staged.png" because
        // fileNames() shows the stored URL, which the rename did not touch.
        QCOMPARE(fileNames(m_manager->shelves()), (QStringList{"Other/staged.png", "Other/known.png"}));
    }

    void deliveredAtMostOnceIn30Seconds() {
        makeShelves({"Mine"});
        m_settings->get().setScreenshotUseTempShelf(false);
        const QVariantMap report{{"NSFilePath", inFolder("shot.png")}};
        QVERIFY(touch(inFolder("shot.png")));
        reportFolderChange(); // t = 0.5 s: delivered by the folder watch, remembered until 30.5 s
        QCOMPARE(fileNames(m_manager->shelves()), QStringList{"Mine/shot.png"});
        // With the shelf empty, only the memory of the delivery can hold back the next two
        // reports.
        clearShelfFiles();

        postScreenshot(report); // the same file by the notification
        clock().advance(500);
        settle();
        QVERIFY(fileNames(m_manager->shelves()).isEmpty());

        // The clock stood at 1.0 s, and 1.0 + 28.9 = 29.9 s. The report's own half second ends at
        // 30.4 s, just inside the memory that lasts until 30.5 s.
        clock().advance(28'900); // t = 29.9 s
        postScreenshot(report);
        clock().advance(500); // t = 30.4 s
        settle();
        QVERIFY(fileNames(m_manager->shelves()).isEmpty());

        // The two refused reports must not have renewed the memory. Counted from either of them it
        // would still hold here, and this third report would be refused as well.
        clock().advance(100); // t = 30.5 s: forgotten
        postScreenshot(report);
        clock().advance(500);
        settle();
        QCOMPARE(fileNames(m_manager->shelves()), QStringList{"Mine/shot.png"});
    }

    // The whole test takes 1.5 s on the manual clock, far less than the 30 s memory, so the last
    // delivery can succeed only because turning capture off cleared it.
    void aRestartForgetsRecentDeliveries() {
        makeShelves({"Mine"});
        m_settings->get().setScreenshotUseTempShelf(false);
        const QVariantMap report{{"NSFilePath", inFolder("shot.png")}};
        QVERIFY(touch(inFolder("shot.png")));
        postScreenshot(report);
        clock().advance(500);
        settle();
        QCOMPARE(fileNames(m_manager->shelves()), QStringList{"Mine/shot.png"});
        clearShelfFiles();

        // A delivery still pending when capture goes off adds nothing and is not remembered.
        postScreenshot(report);
        m_settings->get().setScreenshotEnabled(false);
        clock().advance(500);
        settle();
        QVERIFY(fileNames(m_manager->shelves()).isEmpty());

        // The new snapshot already holds shot.png, so the folder watch will not bring it; the
        // notification path does not consult the snapshot.
        m_settings->get().setScreenshotEnabled(true);
        postScreenshot(report);
        clock().advance(500);
        settle();
        QCOMPARE(fileNames(m_manager->shelves()), QStringList{"Mine/shot.png"});
    }

    // The chosen shelf comes first, then, with the temporary shelf on, the first one named exactly
    // "Screenshots", else a new one at the end. For {"A", "screenshots"} the name differs in case,
    // so the receiver is index 2, one past the given shelves. With it off, the first shelf
    // receives the file, or nothing does if there is none.
    void routing_data() {
        QTest::addColumn<QStringList>("shelves");
        QTest::addColumn<int>("chosen"); // screenshotShelfID: index; -1 none; -2 a deleted shelf
        QTest::addColumn<bool>("useTempShelf");
        QTest::addColumn<int>("receiver"); // index afterwards; past the given shelves: a new one; -1 none

        QTest::newRow("chosen shelf") << QStringList{"A", "Screenshots"} << 0 << true << 0;
        QTest::newRow("deleted choice, new Screenshots") << QStringList{"A"} << -2 << true << 1;
        QTest::newRow("the first Screenshots")
            << QStringList{"A", "Screenshots", "Screenshots"} << -1 << true << 1;
        QTest::newRow("screenshots is another name") << QStringList{"A", "screenshots"} << -1 << true << 2;
        QTest::newRow("no temp shelf: the first") << QStringList{"A", "B"} << -2 << false << 0;
        QTest::newRow("no temp shelf, no shelves") << QStringList() << -1 << false << -1;
    }

    void routing() {
        QFETCH(QStringList, shelves);
        QFETCH(int, chosen);
        QFETCH(bool, useTempShelf);
        QFETCH(int, receiver);
        makeShelves(shelves);
        // For -2 a fresh id stands in for the deleted shelf, since no shelf carries it; for -1 the
        // setting is left alone.
        if (chosen >= 0)
            m_settings->get().setScreenshotShelfID(m_manager->shelves()[chosen].id);
        else if (chosen == -2)
            m_settings->get().setScreenshotShelfID(QUuid::createUuid());
        m_settings->get().setScreenshotUseTempShelf(useTempShelf);

        // Two separate deliveries: the second has to find the shelf that the first one used or
        // made, not make another.
        QVERIFY(touch(inFolder("one.png")));
        reportFolderChange();
        QVERIFY(touch(inFolder("two.png")));
        reportFolderChange();

        const QList<Shelf>& now = m_manager->shelves();
        // A receiver at or past the end means a new shelf: with {"A"} and receiver 1, 1 >= 1 holds
        // and two shelves are expected. A receiver of -1 creates nothing and matches no index in
        // the loop, so every shelf must stay empty.
        const bool created = receiver >= shelves.size();
        QCOMPARE(now.size(), shelves.size() + (created ? 1 : 0));
        for (qsizetype i = 0; i < now.size(); ++i) {
            QCOMPARE(now[i].files.size(), i == receiver ? 2 : 0);
        }
        if (created) {
            QCOMPARE(now.last().name, "Screenshots");
            QCOMPARE(now.last().icon, "photo");
        }
        // Only a shelf made for screenshots asks for its window, once.
        QCOMPARE(openedShelves(), created ? QList<QUuid>{now.last().id} : QList<QUuid>());
    }

    void notificationPath_data() {
        // In texts, %1 is the watched folder and %2 a folder beside it; "url:" makes a URL value.
        QTest::addColumn<QVariantMap>("userInfo");
        // The rows marked true include a hidden file and a text file: a reported file skips the
        // name rules of the folder watch. It must still exist and lie inside the watched folder.
        QTest::addColumn<bool>("added");
        QTest::newRow("path") << QVariantMap{{"NSFilePath", "%1/shot.png"}} << true;
        QTest::newRow("URL value") << QVariantMap{{"NSImageURL", "url:file://%1/shot.png"}} << true;
        QTest::newRow("URL text") << QVariantMap{{"NSImageURL", "file://%1/shot.png"}} << true;
        // The second path is a real file outside the folder, so reading NSFilePath first would add
        // nothing and fail the row.
        QTest::newRow("image URL first")
            << QVariantMap{{"NSImageURL", "%1/shot.png"}, {"NSFilePath", "%2/x.png"}} << true;
        // An empty text, or in the row after this one a number, counts as no entry, and the search
        // goes on to NSFilePath.
        QTest::newRow("empty image URL")
            << QVariantMap{{"NSImageURL", ""}, {"NSFilePath", "%1/shot.png"}} << true;
        QTest::newRow("other type") << QVariantMap{{"NSImageURL", 42}, {"NSFilePath", "%1/shot.png"}} << true;
        QTest::newRow("hidden file") << QVariantMap{{"NSFilePath", "%1/.hidden.png"}} << true;
        QTest::newRow("any extension") << QVariantMap{{"NSFilePath", "%1/notes.txt"}} << true;
        QTest::newRow("nothing usable") << QVariantMap{{"NSImageURL", ""}, {"other", "%1/shot.png"}} << false;
        QTest::newRow("missing file") << QVariantMap{{"NSFilePath", "%1/none.png"}} << false;
        QTest::newRow("outside the folder") << QVariantMap{{"NSFilePath", "%2/x.png"}} << false;
        // The text begins with the watched folder, yet the file lies beside it; comparing the
        // start of the path would not be enough. The next row does the same through a symbolic
        // link.
        QTest::newRow("out through ..") << QVariantMap{{"NSFilePath", "%1/../beside/x.png"}} << false;
        QTest::newRow("out through a link") << QVariantMap{{"NSFilePath", "%1/link.png"}} << false;
        QTest::newRow("the folder itself") << QVariantMap{{"NSFilePath", "%1"}} << false;
        QTest::newRow("web address") << QVariantMap{{"NSImageURL", "url:https://example.com/x.png"}} << false;
    }

    void notificationPath() {
        QFETCH(QVariantMap, userInfo);
        QFETCH(bool, added);
        makeShelves({"Mine"});
        m_settings->get().setScreenshotUseTempShelf(false);
        const QString beside = QDir::cleanPath(m_dir->filePath("beside"));
        QVERIFY(QDir().mkdir(beside));
        // x.png is created too, so the rows that point outside the folder are refused for their
        // place and not because the file is missing.
        for (const QString& path :
             {inFolder("shot.png"), inFolder(".hidden.png"), inFolder("notes.txt"), beside + "/x.png"})
            QVERIFY(touch(path));
        QVERIFY(QFile::link(beside + "/x.png", inFolder("link.png")));
        // All these files are now in the snapshot, so whatever reaches the shelf came through the
        // notification.
        restart();

        QVariantMap report;
        for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) {
            QVariant value = it.value();
            // Only texts are filled in; the number 42 passes through as it is.
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString().replace("%1", m_folder).replace("%2", beside);
                // mid(4) cuts off "url:", so the entry holds a QUrl and not a text.
                value = text.startsWith("url:") ? QVariant(QUrl(text.mid(4))) : QVariant(text);
            }
            report.insert(it.key(), value);
        }
        postScreenshot(report);
        clock().advance(500);
        settle();
        QCOMPARE(fileNames(m_manager->shelves()).size(), added ? 1 : 0);
    }

    // These rows test only how the entries are read. The paths need not exist, as nothing is
    // delivered.
    void screenshotURL_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("none") << QVariantMap() << QUrl();
        QTest::newRow("path") << QVariantMap{{"NSFilePath", "/s/a.png"}} << QUrl::fromLocalFile("/s/a.png");
        // The text is read as a URL, so %20 becomes a space in the path.
        QTest::newRow("encoded URL text")
            << QVariantMap{{"NSFilePath", "file:///s/a%20b.png"}} << QUrl::fromLocalFile("/s/a b.png");
        // A URL text that does not parse ends the search: the next entry is not tried.
        QTest::newRow("bad URL text")
            << QVariantMap{{"NSImageURL", "file://a b/%zz"}, {"NSFilePath", "/s/a.png"}} << QUrl();
    }

    void screenshotURL() {
        QFETCH(QVariantMap, userInfo);
        QFETCH(QUrl, url);
        // No answer is compared as an empty URL, which is what the rows without a usable entry
        // expect.
        QCOMPARE(ScreenshotWatcher::screenshotURL(userInfo).value_or(QUrl()), url);
    }
};

// The tests need an event loop for the folder watch but no windows, so they run without a display.
QTEST_GUILESS_MAIN(TestScreenshotWatcher)
#include "tst_screenshotwatcher.moc"
