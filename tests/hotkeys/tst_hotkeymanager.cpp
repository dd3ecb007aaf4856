/*
 * Checks how stored key combinations become numbered registrations, how a pressed number reaches
 * its action, and what a shelf's own key does to hidden, visible and windowless shelves. Changing
 * a setting is enough to rebuild the registrations, so the tests write settings and then read the
 * result or call handleHotKey() with an identifier, which counts up from 1000 in each pass.
 * HotkeyManager is one object for the whole process: init() gives each test fresh settings and a
 * hand-driven clock, and hooks that refer to a test's local variables have to be removed before
 * that test ends.
 */
#include "ScopedTestSettings.h"
#include "hotkeys/HotkeyManager.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/AppPaths.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/InputMonitoring.h"

#include <QDir>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Contains letters on purpose: keysMatchExactly() lower-cases it to get a different key, which
// would not work with digits alone. It also sorts before kB, and this decides who wins a shared
// combination.
const QString kA = QStringLiteral("1111AAAA-1111-1111-1111-11111111111F");
const QString kB = QStringLiteral("22222222-2222-2222-2222-222222222222");
// Left out of the existing shelves that init() reports, so it stands for a deleted shelf. It sorts
// before both others and would win every conflict if it were not filtered out.
const QString kGone = QStringLiteral("00000000-0000-0000-0000-000000000001");
// Key code 18 with this modifier is displayed as Ctrl+1, and 19 as Ctrl+2; the expected strings
// below use the displayed form.
const KeyCombo kOne{18, 0x40000};
const KeyCombo kTwo{19, 0x40000};
using Action = HotkeyManager::Action;
} // namespace

// Lets a list of combinations be the type of a test data column, as refusedGrabs_data() needs.
Q_DECLARE_METATYPE(QList<KeyCombo>)

class TestHotkeyManager : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ScopedTestSettings> m_settings;
    // Numbers the settings files d1.json, d2.json and so on, so no test reads what an earlier one
    // stored in the shared folder.
    int m_files = 0;

    // (identifier, action, shelf key) of every registration.
    static QStringList describe() {
        // "1001 4 Ctrl+2 <key>" means identifier 1001, action value 4 and the shelf's key; "-"
        // stands for no shelf. The action is printed as its number, so reordering the enum changes
        // the expected strings.
        QStringList out;
        for (const auto& r : HotkeyManager::shared().registrations())
            out.append(QStringLiteral("%1 %2 %3 %4")
                           .arg(r.identifier)
                           .arg(int(r.action))
                           .arg(r.combo.displayText())
                           .arg(r.shelfID ? AppSettings::shelfKey(*r.shelfID) : QStringLiteral("-")));
        return out;
    }

    // Records the open and highlight notifications about `id` with their "fromHotkey" entry.
    static void observe(QObject* context, QStringList& seen, const QUuid& id) {
        for (const auto& entry : {std::pair{AppNotifications::openSpecificShelf, QStringLiteral("open")},
                                  std::pair{AppNotifications::highlightShelf, QStringLiteral("highlight")}}) {
            // Copied for the lambda, because the entry is gone once the loop ends. The list is
            // captured by reference instead, so callers declare it before the context object,
            // whose destruction ends the observation first.
            const QString word = entry.second;
            EventBus::shared().addObserver(entry.first, context, [&seen, id, word](const Notification& n) {
                // Inside the lambda a failed comparison only leaves the lambda; the test is marked
                // as failed and the notification is not added to the list.
                QCOMPARE(n.uuid(), std::optional<QUuid>(id));
                seen << word + (n.userInfo.value(QStringLiteral("fromHotkey")).toBool()
                                    ? QStringLiteral(" fromHotkey")
                                    : QString());
            });
        }
    }

private Q_SLOTS:
    void init() {
        // Comes before the settings, so that anything they schedule lands on the manual clock.
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_settings =
            std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_files)));
        // Takes the place of a real shelf model: only combinations of these two shelves can be
        // registered.
        HotkeyManager::shared().setExistingShelfKeysQuery([] { return QSet<QString>{kA, kB}; });
    }

    void cleanup() {
        HotkeyManager::shared().setExistingShelfKeysQuery({});
        // Reverse order of init(), so the settings never outlive the scheduler they were created
        // under.
        m_settings.reset();
        m_scheduler.reset();
    }

    void globalOrderAndIdentifiers() {
        // Set in the opposite order to the expected result: registration follows a fixed order of
        // actions, not the order in which the settings were made.
        m_settings->get().setCustomTuckRightCombo(KeyCombo{124, 0x40000});
        m_settings->get().setCustomNewShelfCombo(kTwo);
        m_settings->get().setCustomShowAllCombo(kOne);
        QCOMPARE(describe(), (QStringList{"1000 0 Ctrl+1 -", "1001 1 Ctrl+2 -", "1002 3 Ctrl+Right -"}));
        // Again: the same registrations with the same identifiers.
        HotkeyManager::shared().registerAll();
        // A new pass starts at 1000 again instead of going on with 1003.
        QCOMPARE(describe(), (QStringList{"1000 0 Ctrl+1 -", "1001 1 Ctrl+2 -", "1002 3 Ctrl+Right -"}));
    }

    void firstClaimantWins() {
        m_settings->get().setCustomShowAllCombo(kOne);
        // Show all already holds this combination, so tuck left gets neither a registration nor an
        // identifier, and the next accepted one is 1001.
        m_settings->get().setCustomTuckLeftCombo(kOne);
        // Shelf B sorts after A; the deleted shelf's entry takes nothing.
        m_settings->get().setCustomShelfCombos({{kB, kTwo}, {kA, kTwo}, {kGone, KeyCombo{20, 0x40000}}});
        QCOMPARE(describe(), (QStringList{"1000 0 Ctrl+1 -", QStringLiteral("1001 4 Ctrl+2 ") + kA}));

        // Shelf A now loses Ctrl+1 to show all. The deleted shelf sorts first for Ctrl+2 but is
        // skipped, so that combination goes to B.
        m_settings->get().setCustomShelfCombos({{kGone, kTwo}, {kB, kTwo}, {kA, kOne}});
        QCOMPARE(describe(), (QStringList{"1000 0 Ctrl+1 -", QStringLiteral("1001 4 Ctrl+2 ") + kB}));
    }

    void noShelfModelNoShelfKeys() {
        // With nothing to confirm that shelf A exists, its stored combination is left out, while
        // the global action still gets 1000.
        HotkeyManager::shared().setExistingShelfKeysQuery({});
        m_settings->get().setCustomShelfCombos({{kA, kTwo}});
        m_settings->get().setCustomNewShelfCombo(kOne);
        QCOMPARE(describe(), (QStringList{"1000 1 Ctrl+1 -"}));
    }

    // The system refuses some combinations: they stay taken for the pass, and their identifier goes to
    // the next one that is accepted.
    void refusedGrabs_data() {
        QTest::addColumn<QList<KeyCombo>>("refused");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QList<KeyCombo>{}
                              << QStringList{"1000 0 Ctrl+1 -", "1001 1 Ctrl+2 -", "1002 3 Ctrl+3 -",
                                             QStringLiteral("1003 4 Ctrl+4 ") + kA};
        // Ctrl+2 is refused, so new shelf drops out and identifier 1001 passes to tuck right,
        // leaving no gap in the numbers.
        QTest::newRow("between two accepted")
            << QList<KeyCombo>{kTwo}
            << QStringList{"1000 0 Ctrl+1 -", "1001 3 Ctrl+3 -", QStringLiteral("1002 4 Ctrl+4 ") + kA};
        // Shelf B wants show all's combination: refused for show all, still not B's.
        QTest::newRow("first claimant refused")
            << QList<KeyCombo>{kOne}
            << QStringList{"1000 1 Ctrl+2 -", "1001 3 Ctrl+3 -", QStringLiteral("1002 4 Ctrl+4 ") + kA};
        QTest::newRow("all") << QList<KeyCombo>{kOne, kTwo, KeyCombo{20, 0x40000}, KeyCombo{21, 0x40000}}
                             << QStringList{};
    }
    void refusedGrabs() {
        QFETCH(QList<KeyCombo>, refused);
        QFETCH(QStringList, expected);
        QList<quint32> grabbed;
        int ungrabs = 0;
        // The grabber is a pair of functions: one tries to take a single combination and reports
        // whether that worked, the other releases everything.
        HotkeyManager::shared().setGrabber({[&](quint32 id, const KeyCombo& combo) {
                                                if (refused.contains(combo))
                                                    return false;
                                                grabbed.append(id);
                                                return true;
                                            },
                                            [&] { ++ungrabs; }});
        AppSettings& settings = m_settings->get();
        settings.setCustomShowAllCombo(kOne);
        settings.setCustomNewShelfCombo(kTwo);
        settings.setCustomTuckRightCombo(KeyCombo{20, 0x40000});
        // Each setter above has already caused a pass of its own, so the counters are cleared to
        // measure only the pass that follows.
        ungrabs = 0;
        grabbed.clear();
        settings.setCustomShelfCombos({{kB, kOne}, {kA, KeyCombo{21, 0x40000}}});
        QCOMPARE(describe(), expected);
        // A pass releases the old grabs once, before it takes the new ones, however many
        // combinations are refused.
        QCOMPARE(ungrabs, 1);
        QCOMPARE(grabbed.size(), expected.size());
        // The functions refer to local variables of this test, and the manager lives on after it.
        // Without a grabber, as in the other tests, combinations count as accepted.
        HotkeyManager::shared().setGrabber({});
    }

    // A press reaches the action of its identifier only.
    void dispatchByIdentifier() {
        int shown = 0;
        int created = 0;
        HotkeyManager& hotkeys = HotkeyManager::shared();
        // The only registration so far, so new shelf holds 1000 until show all is set; that one
        // comes first in the order and moves new shelf to 1001.
        m_settings->get().setCustomNewShelfCombo(kTwo);
        // Before the application sets its action, the key does nothing.
        hotkeys.handleHotKey(1000);
        m_settings->get().setCustomShowAllCombo(kOne);
        hotkeys.setOnShowApp([&] { ++shown; });
        hotkeys.setOnNewShelf([&] { ++created; });
        hotkeys.handleHotKey(1001);
        hotkeys.handleHotKey(1001);
        hotkeys.handleHotKey(1000);
        // Neither 0 nor 1002 is registered, so both presses must be ignored and the counts below
        // stay at one and two.
        hotkeys.handleHotKey(0);
        hotkeys.handleHotKey(1002);
        QCOMPARE(shown, 1);
        QCOMPARE(created, 2);
        hotkeys.setOnShowApp({});
        hotkeys.setOnNewShelf({});
    }

    // While a recorder records, nothing is grabbed; afterwards everything is grabbed again.
    void suspendedWhileRecording() {
        QList<KeyCombo> grabbed;
        int ungrabs = 0;
        HotkeyManager& hotkeys = HotkeyManager::shared();
        hotkeys.setGrabber({[&](quint32, const KeyCombo& combo) {
                                grabbed.append(combo);
                                return true;
                            },
                            [&] {
                                // Clearing the list here keeps it equal to what is held at the
                                // moment, not to everything that was ever grabbed.
                                ++ungrabs;
                                grabbed.clear();
                            }});
        m_settings->get().setCustomShowAllCombo(kOne);
        QCOMPARE(grabbed, QList<KeyCombo>{kOne});
        // Suspensions are counted: after two of them the first resume still grabs nothing, and
        // only the second one does.
        hotkeys.suspendGrabs();
        hotkeys.suspendGrabs();
        QVERIFY(grabbed.isEmpty());
        // A combination stored meanwhile is grabbed on resuming.
        m_settings->get().setCustomNewShelfCombo(kTwo);
        QVERIFY(grabbed.isEmpty());
        hotkeys.resumeGrabs();
        QVERIFY(grabbed.isEmpty());
        hotkeys.resumeGrabs();
        QCOMPARE(grabbed, (QList<KeyCombo>{kOne, kTwo}));
        // A resume with no suspension left changes nothing, so the list has no combination twice.
        hotkeys.resumeGrabs();
        QCOMPARE(grabbed, (QList<KeyCombo>{kOne, kTwo}));
        hotkeys.setGrabber({});
    }

    // A per-shelf key: a hidden shelf is shown for this cycle; a shelf with a window flies at once.
    void shelfKeyFlies_data() {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("shown") << false << QStringList{"active", "highlight fromHotkey"};
        // The request to hide the shelf again is made before it is shown, and only a shelf that
        // was hidden is also brought to the front.
        QTest::newRow("hidden") << true
                                << QStringList{"rehide", "unhidden", "front", "active",
                                               "highlight fromHotkey"};
    }
    void shelfKeyFlies() {
        QFETCH(bool, hidden);
        QFETCH(QStringList, expected);
        // Removes stored data, so the manager does not start with shelves left by an earlier row.
        QDir(AppPaths::applicationSupport()).removeRecursively();
        ShelfManager manager;
        const Shelf shelf = Shelf::create(QStringLiteral("A"), {}, QStringLiteral("star"));
        manager.appendShelf(shelf);
        if (hidden)
            manager.hideShelf(shelf.id);
        QStringList seen;
        QObject context;
        // Connected after the shelf was hidden, and adds a word only when the shelf is no longer
        // among the hidden ones, so just the showing is recorded.
        connect(&manager, &ShelfManager::userHiddenShelfIDsChanged, &context, [&] {
            if (!manager.userHiddenShelfIDs().contains(shelf.id))
                seen << QStringLiteral("unhidden");
        });
        observe(&context, seen, shelf.id);
        HotkeyManager::ShelfWindowHooks hooks;
        hooks.hasWindow = [&](const QUuid& id) { return id == shelf.id; };
        hooks.orderFront = [&](const QUuid&) { seen << QStringLiteral("front"); };
        hooks.makeActive = [&](const QUuid&) { seen << QStringLiteral("active"); };
        hooks.rehideAfterHotkeyCycle = [&](const QUuid&) { seen << QStringLiteral("rehide"); };
        HotkeyManager::shared().setShelfWindowHooks(hooks);
        // With no query set, the shelves come from the manager created above, whose shelf has a
        // random id that init()'s fixed pair does not contain.
        HotkeyManager::shared().setExistingShelfKeysQuery({});
        m_settings->get().setCustomShelfCombos({{AppSettings::shelfKey(shelf.id), kOne}});
        HotkeyManager::shared().handleHotKey(1000);
        QCOMPARE(seen, expected);
        HotkeyManager::shared().setShelfWindowHooks({});
    }

    // Without a window the shelf is opened, then looked for every 50 ms; it flies as soon as its
    // window is there, or after 20 retries anyway.
    void shelfKeyWaitsForItsWindow_data() {
        QTest::addColumn<int>("windowAfterMs");
        QTest::addColumn<int>("flownAfterMs");
        // The checks fall at 50, 100 and 150 ms, so a window that appears at 120 ms is first
        // noticed at 150.
        QTest::newRow("window after 120 ms") << 120 << 150;
        // 20 retries of 50 ms make 1000 ms.
        QTest::newRow("never") << -1 << 1000;
    }
    void shelfKeyWaitsForItsWindow() {
        QFETCH(int, windowAfterMs);
        QFETCH(int, flownAfterMs);
        const QUuid id = QUuid::fromString(kA);
        bool window = false;
        HotkeyManager::ShelfWindowHooks hooks;
        hooks.hasWindow = [&](const QUuid&) { return window; };
        HotkeyManager::shared().setShelfWindowHooks(hooks);
        m_settings->get().setCustomShelfCombos({{kA, kOne}});
        QStringList seen;
        QObject context;
        observe(&context, seen, id);
        HotkeyManager::shared().handleHotKey(1000);
        QCOMPARE(seen, QStringList{"open fromHotkey"});
        int elapsed = 0;
        // Steps of 10 ms are finer than the 50 ms retries, so the measured time is exact. The
        // limit ends the loop if the shelf never flies.
        while (seen.size() == 1 && elapsed < 5000) {
            m_scheduler->get().advance(10);
            elapsed += 10;
            // Updated after the clock has moved, so the window is visible from the next step on; a
            // negative time means it never appears.
            window = windowAfterMs >= 0 && elapsed >= windowAfterMs;
        }
        QCOMPARE(seen, (QStringList{"open fromHotkey", "highlight fromHotkey"}));
        QCOMPARE(elapsed, flownAfterMs);
        // No retry may be left waiting once the shelf has flown.
        QCOMPARE(m_scheduler->get().pendingCount(), 0);
        HotkeyManager::shared().setShelfWindowHooks({});
    }

    void tuckKeys_data() {
        QTest::addColumn<bool>("hooked");
        QTest::addColumn<bool>("hasTarget");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("target") << true << true << QStringList{"left A", "right A"};
        QTest::newRow("no target") << true << false << QStringList{};
        // The hooks stay empty here, so the keys are registered but a press has nothing to call
        // and must pass without effect.
        QTest::newRow("not connected") << false << true << QStringList{};
    }
    void tuckKeys() {
        QFETCH(bool, hooked);
        QFETCH(bool, hasTarget);
        QFETCH(QStringList, expected);
        QStringList seen;
        HotkeyManager::ShelfWindowHooks hooks;
        if (hooked) {
            hooks.targetShelfForHotkey = [&]() -> std::optional<QUuid> {
                return hasTarget ? std::optional<QUuid>(QUuid::fromString(kA)) : std::nullopt;
            };
            hooks.setTuckEdge = [&](std::optional<TuckEdge> edge, const QUuid& id) {
                seen << rawValue(*edge) + (id == QUuid::fromString(kA) ? QStringLiteral(" A") : QString());
            };
        }
        HotkeyManager::shared().setShelfWindowHooks(hooks);
        m_settings->get().setCustomTuckLeftCombo(kOne);
        m_settings->get().setCustomTuckRightCombo(kTwo);
        // Tuck left is registered before tuck right, so they hold 1000 and 1001.
        HotkeyManager::shared().handleHotKey(1000);
        HotkeyManager::shared().handleHotKey(1001);
        QCOMPARE(seen, expected);
        HotkeyManager::shared().setShelfWindowHooks({});
    }

    // On X11 the permission is granted and the flag follows; nothing else happens.
    void inputMonitoringFollowsTheSession() {
        // Starts as true, so the first refresh has to write false and cannot pass by leaving the
        // flag alone.
        m_settings->get().setInputMonitoringGranted(true);
        // With the session type unset, the two display variables are what is left to tell Wayland
        // from X11.
        qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(qputenv("WAYLAND_DISPLAY", "wayland-0"));
        QCOMPARE(InputMonitoring::refreshGranted(), false);
        QCOMPARE(m_settings->get().inputMonitoringGranted(), false);
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DISPLAY", ":99");
        QCOMPARE(InputMonitoring::refreshGranted(), true);
        QCOMPARE(m_settings->get().inputMonitoringGranted(), true);
    }

    void keysMatchExactly() {
        // A lower-case key is not the stored form of an existing shelf.
        m_settings->get().setCustomShelfCombos({{kA.toLower(), kTwo}});
        QVERIFY(HotkeyManager::shared().registrations().isEmpty());
    }
};

// Runs with a core application only, so no display is needed; key grabs are replaced by test
// functions where they matter.
QTEST_GUILESS_MAIN(TestHotkeyManager)
#include "tst_hotkeymanager.moc"
