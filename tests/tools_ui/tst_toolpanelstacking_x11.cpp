// Tool panels and shelf windows are all always on top on a real X server with a window manager; an open
// panel stays above a shelf window that the user clicks or that the program raises, and the clicked
// shelf keeps the focus.
#include "PictureShelf.h"
#include "X11Probe.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "shelf/ShelfProgressState.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools_ui/archive/ZipOptionsWindowController.h"
#include "tools_ui/convert/ConversionOptionsWindowController.h"
#include "tools_ui/flatten/FlattenToFolderWindowController.h"
#include "tools_ui/rename/BatchRenameWindowController.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {
void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Bottom-to-top positions in the window manager's stacking list; -1 for a window it does not list.
bool stacksAbove(WId upper, WId lower) {
    const QList<WId> stacking = X11Probe::rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    const qsizetype lowerAt = stacking.indexOf(lower);
    return lowerAt >= 0 && stacking.indexOf(upper) > lowerAt;
}

// Watches the order for a while after a change that would upset it, failing at the first wrong sample.
bool staysAbove(WId upper, WId lower, int ms) {
    QElapsedTimer watch;
    watch.start();
    do {
        if (!stacksAbove(upper, lower))
            return false;
        QTest::qWait(50);
    } while (watch.elapsed() < ms);
    return stacksAbove(upper, lower);
}
} // namespace

class TestToolPanelStackingX11 final : public QObject {
    Q_OBJECT

    PictureShelf m_inbox;
    ShelfProgressState m_progress;
    QPointer<ShelfWindowView> m_shelf;

    QWidget* openPanel(const QString& tool) {
        if (tool == QLatin1String("archive")) {
            ZipOptionsWindowController::shared().show(m_inbox.files, QStringLiteral("Inbox"), &m_progress,
                                                      std::nullopt, {});
            return ZipOptionsWindowController::shared().panel();
        }
        if (tool == QLatin1String("rename")) {
            BatchRenameWindowController::shared().show(m_inbox.files, std::nullopt, {});
            return BatchRenameWindowController::shared().panel();
        }
        if (tool == QLatin1String("flatten")) {
            FlattenToFolderWindowController::shared().show(m_inbox.files, QStringLiteral("Inbox"),
                                                           std::nullopt, {});
            return FlattenToFolderWindowController::shared().panel();
        }
        ConversionOptionsWindowController::shared().show(m_inbox.files, QStringLiteral("Inbox"), &m_progress,
                                                         {}, std::nullopt);
        return ConversionOptionsWindowController::shared().panel();
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_inbox.make();
    }

    void cleanup() {
        for (QWidget* panel :
             {ZipOptionsWindowController::shared().panel(), BatchRenameWindowController::shared().panel(),
              FlattenToFolderWindowController::shared().panel(),
              ConversionOptionsWindowController::shared().panel()})
            delete panel;
        delete m_shelf;
    }

    void cleanupTestCase() { m_inbox.reset(); }

    void panelStaysAboveTheShelves_data() {
        QTest::addColumn<QString>("tool");
        for (const char* tool : {"archive", "rename", "flatten", "convert"})
            QTest::newRow(tool) << QString::fromLatin1(tool);
    }
    void panelStaysAboveTheShelves() {
        QFETCH(QString, tool);
        // Left of the centred panel, so that the pointer reaches the shelf itself.
        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(300, 300), DesktopScreens::primaryGeometry());
        m_shelf = new ShelfWindowView(m_inbox.id);
        m_shelf->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_shelf));
        QWidget* panel = openPanel(tool);
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const WId shelf = m_shelf->winId();
        const WId top = panel->winId();
        QTRY_VERIFY_WITH_TIMEOUT(stacksAbove(top, shelf), 5000);
        const QRect shelfArea = X11Probe::clientGeometry(shelf);
        QVERIFY(!shelfArea.intersects(X11Probe::frame(top)));

        // A click on the shelf: the window manager focuses it and raises it, the panel stays in front.
        const QPoint click = shelfArea.center();
        xdotool({QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y())});
        QTest::qWait(100);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW")),
                                  QList<WId>{shelf}, 5000);
        QVERIFY(staysAbove(top, shelf, 300));

        // The program raising the shelf (hot keys, flying to the pointer) leaves the order too.
        m_shelf->raise();
        QVERIFY(staysAbove(top, shelf, 300));
        QCOMPARE(X11Probe::rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW")), QList<WId>{shelf});
    }
};

QTEST_MAIN(TestToolPanelStackingX11)
#include "tst_toolpanelstacking_x11.moc"
