#include "ScopedTestSettings.h"
#include "hotkeys/HotkeyManager.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString kA = QStringLiteral("1111AAAA-1111-1111-1111-11111111111F");
const QString kB = QStringLiteral("22222222-2222-2222-2222-222222222222");
const QString kGone = QStringLiteral("00000000-0000-0000-0000-000000000001");
const KeyCombo kOne{18, 0x40000};
const KeyCombo kTwo{19, 0x40000};
using Action = HotkeyManager::Action;
} // namespace

class TestHotkeyManager : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedManualScheduler> m_scheduler;
    std::unique_ptr<ScopedTestSettings> m_settings;
    int m_files = 0;

    // (identifier, action, shelf key) of every registration.
    static QStringList describe() {
        QStringList out;
        for (const auto& r : HotkeyManager::shared().registrations())
            out.append(QStringLiteral("%1 %2 %3 %4")
                           .arg(r.identifier)
                           .arg(int(r.action))
                           .arg(r.combo.displayText())
                           .arg(r.shelfID ? AppSettings::shelfKey(*r.shelfID) : QStringLiteral("-")));
        return out;
    }

private Q_SLOTS:
    void init() {
        m_scheduler = std::make_unique<ScopedManualScheduler>();
        m_settings =
            std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_files)));
        HotkeyManager::shared().setExistingShelfKeysQuery([] { return QSet<QString>{kA, kB}; });
    }

    void cleanup() {
        HotkeyManager::shared().setExistingShelfKeysQuery({});
        m_settings.reset();
        m_scheduler.reset();
    }

    void globalOrderAndIdentifiers() {
        m_settings->get().setCustomTuckRightCombo(KeyCombo{124, 0x40000});
        m_settings->get().setCustomNewShelfCombo(kTwo);
        m_settings->get().setCustomShowAllCombo(kOne);
        QCOMPARE(describe(), (QStringList{"1000 0 ⌃1 -", "1001 1 ⌃2 -", "1002 3 ⌃→ -"}));
        // Again: the same registrations with the same identifiers.
        HotkeyManager::shared().registerAll();
        QCOMPARE(describe(), (QStringList{"1000 0 ⌃1 -", "1001 1 ⌃2 -", "1002 3 ⌃→ -"}));
    }

    void firstClaimantWins() {
        m_settings->get().setCustomShowAllCombo(kOne);
        m_settings->get().setCustomTuckLeftCombo(kOne);
        // Shelf B sorts after A; the deleted shelf's entry takes nothing.
        m_settings->get().setCustomShelfCombos({{kB, kTwo}, {kA, kTwo}, {kGone, KeyCombo{20, 0x40000}}});
        QCOMPARE(describe(), (QStringList{"1000 0 ⌃1 -", QStringLiteral("1001 4 ⌃2 ") + kA}));

        m_settings->get().setCustomShelfCombos({{kGone, kTwo}, {kB, kTwo}, {kA, kOne}});
        QCOMPARE(describe(), (QStringList{"1000 0 ⌃1 -", QStringLiteral("1001 4 ⌃2 ") + kB}));
    }

    void noShelfModelNoShelfKeys() {
        HotkeyManager::shared().setExistingShelfKeysQuery({});
        m_settings->get().setCustomShelfCombos({{kA, kTwo}});
        m_settings->get().setCustomNewShelfCombo(kOne);
        QCOMPARE(describe(), (QStringList{"1000 1 ⌃1 -"}));
    }

    void keysMatchExactly() {
        // A lower-case key is not the stored form of an existing shelf.
        m_settings->get().setCustomShelfCombos({{kA.toLower(), kTwo}});
        QVERIFY(HotkeyManager::shared().registrations().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHotkeyManager)
#include "tst_hotkeymanager.moc"
