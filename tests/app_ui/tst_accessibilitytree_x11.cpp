// What a screen reader reads of the program's windows: the tree AT-SPI hands to a reader, read from
// this program by a small script through the same library screen readers use (python3-gi's Atspi).
// The windows are the program's own, opened as the user opens them, all at once: a shelf window with
// its customizer, the shelf list, the settings window, the conversion window, Quick Look, the tutorial
// and the update window.
#include "MediaFixtures.h"

#include "app_ui/ShelfListPopup.h"
#include "app_ui/ShelfView.h"
#include "app_ui/UpdateWindow.h"
#include "model/ShelfManager.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsView.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/PreviewPanel.h"
#include "shelf_ui/QuickLook.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfFileContextMenu.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tutorial_ui/TutorialWindowController.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
struct Node {
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
};

// The top-level windows of the tree, each with the nodes under it (itself first).
using Windows = QList<QList<Node>>;

Windows readTree(const QByteArray& output) {
    Windows windows;
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        Node node{object.value(QStringLiteral("depth")).toInt(),
                  object.value(QStringLiteral("role")).toString(),
                  object.value(QStringLiteral("name")).toString(),
                  object.value(QStringLiteral("states")).toVariant().toStringList()};
        if (node.depth == 0)
            windows.append(QList<Node>());
        if (!windows.isEmpty())
            windows.last().append(node);
    }
    return windows;
}

QString describe(const Node& node) {
    return QStringLiteral("%1 \"%2\"").arg(node.role, node.name);
}
} // namespace

class TestAccessibilityTreeX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ShelfManager> m_manager;
    ShelfProgressState m_progress;
    QPointer<ShelfWindowView> m_shelf;
    std::unique_ptr<ShelfListPopup> m_shelfList;
    QPointer<QMenu> m_fileMenu;
    std::unique_ptr<SettingsView> m_settings;
    std::unique_ptr<UpdateWindow> m_update;
    Windows m_windows;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    const QList<Node>* window(const QString& name) const {
        for (const QList<Node>& nodes : m_windows) {
            if (nodes.first().name == name)
                return &nodes;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Starts the accessibility bus (at-spi2-core's launcher, by D-Bus activation), which Qt joins as
        // soon as it appears.
        const QDBusMessage started = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        QVERIFY2(started.type() == QDBusMessage::ReplyMessage, qPrintable(started.errorMessage()));
        QVERIFY(m_dir.isValid());
        // Six files: a text, a picture, a sound, a film and two more texts.
        for (const char* name : {"notes.txt", "a.txt", "b.txt"}) {
            QFile text(file(QString::fromLatin1(name)));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("Remember the milk.\n");
        }
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(file(QStringLiteral("photo.png"))));
        QVERIFY(fixtures::writeAudio(file(QStringLiteral("tone.wav")), {}));
        QVERIFY(fixtures::writeVideo(file(QStringLiteral("clip.mp4")), {}));
        QList<ShelfFile> files;
        for (const char* name : {"notes.txt", "photo.png", "tone.wav", "clip.mp4", "a.txt", "b.txt"})
            files.append({QUuid::createUuid(), QUrl::fromLocalFile(file(QString::fromLatin1(name))),
                          std::nullopt, std::nullopt});

        AppSettings& settings = AppSettings::shared();
        settings.setTheme(AppTheme::onyx);
        // N with Control and Option (Alt).
        settings.setNewShelfCombo(KeyCombo{45, KeyCombo::controlFlag | KeyCombo::optionFlag});
        m_manager = std::make_unique<ShelfManager>();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(0, 122, 255)),
                                    QStringLiteral("music.note"));
        shelf.files = files;
        m_manager->appendShelf(shelf);

        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(200, 200), DesktopScreens::primaryGeometry());
        m_shelf = new ShelfWindowView(shelf.id);
        m_shelf->show();
        m_shelf->setShowCustomizer(true);

        m_settings = std::make_unique<SettingsView>(*m_manager);
        m_settings->show();
        for (int pane = 0; pane < m_settings->tabs()->count(); ++pane)
            m_settings->pane(pane);

        ConversionOptionsWindowController::shared().show(files, shelf.name, &m_progress, {}, std::nullopt);
        QWidget* conversion = ConversionOptionsWindowController::shared().panel();
        QTRY_VERIFY_WITH_TIMEOUT(conversion->findChild<QAbstractButton*>(QStringLiteral("chooseFolder")),
                                 20000);

        TutorialWindowController::shared().show({});
        m_update = std::make_unique<UpdateWindow>(
            AppcastItem{QStringLiteral("2"), QStringLiteral("2.0"),
                        QUrl(QStringLiteral("https://example.org/brimvale.tar.gz")),
                        QStringLiteral("Faster.")},
            QStringLiteral("1.0"));
        m_update->show();

        QuickLook::toggleQuickLook({QUrl::fromLocalFile(file(QStringLiteral("notes.txt")))}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(QuickLook::panel() && QuickLook::panel()->shownKind(), 10000);

        // Last: the list and the menu are popups, which close when another window takes the pointer or the
        // program stops being the active one. The window manager activates a window as it maps, so every
        // other one is mapped first; it may still move the focus once more after that, so the two are
        // opened again if that closed them.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        QVERIFY(QTest::qWaitForWindowExposed(m_shelf));
        m_shelfList = std::make_unique<ShelfListPopup>(new ShelfView(*m_manager, ShelfView::Environment{}));
        QStringList deactivations;
        const QMetaObject::Connection watch = connect(
            qApp, &QGuiApplication::applicationStateChanged, this, [&](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    deactivations << QStringLiteral("the program stopped being the active one");
            });
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow(), 10000);
            m_shelfList->popUp(QRect());
            QVERIFY(QTest::qWaitForWindowExposed(m_shelfList.get()));
            // A file's context menu, open as a person reads it.
            if (!m_fileMenu)
                m_fileMenu = ShelfFileContextMenu::fileContextMenu(*m_shelf->fileArea(),
                                                                   m_manager->shelf(m_shelf->shelfID())->files.first(),
                                                                   m_shelf->fileArea());
            m_fileMenu->popup(QPoint(700, 300));
            QVERIFY(QTest::qWaitForWindowExposed(m_fileMenu));
            QTest::qWait(300);
            if (m_shelfList->isVisible() && m_fileMenu && m_fileMenu->isVisible())
                break;
            if (m_fileMenu)
                m_fileMenu->hide();
            m_shelfList->hide();
        }
        disconnect(watch);
        QVERIFY2(m_shelfList->isVisible() && m_fileMenu && m_fileMenu->isVisible(),
                 qPrintable(QStringLiteral("the shelf list or the file menu closed before it was read, three "
                                           "times: ") +
                            (deactivations.isEmpty() ? QStringLiteral("the program stayed active")
                                                     : deactivations.join(QStringLiteral("; ")))));

        // The reader asks this program over the accessibility bus: the event loop answers while it reads.
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(BRIMVALE_TEST_SUPPORT "/atspi_tree.py"),
                      QString::number(QCoreApplication::applicationPid())});
        QVERIFY(reader.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
        const QByteArray errors = reader.readAllStandardError();
        QVERIFY2(reader.exitCode() == 0, errors.constData());
        m_windows = readTree(reader.readAllStandardOutput());
        QVERIFY(!m_windows.isEmpty());
    }

    void cleanupTestCase() {
        delete m_fileMenu;
        m_shelfList.reset();
        m_update.reset();
        TutorialWindowController::shared().dismiss();
        delete QuickLook::panel();
        delete ConversionOptionsWindowController::shared().panel();
        m_settings.reset();
        delete m_shelf;
        m_manager.reset();
    }

    // Every window is read by its title, in its role.
    void windowsAreNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::newRow("shelf") << QStringLiteral("Inbox") << QStringLiteral("frame");
        QTest::newRow("shelf list") << QStringLiteral("Brimvale") << QStringLiteral("popup menu");
        QTest::newRow("file menu") << QStringLiteral("notes.txt") << QStringLiteral("popup menu");
        QTest::newRow("settings") << QStringLiteral("Settings") << QStringLiteral("frame");
        QTest::newRow("conversion window") << QStringLiteral("Convert Files") << QStringLiteral("dialog");
        QTest::newRow("Quick Look") << QStringLiteral("Quick Look") << QStringLiteral("frame");
        QTest::newRow("tutorial") << QStringLiteral("Tutorial") << QStringLiteral("frame");
        QTest::newRow("update window") << QStringLiteral("Software Update") << QStringLiteral("frame");
    }
    void windowsAreNamed() {
        QFETCH(QString, name);
        QFETCH(QString, role);
        QStringList seen;
        for (const QList<Node>& nodes : std::as_const(m_windows))
            seen << describe(nodes.first());
        const QList<Node>* found = window(name);
        QVERIFY2(found, qPrintable(seen.join(QStringLiteral(", "))));
        QCOMPARE(found->first().role, role);
    }

    // Controls that show a colour, a symbol, a number or a key are read as words a person understands.
    void controlsAreReadAsWords_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        const QString shelf = QStringLiteral("Inbox");
        const QString settings = QStringLiteral("Settings");
        QTest::newRow("colour swatch") << shelf << QStringLiteral("radio button") << QStringLiteral("Blue");
        QTest::newRow("icon choice") << shelf << QStringLiteral("radio button")
                                     << QStringLiteral("Music note");
        QTest::newRow("file count") << shelf << QStringLiteral("label") << QStringLiteral("6 files");
        QTest::newRow("file count in the list")
            << QStringLiteral("Brimvale") << QStringLiteral("label") << QStringLiteral("6 files");
        QTest::newRow("theme tile") << settings << QStringLiteral("radio button")
                                    << QStringLiteral("Theme: Onyx, selected");
        QTest::newRow("other theme tile")
            << settings << QStringLiteral("radio button") << QStringLiteral("Theme: Light");
        QTest::newRow("shortcut recorder")
            << settings << QStringLiteral("text") << QStringLiteral("Shortcut: Ctrl+Alt+N");
        QTest::newRow("line before the shelves")
            << settings << QStringLiteral("list item") << QStringLiteral("Shelves");
        QTest::newRow("conversion option") << QStringLiteral("Convert Files") << QStringLiteral("combo box")
                                           << QStringLiteral("Sample Rate");
        QTest::newRow("settings pane")
            << settings << QStringLiteral("page tab") << QStringLiteral("Appearance");
        QTest::newRow("file menu item")
            << QStringLiteral("notes.txt") << QStringLiteral("menu item") << QStringLiteral("Quick Look");
        QTest::newRow("Quick Look text")
            << QStringLiteral("Quick Look") << QStringLiteral("text") << QStringLiteral("notes.txt");
    }
    void controlsAreReadAsWords() {
        QFETCH(QString, window);
        QFETCH(QString, role);
        QFETCH(QString, name);
        const QList<Node>* nodes = this->window(window);
        QVERIFY(nodes);
        QStringList sameRole;
        for (const Node& node : *nodes) {
            if (node.role == role && node.name == name)
                return;
            if (node.role == role)
                sameRole << node.name;
        }
        QFAIL(qPrintable(
            QStringLiteral("no %1 \"%2\"; named: %3").arg(role, name, sameRole.join(QStringLiteral(" | ")))));
    }

    // Every control shown in these windows has a name, and each settings pane is one page tab.
    void everyControlHasAName() {
        const QStringList controls = {
            QStringLiteral("push button"), QStringLiteral("check box"),  QStringLiteral("radio button"),
            QStringLiteral("combo box"),   QStringLiteral("scroll bar"), QStringLiteral("text"),
            QStringLiteral("page tab"),    QStringLiteral("slider"),     QStringLiteral("spin button"),
            QStringLiteral("separator"),   QStringLiteral("list"),       QStringLiteral("list item")};
        QStringList unnamed;
        for (const QList<Node>& nodes : std::as_const(m_windows)) {
            for (const Node& node : nodes) {
                // A menu's dividers are read as its lines between items, with nothing to name.
                const bool menuDivider = nodes.first().role == QLatin1String("popup menu") &&
                                         node.role == QLatin1String("separator");
                if (controls.contains(node.role) && !menuDivider && node.name.trimmed().isEmpty() &&
                    node.states.contains(QLatin1String("showing")))
                    unnamed << nodes.first().name + QStringLiteral(": ") + node.role;
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

        // The pane buttons are the tabs; the hidden tab bar behind them is not read.
        QStringList general;
        for (const Node& node : *window(QStringLiteral("Settings"))) {
            if (node.name == QLatin1String("General") && node.role != QLatin1String("scroll bar"))
                general << node.role;
        }
        QCOMPARE(general, QStringList{QStringLiteral("page tab")});
    }
};

int main(int argc, char** argv) {
    // Qt offers its tree on the accessibility bus only when asked or when a reader is known to run.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    TestAccessibilityTreeX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibilitytree_x11.moc"
