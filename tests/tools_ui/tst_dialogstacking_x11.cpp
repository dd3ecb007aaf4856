// Folder choosers and questions open above the window they belong to, even when that window is always
// on top, and take the focus from it.
#include "X11Probe.h"
#include "hotkeys_ui/ShelfShortcutAlert.h"
#include "model/ShelfManager.h"
#include "platform/ScreenSpace.h"
#include "platform/UserPrompts.h"
#include "platform_ui/DesktopScreens.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/flatten/FlattenToFolderWindowController.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
bool stacksAbove(WId upper, WId lower) {
    const QList<WId> stacking = X11Probe::rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    const qsizetype lowerAt = stacking.indexOf(lower);
    return lowerAt >= 0 && stacking.indexOf(upper) > lowerAt;
}

bool isActive(WId window) {
    return X11Probe::rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW")) == QList<WId>{window};
}
} // namespace

class TestDialogStackingX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ShelfManager> m_manager;
    ShelfProgressState m_progress;
    QUuid m_id;
    QPointer<ShelfWindowView> m_shelf;
    QList<ShelfFile> m_files;

    // The window that asks, shown and active, and what makes it ask.
    std::pair<QWidget*, std::function<void()>> owner(const QString& kind) {
        if (kind == QLatin1String("flatten")) {
            FlattenToFolderWindowController::shared().show(m_files, QStringLiteral("Inbox"), std::nullopt,
                                                           {});
            QWidget* panel = FlattenToFolderWindowController::shared().panel();
            return {panel,
                    [panel] { panel->findChild<QAbstractButton*>(QStringLiteral("chooseButton"))->click(); }};
        }
        if (kind == QLatin1String("convert")) {
            ConversionOptionsWindowController::shared().show(m_files, QStringLiteral("Inbox"), &m_progress,
                                                             {}, std::nullopt);
            QWidget* panel = ConversionOptionsWindowController::shared().panel();
            return {panel, [panel] {
                        // The options appear once the files have been looked at.
                        const auto choose = [panel] {
                            return panel->findChild<QAbstractButton*>(QStringLiteral("chooseFolder"));
                        };
                        QTRY_VERIFY_WITH_TIMEOUT(choose(), 10000);
                        choose()->click();
                    }};
        }
        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(300, 300), DesktopScreens::primaryGeometry());
        m_shelf = new ShelfWindowView(m_id);
        m_shelf->show();
        if (kind == QLatin1String("shortcut"))
            return {m_shelf.data(), [this] {
                        presentShelfShortcutAlert(*m_manager->shelf(m_id), std::nullopt, [](auto) {});
                    }};
        return {m_shelf.data(), [] {
                    UserPrompts::shared().askChoice(
                        {QStringLiteral("Zip Favorite Output"),
                         QStringLiteral("Where should it go?"),
                         {QStringLiteral("Ask Each Time"), QStringLiteral("Cancel")}});
                }};
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_dir.isValid());
        const QString clip = m_dir.filePath(QStringLiteral("clip.png"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(clip));
        m_files = {{QUuid::createUuid(), QUrl::fromLocalFile(clip), std::nullopt, std::nullopt}};
        m_manager = std::make_unique<ShelfManager>();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        shelf.files = m_files;
        m_id = shelf.id;
        m_manager->appendShelf(shelf);
    }

    void cleanup() {
        delete FlattenToFolderWindowController::shared().panel();
        delete ConversionOptionsWindowController::shared().panel();
        delete m_shelf;
    }

    void cleanupTestCase() { m_manager.reset(); }

    void dialogOpensAboveItsWindowWithTheFocus_data() {
        QTest::addColumn<QString>("owner");
        QTest::newRow("flatten folder chooser") << QStringLiteral("flatten");
        QTest::newRow("conversion folder chooser") << QStringLiteral("convert");
        QTest::newRow("question over a shelf") << QStringLiteral("shelf");
        QTest::newRow("a shelf's own shortcut") << QStringLiteral("shortcut");
    }
    void dialogOpensAboveItsWindowWithTheFocus() {
        QFETCH(QString, owner);
        auto [window, ask] = this->owner(owner);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        const WId ownerId = window->winId();
        QTRY_VERIFY_WITH_TIMEOUT(isActive(ownerId), 5000);

        bool seen = false;
        bool above = false;
        bool focused = false;
        QElapsedTimer watch;
        watch.start();
        QTimer probe;
        probe.setInterval(50);
        connect(&probe, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            seen = true;
            above = stacksAbove(dialog->winId(), ownerId);
            focused = isActive(dialog->winId());
            if ((above && focused) || watch.elapsed() > 5000) {
                probe.stop();
                dialog->reject();
            }
        });
        probe.start();
        ask();
        QVERIFY(seen);
        QVERIFY(above);
        QVERIFY(focused);
    }
};

QTEST_MAIN(TestDialogStackingX11)
#include "tst_dialogstacking_x11.moc"
