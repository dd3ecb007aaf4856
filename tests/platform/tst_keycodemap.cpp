#include "platform/KeyCodeMap.h"

#include <QTest>

#include <optional>

// Stored macOS key codes name keys by their position; on X11 they must reach the key at that position,
// and the recorder must read a pressed key back to the same code.
class TestKeyCodeMap final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positions_data() {
        QTest::addColumn<quint32>("mac");
        QTest::addColumn<quint32>("x11");
        // Letters, digits and punctuation keep their US-layout places; the named keys theirs.
        QTest::newRow("A") << 0u << 38u;
        QTest::newRow("D") << 2u << 40u;
        QTest::newRow("Z") << 6u << 52u;
        QTest::newRow("Q") << 12u << 24u;
        QTest::newRow("1") << 18u << 10u;
        QTest::newRow("6 (before 5 on macOS)") << 22u << 15u;
        QTest::newRow("5") << 23u << 14u;
        QTest::newRow("0") << 29u << 19u;
        QTest::newRow("`") << 50u << 49u;
        QTest::newRow("ISO key left of Z") << 10u << 94u;
        QTest::newRow("Return") << 36u << 36u;
        QTest::newRow("Tab") << 48u << 23u;
        QTest::newRow("Space") << 49u << 65u;
        QTest::newRow("Delete (Backspace)") << 51u << 22u;
        QTest::newRow("Escape") << 53u << 9u;
        QTest::newRow("Forward Delete") << 117u << 119u;
        QTest::newRow("Help (Insert)") << 114u << 118u;
        QTest::newRow("Home") << 115u << 110u;
        QTest::newRow("Page Down") << 121u << 117u;
        QTest::newRow("Left") << 123u << 113u;
        QTest::newRow("Up") << 126u << 111u;
        QTest::newRow("F1") << 122u << 67u;
        QTest::newRow("F5") << 96u << 71u;
        QTest::newRow("F10") << 109u << 76u;
        QTest::newRow("F11") << 103u << 95u;
        QTest::newRow("F12") << 111u << 96u;
        QTest::newRow("F13") << 105u << 191u;
        QTest::newRow("F20") << 90u << 198u;
        QTest::newRow("Num1") << 83u << 87u;
        QTest::newRow("Num Enter") << 76u << 104u;
        QTest::newRow("Num*") << 67u << 63u;
        QTest::newRow("Control") << 59u << 37u;
        QTest::newRow("Option (Alt)") << 58u << 64u;
        QTest::newRow("Command (Super)") << 55u << 133u;
        QTest::newRow("right Command") << 54u << 134u;
        QTest::newRow("Shift") << 56u << 50u;
        QTest::newRow("Caps Lock") << 57u << 66u;
    }
    void positions() {
        QFETCH(quint32, mac);
        QFETCH(quint32, x11);
        QCOMPARE(KeyCodeMap::x11KeyCode(mac), std::optional<quint32>(x11));
        QCOMPARE(KeyCodeMap::macKeyCode(x11), std::optional<quint32>(mac));
    }

    void unknownKeys() {
        // 52 and 66 are no keys on macOS; the fn key has no X key code; X key codes start at 8.
        for (const quint32 mac : {52u, 66u, 63u, 127u, 100000u})
            QCOMPARE(KeyCodeMap::x11KeyCode(mac), std::nullopt);
        for (const quint32 x11 : {0u, 7u, 8u, 255u})
            QCOMPARE(KeyCodeMap::macKeyCode(x11), std::nullopt);
    }

    // Every code both ways: no two macOS codes share a key.
    void mappingIsOneToOne() {
        for (quint32 mac = 0; mac < 128; ++mac) {
            if (const std::optional<quint32> x11 = KeyCodeMap::x11KeyCode(mac))
                QCOMPARE(KeyCodeMap::macKeyCode(*x11), std::optional<quint32>(mac));
        }
    }

    // Key events without an X key code (another platform plugin) are read from the Qt key.
    void qtKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<std::optional<quint32>>("mac");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false << std::optional<quint32>(51);
        QTest::newRow("Delete") << int(Qt::Key_Delete) << false << std::optional<quint32>(117);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << std::optional<quint32>(53);
        QTest::newRow("D") << int(Qt::Key_D) << false << std::optional<quint32>(2);
        QTest::newRow("shifted 5") << int(Qt::Key_Percent) << false << std::optional<quint32>(23);
        QTest::newRow("F5") << int(Qt::Key_F5) << false << std::optional<quint32>(96);
        QTest::newRow("F20") << int(Qt::Key_F20) << false << std::optional<quint32>(90);
        QTest::newRow("1") << int(Qt::Key_1) << false << std::optional<quint32>(18);
        QTest::newRow("keypad 1") << int(Qt::Key_1) << true << std::optional<quint32>(83);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true << std::optional<quint32>(76);
        QTest::newRow("Meta") << int(Qt::Key_Meta) << false << std::optional<quint32>(55);
        QTest::newRow("unknown") << int(Qt::Key_MediaPlay) << false << std::optional<quint32>();
    }
    void qtKeys() {
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(std::optional<quint32>, mac);
        QCOMPARE(KeyCodeMap::macKeyCodeForQtKey(key, keypad), mac);
    }
};

QTEST_GUILESS_MAIN(TestKeyCodeMap)
#include "tst_keycodemap.moc"
