// The tutorial panel's controller: one panel at a time, and one dismissal action that runs once.
#include "tutorial_ui/TutorialWindowController.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Drives the shared tutorial controller through real windows and checks what its callers rely on:
// where the panel sits, which action it keeps, and when that action runs. The cases work on the
// same controller object, so a panel left open by one would turn the next first showing into a
// repeated one. Showing hands over an action, and closing the window, pressing Escape or calling
// dismiss ends the showing and runs it.
class TestTutorialWindowController final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function, including one that stopped early at a failed
    // check with its panel still open.
    void cleanup() {
        // Leave no panel behind for the next case.
        if (QWidget* panel = TutorialWindowController::shared().panel())
            panel->close();
        // Deferred deletions normally wait for an event loop. Sending them by hand, with a null
        // receiver meaning every object, frees a closed panel before the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void panelIsAFixedCentredFloatingWindow() {
        TutorialWindowController& controller = TutorialWindowController::shared();
        controller.show([] {});
        QWidget* panel = controller.panel();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QVERIFY(controller.isPresented());
        QCOMPARE(panel->size(), QSize(700, 740));
        // Equal minimum and maximum sizes are what stop the user from resizing the window.
        QCOMPARE(panel->minimumSize(), panel->maximumSize());
        const Qt::WindowFlags flags = panel->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(panel->objectName().startsWith(QStringLiteral("Tutorial")));
        // Integer rectangles round their centre, and a frame may have borders of uneven thickness,
        // so up to 2 pixels of total offset are accepted.
        const QPoint centre = panel->screen()->availableGeometry().center();
        const QPoint placed = panel->frameGeometry().center();
        QVERIFY2((placed - centre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 for %3,%4")
                                                                          .arg(placed.x())
                                                                          .arg(placed.y())
                                                                          .arg(centre.x())
                                                                          .arg(centre.y())));
    }

    void showingTwiceKeepsTheFirstActionAndClosingRunsItOnce() {
        TutorialWindowController& controller = TutorialWindowController::shared();
        int first = 0;
        int second = 0;
        controller.show([&] { ++first; });
        // The guarded pointer turns null when the widget is deleted, which lets the test tell a
        // closed panel from a released one.
        QPointer<QWidget> panel = controller.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        controller.show([&] { ++second; });
        QCOMPARE(controller.panel(), panel.data()); // the same panel, still showing

        // The counts are read with no event loop turn in between, so the action has to run inside
        // the close call itself.
        QVERIFY(panel->close());
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
        QVERIFY(!controller.panel());
        QVERIFY(!controller.isPresented());
        QTRY_VERIFY(panel.isNull()); // released

        // A later showing builds a new panel with its own action.
        controller.show([&] { ++second; });
        QVERIFY(controller.panel());
        controller.dismiss();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
        QVERIFY(!controller.panel());
    }

    // Escape closes the panel from wherever the keyboard is in it, and the action runs once.
    void escapeClosesThePanel() {
        TutorialWindowController& controller = TutorialWindowController::shared();
        int runs = 0;
        controller.show([&] { ++runs; });
        QPointer<QWidget> panel = controller.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QWidget* close = panel->findChild<QWidget*>(QStringLiteral("closeTutorial"));
        QVERIFY(close);
        // The key goes to a child that has the focus, not to the panel, so the case fails if the
        // child swallows Escape.
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Escape);
        QCOMPARE(runs, 1);
        QVERIFY(!controller.isPresented());
        QTRY_VERIFY(panel.isNull());
    }

    void actionMayShowTheTutorialAgain() {
        TutorialWindowController& controller = TutorialWindowController::shared();
        int runs = 0;
        // The action calls show while the first dismissal is still under way. The controller must
        // already have let go of the old panel and action by then, or this would count as a
        // repeated showing and be ignored. The first close gives 1, the second adds 10 and gives
        // 11.
        controller.show([&] {
            ++runs;
            controller.show([&] { runs += 10; });
        });
        controller.panel()->close();
        QCOMPARE(runs, 1);
        QVERIFY(controller.isPresented());
        controller.panel()->close();
        QCOMPARE(runs, 11);
    }
};

QTEST_MAIN(TestTutorialWindowController)
#include "tst_tutorialwindowcontroller.moc"
