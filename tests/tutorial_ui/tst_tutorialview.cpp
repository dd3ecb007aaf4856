// The topic browser in the tutorial panel: cards, the open topic's page, its navigation, and how the
// panel's dismissal action runs once whichever way the panel goes.
#include "DesktopPalette.h"
#include "PictureChecks.h"
#include "TextContrast.h"
#include "ThemeScreenshots.h"
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "tutorial_ui/Demonstration.h"
#include "tutorial_ui/SpringProgress.h"
#include "tutorial_ui/TutorialColors.h"
#include "tutorial_ui/TutorialListRow.h"
#include "tutorial_ui/TutorialTopicCard.h"
#include "tutorial_ui/TutorialTopicPage.h"
#include "tutorial_ui/TutorialView.h"
#include "tutorial_ui/TutorialWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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

// Where the room below a topic's row begins: the page sits 12 below it, the next row 12 below the page.
int belowRow(QWidget* view, int raw) {
    const int first = raw / 2 * 2;
    return std::max(card(view, first)->geometry().bottom(), card(view, first + 1)->geometry().bottom()) + 1;
}

// Opacity of a widget fading along a transition; 1 when it does not fade.
double opacity(const QWidget* widget) {
    return fadeOf(widget);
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
        // Once the page's spring has settled.
        clock->advance(1000);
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

    // One frame of each kind of change, against its spring: the page entering from the bottom (forward)
    // or the top (backward) while its room opens, a page leaving the other way while its room closes, and
    // within a row the demonstration sliding in from the trailing or leading edge.
    void pageMovesAlongItsSpring_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<int>("direction");
        QTest::newRow("opening, early") << QList<int>{3} << 48 << 0.4 << 0.84 << 1;
        QTest::newRow("opening, overshoot") << QList<int>{3} << 368 << 0.4 << 0.84 << 1;
        QTest::newRow("forward to another row") << QList<int>{1, 10} << 96 << 0.4 << 0.84 << 1;
        QTest::newRow("backward to another row") << QList<int>{10, 3} << 96 << 0.4 << 0.84 << -1;
        QTest::newRow("closing") << QList<int>{3, 3} << 112 << 0.35 << 0.85 << 1;
        QTest::newRow("closing after going back") << QList<int>{10, 3, 3} << 112 << 0.35 << 0.85 << -1;
        QTest::newRow("same row, forward") << QList<int>{4, 5} << 128 << 0.4 << 0.84 << 1;
        QTest::newRow("same row, backward") << QList<int>{7, 6} << 128 << 0.4 << 0.84 << -1;
    }
    void pageMovesAlongItsSpring() {
        QFETCH(QList<int>, clicks);
        QFETCH(int, ms);
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(int, direction);
        ScopedManualScheduler clock;
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        for (qsizetype i = 0; i + 1 < clicks.size(); ++i) {
            click(card(&view, clicks.at(i)));
            clock->advance(1000);
        }
        const int from = view.expandedTopic() ? view.expandedTopic()->id() : -1;
        const int oldHeight = view.page() ? view.page()->height() : 0;
        click(card(&view, clicks.constLast()));
        const int to = view.expandedTopic() ? view.expandedTopic()->id() : -1;
        const bool sameRow = from >= 0 && to >= 0 && from / 2 == to / 2;
        clock->advance(ms);

        const double v = SpringCurve(response, damping).valueAt(ms / 1000.0);
        QCOMPARE(view.transitionDirection(), direction);
        QVERIFY(qAbs(view.pageMotion()->value() - v) < 1e-9);
        QVERIFY(view.pageMotion()->isRunning());
        auto* leaving = view.findChild<QWidget*>(QStringLiteral("leavingPage"));
        QVERIFY(leaving);
        QCOMPARE(leaving->isVisible(), from >= 0 && !sameRow);
        if (leaving->isVisible()) {
            // It leaves towards the top going forward, the bottom going back, and fades.
            QCOMPARE(leaving->y() - belowRow(&view, from) - 12, int(std::lround(-direction * v * oldHeight)));
            // Its room closes: the next row comes up.
            QCOMPARE(card(&view, from / 2 * 2 + 2)->y() - belowRow(&view, from) - 12,
                     int(std::lround((12 + oldHeight) * (1 - v))));
        }
        TutorialTopicPage* page = view.page();
        if (page) {
            const int height = page->height();
            const int offset = page->y() - belowRow(&view, to) - 12;
            const int room = card(&view, to / 2 * 2 + 2)->y() - belowRow(&view, to) - 12;
            if (sameRow) {
                // The page stays; its room follows the new page's height and the scene slides in.
                QCOMPARE(offset, 0);
                QCOMPARE(opacity(page), 1.0);
                QCOMPARE(room, int(std::lround(12 + oldHeight + (height - oldHeight) * v)));
                QVERIFY(qAbs(page->slide()->value() - v) < 1e-9);
                QCOMPARE(page->demonstration()->x(), int(std::lround(direction * (1 - v) * page->width())));
                QVERIFY(qAbs(opacity(page->demonstration()) - std::min(v, 1.0)) < 1e-9);
                QVERIFY(page->demonstration()->updatesEnabled());
                QVERIFY(page->dots()->isRunning() == (ms < SpringCurve(0.25, 0.78).settleMs()));
            } else {
                QCOMPARE(offset, int(std::lround(direction * (1 - v) * height)));
                QVERIFY2(qAbs(opacity(page) - std::min(v, 1.0)) < 1e-9,
                         qPrintable(QStringLiteral("%1 vs %2").arg(opacity(page)).arg(v)));
                QVERIFY(page->updatesEnabled());
                QCOMPARE(room, int(std::lround((12 + height) * v)));
            }
        }

        // The end: everything in place, nothing fading, nothing ticking but the scene.
        clock->advance(SpringCurve(response, damping).settleMs() - ms);
        QVERIFY(!view.pageMotion()->isRunning());
        QVERIFY(!leaving->isVisible());
        if (page) {
            QCOMPARE(page->y(), belowRow(&view, to) + 12);
            QCOMPARE(opacity(page), 1.0);
            QVERIFY(page->updatesEnabled());
            QVERIFY(!page->slide()->isRunning());
            QCOMPARE(page->demonstration()->x(), 0);
            QCOMPARE(opacity(page->demonstration()), 1.0);
            QVERIFY(page->demonstration()->updatesEnabled());
            QCOMPARE(card(&view, to / 2 * 2 + 2)->y(), page->geometry().bottom() + 1 + 12);
        } else {
            QCOMPARE(clock->pendingCount(), 0);
            QCOMPARE(card(&view, from / 2 * 2 + 2)->y(), belowRow(&view, from) + 12);
        }
    }

    // While a page comes in (opened below its row, or sliding in beside the page of its row), its scene is
    // seen moving from its first frame: "Work" springs in under the fade, drawn where the scene has it.
    void sceneIsSeenMovingWhileThePageComesIn_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::newRow("page opens") << QList<int>{0};
        QTest::newRow("scene slides in") << QList<int>{1, 0};
    }
    void sceneIsSeenMovingWhileThePageComesIn() {
        QFETCH(QList<int>, clicks);
        TutorialColors::setThemeForTesting(AppTheme::dark);
        ScopedManualScheduler clock;
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (qsizetype i = 0; i + 1 < clicks.size(); ++i) {
            click(card(&view, clicks.at(i)));
            clock->advance(3000);
        }
        click(card(&view, clicks.constLast()));
        // How much of Work's card is drawn dark where the scene has it now.
        const auto workShown = [&] {
            const QWidget* work = view.page()->demonstration()->findChild<QWidget*>(QStringLiteral("Work"));
            const QImage image = view.grab().toImage();
            const QRect area = PictureChecks::areaIn(&view, work).adjusted(20, 20, -20, -20);
            int dark = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
            }
            return double(dark) / double(area.width() * area.height());
        };
        const int settle = SpringCurve(0.4, 0.84).settleMs();
        clock->advance(208);
        QVERIFY(view.pageMotion()->isRunning() || view.page()->slide()->isRunning());
        const double before = workShown();
        clock->advance(settle - 208 - 48);
        QVERIFY(view.pageMotion()->isRunning() || view.page()->slide()->isRunning());
        const double springing = workShown();
        TutorialColors::setThemeForTesting(std::nullopt);
        QVERIFY2(before < 0.05, qPrintable(QString::number(before)));
        QVERIFY2(springing > 0.5, qPrintable(QString::number(springing)));
    }

    // A change in the middle of a move starts from where that move was going; a page closed in the
    // middle of opening leaves nothing ticking.
    void aChangeInMidMotionLeavesNothingBehind() {
        ScopedManualScheduler clock;
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        click(card(&view, 3));
        clock->advance(64);
        click(card(&view, 8));
        clock->advance(64);
        click(card(&view, 9));
        clock->advance(64);
        click(card(&view, 9));
        QVERIFY(!view.page());
        clock->advance(SpringCurve(0.35, 0.85).settleMs());
        QCOMPARE(clock->pendingCount(), 0);
        QVERIFY(!view.findChild<QWidget*>(QStringLiteral("leavingPage"))->isVisible());
        // Every row back in its place, 12 apart.
        for (int raw = 2; raw < 14; raw += 2)
            QCOMPARE(card(&view, raw)->y(), belowRow(&view, raw - 2) + 12);
    }

    // A card's "Click to open" (its last line) stands out from the card by at least 4.5 to 1, read from
    // the drawn view, in every theme on a light and a dark desktop.
    void cardHintStandsOut_data() { ThemeScreenshots::addRows(); }
    void cardHintStandsOut() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        TutorialColors::setThemeForTesting(theme);
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.grab().toImage();
        const TutorialTopicCard* first = card(&view, 0);
        const QRect hint(first->mapTo(&view, QPoint(14, first->height() - 14 - 15)),
                         QSize(first->width() - 28, 15));
        const double contrast = TextContrast::of(image.copy(hint));
        TutorialColors::setThemeForTesting(std::nullopt);
        QApplication::setPalette(DesktopPalette::light());
        QVERIFY2(contrast >= TextContrast::smallTextFloor, qPrintable(QString::number(contrast, 'f', 2)));
        QVERIFY(ThemeScreenshots::keep(image.copy(QRect(first->mapTo(&view, QPoint(0, 0)), first->size())),
                                       QStringLiteral("tutorial-card"), theme, darkDesktop));
    }

    // A page on its way in and open, in every theme on a light and a dark desktop; BRIMVALE_SCREENSHOTS
    // names a folder to keep the pictures in. Half way in, the page already shows through its fade.
    void pageLooksInEachTheme_data() { ThemeScreenshots::addRows(); }
    void pageLooksInEachTheme() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        TutorialColors::setThemeForTesting(theme);
        ScopedManualScheduler clock;
        TutorialView view({});
        view.resize(700, 740);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        click(card(&view, 2));
        clock->advance(112);
        const QImage closed = [&] {
            TutorialView plain({});
            plain.resize(700, 740);
            return plain.grab().toImage();
        }();
        const QImage opening = view.grab().toImage();
        QVERIFY(ThemeScreenshots::keep(opening, QStringLiteral("tutorial-page-opening"), theme, darkDesktop));
        clock->advance(1500);
        const QImage open = view.grab().toImage();
        QVERIFY(ThemeScreenshots::keep(open, QStringLiteral("tutorial-page-open"), theme, darkDesktop));
        // The page's texts and buttons read at 4.5:1 whatever the desktop's palette.
        for (const char* name :
             {"topicTitle", "topicPosition", "topicDescription", "previousTopic", "nextTopic"}) {
            const QWidget* part = view.page()->findChild<QWidget*>(QLatin1StringView(name));
            QVERIFY(part);
            const double contrast = TextContrast::of(open.copy(PictureChecks::areaIn(&view, part)));
            QVERIFY2(
                contrast >= TextContrast::smallTextFloor,
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1StringView(name)).arg(contrast, 0, 'f', 2)));
        }
        TutorialColors::setThemeForTesting(std::nullopt);
        QApplication::setPalette(DesktopPalette::light());

        // Below the opened card's row, the three pictures differ: the page has come part of the way.
        const QRect below(
            0, belowRow(&view, 2) + 40 - view.findChild<QScrollArea*>()->verticalScrollBar()->value(), 600,
            200);
        QVERIFY(opening.copy(below) != closed.copy(below));
        QVERIFY(opening.copy(below) != open.copy(below));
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
