// The topic browser in the tutorial panel: cards, the open topic's page, its navigation, and how the
// panel's dismissal action runs once whichever way the panel goes.
#include "platform/Scheduler.h"
#include "tutorial/Demonstration.h"
#include "tutorial/TutorialListRow.h"
#include "tutorial/TutorialTopicCard.h"
#include "tutorial/TutorialTopicPage.h"
#include "tutorial/TutorialView.h"
#include "tutorial/TutorialWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {
TutorialTopicCard* card(QWidget* view, int raw) {
    return view->findChild<TutorialTopicCard*>(QStringLiteral("topicCard-%1").arg(raw));
}

void click(QWidget* widget) {
    QVERIFY(widget);
    // A click lands where the widget is on screen: scroll it into view first.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            scroll->ensureWidgetVisible(widget, 0, 0);
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // New cards and pages are shown and laid out on the next turn of the event loop.
    QCoreApplication::processEvents();
}

QString pageText(TutorialView& view, const char* name) {
    return view.page()->findChild<QLabel*>(QLatin1StringView(name))->text();
}
} // namespace

class TestTutorialView final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        if (QWidget* panel = TutorialWindowController::shared().panel())
            panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startsCollapsedWithFourteenCards() {
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        QVERIFY(!view.expandedTopic());
        QCOMPARE(view.transitionDirection(), 1);
        QVERIFY(!view.page());
        const QList<TutorialTopicCard*> cards = view.findChildren<TutorialTopicCard*>();
        QCOMPARE(cards.size(), 14);
        // Rows of two: each odd card sits beside the card before it.
        for (int raw = 0; raw < 14; raw += 2) {
            QCOMPARE(card(&view, raw)->y(), card(&view, raw + 1)->y());
            QVERIFY(card(&view, raw)->x() < card(&view, raw + 1)->x());
            QVERIFY(card(&view, raw)->height() >= 96);
            QCOMPARE(card(&view, raw)->accessibleName(), card(&view, raw)->topic().title());
        }
    }

    // Each click and the direction it sets: forward in topic order is +1, backward −1; clicking the
    // open topic closes its page and keeps the last direction.
    void clicksOpenCloseAndSetTheDirection_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("expanded"); // -1: none
        QTest::addColumn<int>("direction");
        QTest::newRow("first click") << QList<int>{3} << 3 << 1;
        QTest::newRow("backward from paste") << QList<int>{3, 1} << 1 << -1;
        QTest::newRow("forward") << QList<int>{1, 12} << 12 << 1;
        QTest::newRow("same row") << QList<int>{3, 2} << 2 << -1;
        QTest::newRow("collapse keeps direction") << QList<int>{3, 1, 1} << -1 << -1;
        QTest::newRow("reopen after collapse") << QList<int>{5, 5, 4} << 4 << 1;
    }
    void clicksOpenCloseAndSetTheDirection() {
        QFETCH(QList<int>, clicks);
        QFETCH(int, expanded);
        QFETCH(int, direction);
        ScopedManualScheduler clock;
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        for (int raw : clicks)
            click(card(&view, raw));
        QCOMPARE(view.expandedTopic() ? view.expandedTopic()->id() : -1, expanded);
        QCOMPARE(view.transitionDirection(), direction);
        QCOMPARE(view.page() != nullptr, expanded >= 0);
        if (expanded < 0)
            return;
        QCOMPARE(view.page()->topic().id(), expanded);
        QVERIFY(card(&view, expanded)->isSelected());
        // The page lies below its row and above the next one.
        QVERIFY(view.page()->y() > card(&view, expanded)->geometry().bottom());
        if (expanded < 12)
            QVERIFY(view.page()->geometry().bottom() < card(&view, (expanded / 2 + 1) * 2)->y());
    }

    void nextWalksEveryTopicToDoneAndPreviousComesBack() {
        ScopedManualScheduler clock;
        int closes = 0;
        TutorialView view([&] { ++closes; });
        view.resize(700, 740);
        view.show();
        click(card(&view, 0));
        QVERIFY(!view.page()->findChild<QPushButton*>(QStringLiteral("previousTopic"))->isEnabled());
        for (int raw = 0; raw < 14; ++raw) {
            QCOMPARE(view.expandedTopic()->id(), raw);
            QCOMPARE(pageText(view, "topicPosition"), QStringLiteral("Topic %1 of 14").arg(raw + 1));
            QCOMPARE(pageText(view, "topicTitle"), view.expandedTopic()->title());
            QCOMPARE(pageText(view, "topicDescription"), view.expandedTopic()->description());
            // Only the favourites page has the numbered Quick Flow.
            const QList<TutorialListRow*> rows = view.page()->findChildren<TutorialListRow*>();
            QCOMPARE(rows.size(), raw == TutorialTopic::favorites ? 4 : 0);
            for (qsizetype i = 0; i < rows.size(); ++i)
                QCOMPARE(rows.at(i)->number(), int(i) + 1);
            auto* next = view.page()->findChild<QPushButton*>(QStringLiteral("nextTopic"));
            auto* done = view.page()->findChild<QPushButton*>(QStringLiteral("doneTutorial"));
            QCOMPARE(next != nullptr, raw < 13);
            QCOMPARE(done != nullptr, raw == 13);
            if (raw < 13) {
                QCOMPARE(next->text(), QStringLiteral("Next Topic"));
                click(next);
                QCOMPARE(view.transitionDirection(), 1);
            }
        }
        QCOMPARE(closes, 0);
        click(view.page()->findChild<QPushButton*>(QStringLiteral("previousTopic")));
        QCOMPARE(view.expandedTopic()->id(), 12);
        QCOMPARE(view.transitionDirection(), -1);
        click(view.page()->findChild<QWidget*>(QStringLiteral("collapseTopic")));
        QVERIFY(!view.expandedTopic());
        click(card(&view, 13));
        click(view.page()->findChild<QPushButton*>(QStringLiteral("doneTutorial")));
        QCOMPARE(closes, 1);
    }

    // The panel goes away by its title-bar button, "Close" or "Done"; each runs the action once.
    void everyWayOfClosingRunsTheActionOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("title bar") << "title bar";
        QTest::newRow("Close") << "Close";
        QTest::newRow("Done") << "Done";
    }
    void everyWayOfClosingRunsTheActionOnce() {
        QFETCH(QString, way);
        ScopedManualScheduler clock;
        TutorialWindowController& controller = TutorialWindowController::shared();
        int runs = 0;
        controller.show([&] { ++runs; });
        QPointer<QWidget> panel = controller.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        auto* view = panel->findChild<TutorialView*>();
        QVERIFY(view);
        if (way == QLatin1StringView("title bar")) {
            panel->close();
        } else if (way == QLatin1StringView("Close")) {
            click(view->findChild<QPushButton*>(QStringLiteral("closeTutorial")));
        } else {
            click(card(view, 13));
            click(view->page()->findChild<QPushButton*>(QStringLiteral("doneTutorial")));
        }
        QCOMPARE(runs, 1);
        QVERIFY(!controller.isPresented());
        QTRY_VERIFY(panel.isNull());
        QCOMPARE(runs, 1);
    }

    void aNewShowingStartsCollapsed() {
        ScopedManualScheduler clock;
        TutorialWindowController& controller = TutorialWindowController::shared();
        controller.show({});
        click(card(controller.panel()->findChild<TutorialView*>(), 6));
        controller.dismiss();
        controller.show({});
        QVERIFY(!controller.panel()->findChild<TutorialView*>()->expandedTopic());
    }

    // A hidden panel replaced by a new showing: its late close must not run the new showing's action.
    void aReplacedPanelClosingRunsNoAction() {
        TutorialWindowController& controller = TutorialWindowController::shared();
        int first = 0;
        int second = 0;
        controller.show([&] { ++first; });
        QPointer<QWidget> old = controller.panel();
        old->hide();
        controller.show([&] { ++second; });
        QVERIFY(controller.panel() != old.data());
        if (old)
            old->close();
        QCOMPARE(first, 0);
        QCOMPARE(second, 0);
        QVERIFY(controller.isPresented());
        controller.panel()->close();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }

    // A demonstration plays only while its page is on screen: hiding the panel drops its steps.
    void hidingThePanelStopsTheDemonstration() {
        ScopedManualScheduler clock;
        TutorialWindowController& controller = TutorialWindowController::shared();
        controller.show({});
        auto* view = controller.panel()->findChild<TutorialView*>();
        click(card(view, 2));
        Demonstration* demonstration = view->page()->demonstration();
        QVERIFY(demonstration);
        QVERIFY(clock->pendingCount() > 0);
        controller.panel()->hide();
        QCOMPARE(clock->pendingCount(), 0);
        QVERIFY(!demonstration->isPlaying());
        // Shown again, it plays from its beginning.
        controller.panel()->show();
        QVERIFY(clock->pendingCount() > 0);
    }
};

QTEST_MAIN(TestTutorialView)
#include "tst_tutorialview.moc"
