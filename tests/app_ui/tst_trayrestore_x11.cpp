// The first restore and a real XEmbed tray (the test display's trayer): open shelves come back as soon as
// the tray shows the icon, without waiting for the toolkit to draw it, and only once.
#include "app_ui/BrimvaleApp.h"
#include "app_ui/ShelfWindowGroup.h"
#include "app_ui/TrayIcon.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Scheduler.h"
#include "platform_ui/X11Window.h"

#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
QWidget* iconWindow() {
    const QWidgetList tops = QApplication::topLevelWidgets();
    const auto found = std::find_if(tops.cbegin(), tops.cend(),
                                    [](const QWidget* w) { return w->inherits("QSystemTrayIconSys"); });
    return found != tops.cend() ? *found : nullptr;
}
} // namespace

class TestTrayRestoreX11 final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restoreRunsOnceTheTrayShowsTheIcon() {
        QDir(AppPaths::applicationSupport()).removeRecursively();
        ScopedManualScheduler scheduler;
        auto app = std::make_unique<BrimvaleApp>();
        ShelfManager& manager = app->manager();
        const Shelf shelf = Shelf::create(QStringLiteral("Open"), ShelfColorData::fromColor(Qt::blue),
                                          QStringLiteral("tray"));
        manager.appendShelf(shelf);
        manager.markShelfOpen(shelf.id);
        ShelfWindowGroup& group = app->windowGroup();

        // Not shown yet: nothing to restore for.
        app->trayIcon().restoreIfShown();
        QVERIFY(!group.window(shelf.id));

        QVERIFY2(app->trayIcon().show(), "the test display has no tray");
        QWidget* icon = iconWindow();
        QVERIFY(icon);
        // The toolkit draws the icon meanwhile; the restore that drawing asks for waits for a turn the
        // manual clock has not given.
        QTRY_VERIFY_WITH_TIMEOUT(X11Window::isViewable(icon->effectiveWinId()), 10'000);
        QVERIFY(!group.window(shelf.id));

        app->trayIcon().restoreIfShown();
        QVERIFY(group.window(shelf.id));
        QVERIFY(group.window(shelf.id)->isVisible());

        // The restore the drawing asked for finds the window there.
        int opened = 0;
        connect(&group, &ShelfWindowGroup::windowOpened, this, [&opened] { ++opened; });
        scheduler.get().advance(0);
        app->trayIcon().restoreIfShown();
        QCOMPARE(opened, 0);

        app.reset();
        qDeleteAll(QApplication::topLevelWidgets());
    }
};

QTEST_MAIN(TestTrayRestoreX11)
#include "tst_trayrestore_x11.moc"
