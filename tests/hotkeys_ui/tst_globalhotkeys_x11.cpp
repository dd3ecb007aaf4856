// Grabs on a real X server driven with xdotool: every lock variant, a combination another client holds,
// a held key, a change of the modifier mapping, and a recorder that sees the keys the grabs would take.
#include "ScopedTestSettings.h"
#include "X11Probe.h"
#include "app_ui/GuiServiceWiring.h"
#include "hotkeys/HotkeyManager.h"
#include "hotkeys_ui/HotkeyRecorderField.h"
#include "platform_ui/GlobalHotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr quint32 controlOption = KeyCombo::controlFlag | KeyCombo::optionFlag;
constexpr quint32 keyD = 2;
constexpr quint32 keyE = 14;
constexpr quint8 x11D = 40;
constexpr quint8 x11E = 26;

void xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(p.waitForFinished(10'000));
    QCOMPARE(p.exitCode(), 0);
}
void press(const QString& keys) {
    xdotool({QStringLiteral("key"), keys});
}

// Every key press the X server sends this process, grabbed or not.
class PressCounter final : public QAbstractNativeEventFilter {
public:
    QHash<quint8, int> presses;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS)
            ++presses[static_cast<const xcb_key_press_event_t*>(message)->detail];
        return false;
    }
};

// Another X client, holding keys of its own.
class OtherClient final {
public:
    OtherClient()
        : m_c(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_c); }
    // Grabs the key with exactly these modifiers (no lock variant).
    bool grab(quint8 keycode, quint16 modifiers) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC));
        free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* m_c;
};

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Moves the keys of one modifier to another: the lock modifiers then report other state bits.
bool moveModifier(int from, int to) {
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &free);
    if (!mapping)
        return false;
    const int per = mapping->keycodes_per_modifier;
    QList<xcb_keycode_t> keys(xcb_get_modifier_mapping_keycodes(mapping.get()),
                              xcb_get_modifier_mapping_keycodes(mapping.get()) + 8 * per);
    for (int i = 0; i < per; ++i)
        std::swap(keys[from * per + i], keys[to * per + i]);
    std::unique_ptr<xcb_set_modifier_mapping_reply_t, decltype(&free)> reply(
        xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, quint8(per), keys.constData()),
                                       nullptr),
        &free);
    return reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
}
} // namespace

class TestGlobalHotkeysX11 final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    int m_files = 0;

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
        QVERIFY(GlobalHotkeys::isAvailable());
        GuiServiceWiring::connectHotkeys();
    }

    void init() {
        m_settings =
            std::make_unique<ScopedTestSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_files)));
        HotkeyManager::shared().setExistingShelfKeysQuery([] { return QSet<QString>{}; });
    }

    void cleanup() {
        GlobalHotkeys::shared().ungrabAll();
        m_settings.reset();
    }

    // Whatever lock key is lit, a press acts once.
    void actsOncePerPressWithAnyLock_data() {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("NumLock") << QStringLiteral("Num_Lock");
        QTest::newRow("CapsLock") << QStringLiteral("Caps_Lock");
    }
    void actsOncePerPressWithAnyLock() {
        QFETCH(QString, lock);
        QSignalSpy activated(&GlobalHotkeys::shared(), &GlobalHotkeys::activated);
        QVERIFY(GlobalHotkeys::shared().grab(1000, keyD, controlOption));
        if (!lock.isEmpty())
            press(lock);
        press(QStringLiteral("ctrl+alt+d"));
        press(QStringLiteral("ctrl+alt+d"));
        if (!lock.isEmpty())
            press(lock);
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(activated.at(0).at(0).toUInt(), 1000u);
        // Other modifiers are another combination.
        press(QStringLiteral("ctrl+alt+shift+d"));
        press(QStringLiteral("ctrl+d"));
        QTest::qWait(200);
        QCOMPARE(activated.size(), 2);
    }

    // The X server repeats a held key; the hot key acts once.
    void heldKeyActsOnce() {
        PressCounter counter;
        qApp->installNativeEventFilter(&counter);
        QSignalSpy activated(&GlobalHotkeys::shared(), &GlobalHotkeys::activated);
        QVERIFY(GlobalHotkeys::shared().grab(1000, keyD, controlOption));
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+d")});
        // Held past the server's repeat delay, until it has repeated.
        QTRY_VERIFY_WITH_TIMEOUT(counter.presses.value(x11D) >= 3, 5'000);
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+d")});
        qApp->removeNativeEventFilter(&counter);
        QTRY_COMPARE(activated.size(), 1);
        press(QStringLiteral("ctrl+alt+d"));
        QTRY_COMPARE(activated.size(), 2);
    }

    // A combination another program holds is refused and leaves nothing grabbed; the rest work.
    void heldByAnotherClient() {
        QSignalSpy activated(&GlobalHotkeys::shared(), &GlobalHotkeys::activated);
        {
            OtherClient other;
            QVERIFY(other.grab(x11E, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
            QVERIFY(!GlobalHotkeys::shared().grab(1000, keyE, controlOption));
            QVERIFY(GlobalHotkeys::shared().grab(1001, keyD, controlOption));
            press(QStringLiteral("ctrl+alt+e"));
            press(QStringLiteral("ctrl+alt+d"));
            QTRY_COMPARE(activated.size(), 1);
            QCOMPARE(activated.at(0).at(0).toUInt(), 1001u);
        }
        // Once the other program has gone, the refused combination was not half grabbed: no lock
        // variant of it is left.
        QTest::qWait(100);
        press(QStringLiteral("Caps_Lock"));
        press(QStringLiteral("ctrl+alt+e"));
        press(QStringLiteral("ctrl+alt+d"));
        press(QStringLiteral("Caps_Lock"));
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).at(0).toUInt(), 1001u);
    }

    // Through the hot-key manager: NumLock moved to another modifier is grabbed there too.
    void grabsFollowAModifierMappingChange() {
        QSignalSpy changed(&GlobalHotkeys::shared(), &GlobalHotkeys::keyboardMappingChanged);
        int shown = 0;
        HotkeyManager::shared().setOnShowApp([&] { ++shown; });
        m_settings->get().setCustomShowAllCombo(KeyCombo{keyD, controlOption});
        // NumLock sits on Mod2 (bit 4) in the server's default map; Mod3 is free.
        QVERIFY(moveModifier(4, 5));
        QTRY_COMPARE(changed.size(), 1);
        press(QStringLiteral("Num_Lock"));
        press(QStringLiteral("ctrl+alt+d"));
        press(QStringLiteral("Num_Lock"));
        QVERIFY(moveModifier(4, 5));
        QTRY_COMPARE(shown, 1);
        QTRY_COMPARE(changed.size(), 2);
        HotkeyManager::shared().setOnShowApp({});
    }

    // A recorder records the very combinations that are grabbed; the grabs come back afterwards.
    void recorderSeesGrabbedKeys() {
        int shown = 0;
        HotkeyManager::shared().setOnShowApp([&] { ++shown; });
        m_settings->get().setCustomShowAllCombo(KeyCombo{keyD, controlOption});
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new HotkeyRecorderField(&window);
        layout->addWidget(field);
        std::optional<KeyCombo> recorded;
        int reports = 0;
        field->setOnComboChanged([&](std::optional<KeyCombo> combo) {
            recorded = combo;
            ++reports;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());

        QTest::mouseDClick(field, Qt::LeftButton);
        QVERIFY(field->isRecording());
        QVERIFY(HotkeyManager::shared().grabsSuspended());
        // A bare letter is refused and recording goes on; the grabbed combination is recorded.
        press(QStringLiteral("d"));
        QTest::qWait(100);
        QVERIFY(field->isRecording());
        press(QStringLiteral("ctrl+alt+d"));
        QTRY_COMPARE(reports, 1);
        QCOMPARE(recorded, (std::optional<KeyCombo>(KeyCombo{keyD, controlOption})));
        QVERIFY(!field->isRecording());
        QVERIFY(!HotkeyManager::shared().grabsSuspended());
        QCOMPARE(shown, 0);
        // The grab is back.
        press(QStringLiteral("ctrl+alt+d"));
        QTRY_COMPARE(shown, 1);

        // Super is Command; F5 needs no modifier; BackSpace clears.
        QTest::mouseDClick(field, Qt::LeftButton);
        press(QStringLiteral("super+shift+5"));
        QTRY_COMPARE(reports, 2);
        QCOMPARE(recorded,
                 (std::optional<KeyCombo>(KeyCombo{23, KeyCombo::commandFlag | KeyCombo::shiftFlag})));
        QCOMPARE(field->displayedText(), QStringLiteral("Meta+Shift+5"));
        QTest::mouseDClick(field, Qt::LeftButton);
        press(QStringLiteral("F5"));
        QTRY_COMPARE(reports, 3);
        QCOMPARE(recorded, (std::optional<KeyCombo>(KeyCombo{96, 0})));
        QTest::mouseDClick(field, Qt::LeftButton);
        press(QStringLiteral("BackSpace"));
        QTRY_COMPARE(reports, 4);
        QCOMPARE(recorded, std::nullopt);
        QCOMPARE(field->displayedText(), HotkeyRecorderField::defaultPlaceholder);
        HotkeyManager::shared().setOnShowApp({});
    }
};

QTEST_MAIN(TestGlobalHotkeysX11)
#include "tst_globalhotkeys_x11.moc"
