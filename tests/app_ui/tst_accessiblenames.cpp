// Every control of the program's windows that a user can act on has a name a screen reader reads:
// its text, else its tooltip. Each window is built as the program shows it, with every optional
// control present, and its widgets are walked.
#include "app_ui/ShelfView.h"
#include "app_ui/UpdateWindow.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/Scheduler.h"
#include "platform/Updater.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsView.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tutorial_ui/TutorialWindowController.h"

#include "WidgetLabels.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <functional>
#include <memory>

using WindowMaker = std::function<QWidget*(ShelfManager& manager, const QUuid& shelfID)>;
Q_DECLARE_METATYPE(WindowMaker)

class TestAccessibleNames final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsHaveNames_data() {
        QTest::addColumn<WindowMaker>("make");
        QTest::newRow("shelf window") << WindowMaker(
            [](ShelfManager&, const QUuid& id) -> QWidget* { return new ShelfWindowView(id); });
        QTest::newRow("shelf list and rows")
            << WindowMaker([](ShelfManager& manager, const QUuid&) -> QWidget* {
                   return new ShelfView(manager, ShelfView::Environment{});
               });
        QTest::newRow("settings window") << WindowMaker(
            [](ShelfManager& manager, const QUuid&) -> QWidget* { return new SettingsView(manager); });
        QTest::newRow("update window") << WindowMaker([](ShelfManager&, const QUuid&) -> QWidget* {
            AppcastItem item{QStringLiteral("2"), QStringLiteral("2.0"),
                             QUrl(QStringLiteral("https://example.org/brimvale.tar.gz")),
                             QStringLiteral("Faster shelves.")};
            return new UpdateWindow(item, QStringLiteral("1.0"));
        });
        QTest::newRow("tutorial") << WindowMaker([](ShelfManager&, const QUuid&) -> QWidget* {
            TutorialWindowController::shared().show({});
            return TutorialWindowController::shared().panel();
        });
    }
    void controlsHaveNames() {
        QFETCH(WindowMaker, make);
        QDir(AppPaths::applicationSupport()).removeRecursively();
        ScopedManualScheduler scheduler;
        ShelfManager manager;
        // A shelf with every mark a row can show: files, the default star and a shortcut badge; and the
        // Input Monitoring warning in the list's header.
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(Qt::blue),
                                    QStringLiteral("tray"));
        shelf.files.append(ShelfFile());
        manager.appendShelf(shelf);
        AppSettings& settings = AppSettings::shared();
        settings.setDefaultShelfID(shelf.id);
        settings.setShelfCombo(KeyCombo{2, KeyCombo::controlFlag}, shelf.id);
        settings.setInputMonitoringGranted(false);

        QWidget* window = make(manager, shelf.id);
        QVERIFY(window);
        window->show();
        const QStringList unnamed = WidgetLabels::unnamedControls(window);
        if (window == TutorialWindowController::shared().panel())
            TutorialWindowController::shared().dismiss();
        else
            delete window;
        settings.setShelfCombo(std::nullopt, shelf.id);
        settings.setDefaultShelfID(std::nullopt);
        QCOMPARE(unnamed, QStringList());
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
