// The real program's global hot keys, pressed with xdotool: a new shelf, show and hide all (also with
// NumLock on), a held key acting once, and a combination another program holds skipped without harm.
#include "RunningBrimvale.h"
#include "X11Probe.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
constexpr quint8 x11D = 40;
constexpr quint16 controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

void xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(p.waitForFinished(10'000));
}
void press(const QString& keys) {
    xdotool({QStringLiteral("key"), keys});
}
qsizetype visibleShelves() {
    return X11Probe::visibleShelfWindowRoles().size();
}

// Another X client; what it grabs, nobody else can.
class OtherClient final {
public:
    OtherClient()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root) {}
    ~OtherClient() { xcb_disconnect(m_c); }
    bool grab(quint8 keycode, quint16 modifiers) {
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, m_root, modifiers, keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return error == nullptr;
    }
    void ungrab(quint8 keycode, quint16 modifiers) {
        xcb_ungrab_key(m_c, keycode, m_root, modifiers);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

} // namespace

class TestHotkeysProgramX11 final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QProcess> m_brimvale;

    // `shelfCombos`: the stored per-shelf keys; the shelves of an earlier start are kept with them.
    void start(const QByteArray& shelfCombos = {}) {
        if (shelfCombos.isEmpty())
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/BrimvaleApp"))
                .removeRecursively();
        // Show or hide all: Ctrl+Alt+D; new shelf: Ctrl+Alt+N; tuck right: Ctrl+Alt+R (macOS key codes 2,
        // 45 and 15).
        const QByteArray combos = "{\"newShelf\":{\"keyCode\":45,\"modifierFlags\":786432},"
                                  "\"showAll\":{\"keyCode\":2,\"modifierFlags\":786432},"
                                  "\"tuckRight\":{\"keyCode\":15,\"modifierFlags\":786432}}";
        QByteArray defaults =
            "{\"hasSeenTutorial\":true,\"customGlobalCombos_json\":{\"$data\":\"" + combos.toBase64() + "\"}";
        if (!shelfCombos.isEmpty())
            defaults += ",\"customShelfCombos_json\":{\"$data\":\"" + shelfCombos.toBase64() + "\"}";
        RunningBrimvale::writeDefaults(defaults + "}");
        m_brimvale = std::make_unique<QProcess>();
        m_brimvale->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        RunningBrimvale::endsWithTest(*m_brimvale);
        m_brimvale->start(QStringLiteral(BRIMVALE_BIN_DIR "/brimvale"), {});
        QVERIFY(m_brimvale->waitForStarted());
    }

    // Presses the new-shelf key until the program, once it has grabbed it, answers with a shelf window.
    // Probing the grab with a grab of our own would take the key from the starting program.
    void newShelfOnceReady() {
        QVERIFY(
            RunningBrimvale::pressUntilNewShelf([] { press(QStringLiteral("ctrl+alt+n")); }, visibleShelves));
        QCOMPARE(visibleShelves(), 1);
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
    }

    void cleanup() {
        RunningBrimvale::quit();
        if (m_brimvale)
            QVERIFY(RunningBrimvale::ended(*m_brimvale));
        m_brimvale.reset();
    }

    void newShelfShowAndHideAll() {
        start();
        newShelfOnceReady();
        // Held down past the X server's repeat delay: one more shelf, not one per repeat.
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+n")});
        QTest::qWait(1200);
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+n")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleShelves(), 2, 10'000);
        QTest::qWait(300);
        QCOMPARE(visibleShelves(), 2);

        // Every shelf visible: the key hides them all; again: they come back.
        press(QStringLiteral("ctrl+alt+d"));
        QTRY_COMPARE_WITH_TIMEOUT(visibleShelves(), 0, 10'000);
        press(QStringLiteral("ctrl+alt+d"));
        QTRY_COMPARE_WITH_TIMEOUT(visibleShelves(), 2, 10'000);
        // With NumLock on the key still works.
        press(QStringLiteral("Num_Lock"));
        press(QStringLiteral("ctrl+alt+d"));
        press(QStringLiteral("Num_Lock"));
        QTRY_COMPARE_WITH_TIMEOUT(visibleShelves(), 0, 10'000);
    }

    // A shelf's own key brings it to the pointer; the tuck-right key then tucks it into the right edge.
    void shelfKeyFliesAndTuckKeyTucks() {
        start();
        newShelfOnceReady();
        const QString role = X11Probe::visibleShelfWindowRoles().value(0);
        const QString id = role.mid(QStringLiteral("brimvale-shelf-").size());
        QVERIFY(!QUuid::fromString(id).isNull());
        RunningBrimvale::quit();
        QVERIFY(RunningBrimvale::ended(*m_brimvale));

        // Ctrl+Alt+F for this shelf (macOS key code 3).
        start("{\"" + id.toLatin1() + "\":{\"keyCode\":3,\"modifierFlags\":786432}}");
        QTRY_COMPARE_WITH_TIMEOUT(visibleShelves(), 1, 20'000);
        const QPoint pointer(700, 600);
        xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())});
        auto shelfFrame = [] {
            const QStringList windows = X11Probe::search(
                {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")});
            for (const QString& w : windows) {
                if (X11Probe::property(w.toULongLong(), QStringLiteral("WM_WINDOW_ROLE"))
                        .contains(QStringLiteral("brimvale-shelf-")))
                    return X11Probe::clientGeometry(w.toULongLong());
            }
            return QRect();
        };
        // Pressed until the program, once it has grabbed the key, answers.
        QElapsedTimer waited;
        waited.start();
        while (!shelfFrame().contains(pointer) && waited.elapsed() < 30'000) {
            press(QStringLiteral("ctrl+alt+f"));
            (void)QTest::qWaitFor([&] { return shelfFrame().contains(pointer); }, 2000);
        }
        const QRect flown = shelfFrame();
        QVERIFY2(flown.contains(pointer), qPrintable(QStringLiteral("shelf at %1,%2 %3x%4")
                                                         .arg(flown.x())
                                                         .arg(flown.y())
                                                         .arg(flown.width())
                                                         .arg(flown.height())));
        // The flight may still be settling when the frame first covers the pointer.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(shelfFrame().center().x() - pointer.x()) <= 2, 5'000);

        press(QStringLiteral("ctrl+alt+r"));
        xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
        const int screenWidth = 1920;
        QTRY_VERIFY_WITH_TIMEOUT(shelfFrame().width() == 24 && shelfFrame().right() == screenWidth - 1,
                                 10'000);
    }

    // Another program holds the show-all combination: the program starts without complaint, the other
    // keys work, and the held one stays the other program's.
    void combinationHeldByAnotherProgram() {
        OtherClient other;
        QVERIFY(other.grab(x11D, controlAlt));
        start();
        newShelfOnceReady();
        press(QStringLiteral("ctrl+alt+d"));
        QTest::qWait(500);
        QCOMPARE(visibleShelves(), 1);
        QCOMPARE(m_brimvale->state(), QProcess::Running);
        const QByteArray errors = m_brimvale->readAllStandardError();
        QVERIFY2(!errors.contains("BadAccess") && !errors.contains("rror"), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestHotkeysProgramX11)
#include "tst_hotkeys_program_x11.moc"
