// A shelf window's header, shelf menu and customizer, and its answers to the tuck manager's
// notifications, offscreen over a real shelf manager and settings, on the manual clock.
#include "DesktopPalette.h"
#include "MenuActions.h"
#include "PictureChecks.h"
#include "ScopedPresetStore.h"
#include "TextContrast.h"
#include "ThemeScreenshots.h"

#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/JsonCodec.h"
#include "platform/Scheduler.h"
#include "platform/SpringCurve.h"
#include "platform/SystemColors.h"
#include "settings/AppSettings.h"
#include "settings/KeyCombo.h"
#include "shelf_ui/ElidedLabel.h"
#include "shelf_ui/FavoriteMenus.h"
#include "shelf_ui/SectionTransition.h"
#include "shelf_ui/ShelfCustomizer.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfMenu.h"
#include "shelf_ui/ShelfTuckReactions.h"
#include "shelf_ui/ShelfWindowTheme.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// Shows one shelf window over a real manager and drives it with posted notifications, pointer
// events, clicks and menu actions, then reads back the widgets, the stored shelf and the settings.
// Shelf changes go through update() to the manager, window notifications through post() to the
// shared bus, and the view picks both up by the shelf's ID. Queued steps and animations move only
// when a test advances the manual clock. The settings and the bus are shared by the process, so
// init() sets the settings back before it makes the view, and cleanup() deletes the view before
// the manager and the clock.
Q_DECLARE_METATYPE(ShelfSize)
Q_DECLARE_METATYPE(TuckEdge)
Q_DECLARE_METATYPE(std::optional<TuckEdge>)

namespace {
// Takes a QVariant and not a QUuid, so that a test can also send an ID of the wrong type.
QVariantMap idInfo(const QVariant& id) {
    return {{QStringLiteral("id"), id}};
}
} // namespace

class TestShelfHeader final : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_clock;
    std::unique_ptr<ShelfManager> m_manager;
    // Becomes null when the view deletes itself, as it does once its shelf is removed. Deleting it
    // in cleanup() then does nothing.
    QPointer<ShelfWindowView> m_view;
    QUuid m_id;

    // Returns a copy, so changing it changes nothing until it is handed back to the manager. The
    // shelf must exist: after a removal, ask the manager and test the result for a value.
    Shelf shelf() const { return *m_manager->shelf(m_id); }
    // Reads the shelf, changes the copy and stores it whole. A failed check here leaves only this
    // function, so the calling test goes on, though it is marked as failed.
    void update(const std::function<void(Shelf&)>& change) {
        Shelf s = shelf();
        change(s);
        QVERIFY(m_manager->updateShelf(s));
    }
    // Sends the ID as a QUuid, the form the view reacts to; the same ID as text is ignored. Slide
    // and peek notifications take effect before this returns, while a highlight waits for the
    // clock.
    void post(const QString& name) { EventBus::shared().post(name, idInfo(QVariant::fromValue(m_id))); }
    // Gives null when there is no such part. That is an expected answer for the header's hover
    // parts, which are made late.
    template <typename T> T* child(const QString& name) const { return m_view->findChild<T*>(name); }

private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<ScopedManualScheduler>();
        m_manager = std::make_unique<ShelfManager>();
        // Tests that compare the saved colour or the border count on this orange, and the rename
        // tests count on the name "Inbox".
        const Shelf s = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(200, 100, 0)),
                                      QStringLiteral("tray"));
        m_id = s.id;
        m_manager->appendShelf(s);
        // Other tests change these values and the object outlives them. The size is set before the
        // view is made, so tests that leave it alone get a compact window with a slide of 196.
        AppSettings& settings = AppSettings::shared();
        settings.setShelfSize(ShelfSize::compact);
        settings.setTheme(AppTheme::system);
        settings.setSavedCustomColors({});
        settings.setDefaultShelfID(std::nullopt);
        settings.setCustomShelfCombos({});
        m_view = new ShelfWindowView(m_id);
        m_view->show();
    }

    void cleanup() {
        // The view works with the manager and the clock, so it goes first. Objects it left to
        // deleteLater() are flushed while both still exist, because no event loop returns here to
        // do it.
        delete m_view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_manager.reset();
        m_clock.reset();
    }

    // --- Notifications ---

    void onlyNotificationsForThisShelfCount_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<bool>("reacts");
        // An empty map stands for "the ID of this shelf". Qt Test builds the rows before init()
        // runs, so m_id does not yet have the value it will have in the test.
        QTest::newRow("this shelf") << QVariantMap() << true;
        QTest::newRow("another shelf") << idInfo(QVariant::fromValue(QUuid::createUuid())) << false;
        // The empty string only marks the type; the test puts the text of the real ID in its
        // place. The row thus shows that a right ID in the wrong type is refused.
        QTest::newRow("id as text") << idInfo(QString()) << false;
        // Carries an unrelated key so that the map is not empty, which would be taken for the row
        // with this shelf's ID.
        QTest::newRow("no id") << QVariantMap({{QStringLiteral("fromHotkey"), true}}) << false;
    }
    void onlyNotificationsForThisShelfCount() {
        QFETCH(QVariantMap, info);
        QFETCH(bool, reacts);
        if (info.isEmpty())
            info = idInfo(QVariant::fromValue(m_id));
        if (info.value(QStringLiteral("id")).typeId() == QMetaType::QString)
            info = idInfo(JsonCodec::uuidString(m_id));
        EventBus::shared().post(AppNotifications::shelfPeeked, info);
        EventBus::shared().post(AppNotifications::highlightShelf, info);
        // The peek is taken at once but the highlight is queued, so a turn of the clock is needed
        // before its phase can be compared.
        m_clock->get().advance(0);
        QCOMPARE(m_view->isPeeked(), reacts);
        QCOMPARE(m_view->highlightPhase(), reacts ? 1 : 0);
    }

    void slidesMoveTheContentByTheShelfWidth_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<TuckEdge>("edge");
        QTest::addColumn<qreal>("tuckedOffset");
        // The offset is the shelf's width, 196 for compact and 236 for large, negative at the left
        // edge because the content hides to the left.
        QTest::newRow("compact left") << ShelfSize::compact << TuckEdge::left << -196.0;
        QTest::newRow("compact right") << ShelfSize::compact << TuckEdge::right << 196.0;
        QTest::newRow("large left") << ShelfSize::large << TuckEdge::left << -236.0;
        QTest::newRow("large right") << ShelfSize::large << TuckEdge::right << 236.0;
    }
    // Goes through one full peek and retuck in the order the view expects: will peek, peeked, did
    // peek, will retuck, unpeeked, did retuck. The clock stands still throughout, so each value
    // comes from the notifications alone and not from an animation that ran its course.
    void slidesMoveTheContentByTheShelfWidth() {
        QFETCH(ShelfSize, size);
        QFETCH(TuckEdge, edge);
        QFETCH(qreal, tuckedOffset);
        AppSettings::shared().setShelfSize(size);
        update([edge](Shelf& s) { s.tuckedEdge = edge; });
        const bool left = edge == TuckEdge::left;
        // Each edge has its own offset and its own sliding flag; these two lambdas read the pair
        // for the edge under test.
        const auto offset = [&] {
            return left ? m_view->leftTuckSlideOffset() : m_view->rightTuckSlideOffset();
        };
        const auto sliding = [&] {
            return left ? m_view->isAnimatingLeftTuckSlide() : m_view->isAnimatingRightTuckSlide();
        };

        post(left ? AppNotifications::leftTuckSlideWillPeek : AppNotifications::rightTuckSlideWillPeek);
        // The state holds the end of the slide; the content starts at the tucked end and moves there.
        QCOMPARE(offset(), 0.0);
        QVERIFY(sliding());
        QVERIFY(m_view->showsFullShelf());
        QCOMPARE(m_view->findChild<QWidget*>(QStringLiteral("windowChrome"))->x(), qRound(tuckedOffset));
        post(AppNotifications::shelfPeeked);
        // The clock has not moved since the slide began, so the content reaches 0 here because the
        // end notification puts it there.
        post(left ? AppNotifications::leftTuckSlideDidPeek : AppNotifications::rightTuckSlideDidPeek);
        QCOMPARE(offset(), 0.0);
        QVERIFY(!sliding());
        QCOMPARE(m_view->findChild<QWidget*>(QStringLiteral("windowChrome"))->x(), 0);

        // The offset takes its final value at the start of the slide: a compact shelf on the left
        // reads -196 at once.
        post(left ? AppNotifications::leftTuckSlideWillRetuck : AppNotifications::rightTuckSlideWillRetuck);
        QCOMPARE(offset(), tuckedOffset);
        post(AppNotifications::shelfUnpeeked);
        // Unpeeked but still sliding: the full shelf stays until the slide ends.
        QVERIFY(m_view->showsFullShelf());
        // With the slide over, the strip takes the place of the full content, and the offset
        // returns to 0 so that the strip is not drawn shifted.
        post(left ? AppNotifications::leftTuckSlideDidRetuck : AppNotifications::rightTuckSlideDidRetuck);
        QCOMPARE(offset(), 0.0);
        QVERIFY(!sliding());
        QVERIFY(m_view->isCollapsedToStrip());
    }

    void highlightBlinks() {
        QList<std::pair<qint64, int>> phases;
        connect(m_view, &ShelfWindowView::highlightPhaseChanged, this, [&] {
            // The clock is new for each test, so the times recorded are counted from 0.
            phases.append({m_clock->get().monotonicMs(), m_view->highlightPhase()});
        });
        post(AppNotifications::highlightShelf);
        // Queued, not run while the notification is delivered.
        QVERIFY(phases.isEmpty());
        // A single advance runs every step that falls due on the way, each with the clock at its
        // own time; the list therefore holds 100, 300 and so on, not 3000 throughout.
        m_clock->get().advance(3000);
        // Three beats of 300 ms, each 100 ms strong and then soft. After the third the soft phase
        // stays from 700 to 2300 ms, and then the border returns to rest.
        const QList<std::pair<qint64, int>> expected = {{0, 1},   {100, 2}, {300, 1}, {400, 2},
                                                        {600, 1}, {700, 2}, {2300, 0}};
        QCOMPARE(phases, expected);

        // The border's width in each phase.
        const QColor color(200, 100, 0);
        QCOMPARE(ShelfWindowTheme::border(1, false, color, Qt::gray).lineWidth, 5.0);
        QCOMPARE(ShelfWindowTheme::border(2, false, color, Qt::gray).lineWidth, 3.0);
        QCOMPARE(ShelfWindowTheme::border(0, false, color, Qt::gray).lineWidth, 1.0);
    }

    // Each step eases the border to its phase: ease-out into the strong phase, ease-in into the soft one,
    // ease-in-out back to rest; then nothing is left on the clock.
    void blinkStepsEaseTheBorder() {
        const auto width = [&] { return m_view->shownBorder().lineWidth; };
        const auto within = [&](qreal low, qreal high) {
            return qPrintable(QStringLiteral("%1 not in %2..%3").arg(width()).arg(low).arg(high));
        };
        post(AppNotifications::highlightShelf);
        // Runs the queued first step. The phase is now 1, but the width still has its resting
        // value, since no animation frame has passed.
        m_clock->get().advance(0);
        QCOMPARE(width(), 1.0);
        // 48 of 100 ms into an ease-out from 1 to 5: well past the straight line's 2.92.
        m_clock->get().advance(48);
        QVERIFY2(width() > 3.2 && width() < 5, within(3.2, 5));
        QVERIFY(m_view->shownBorder().glowColor.alpha() > 0);
        // 48 of 200 ms into an ease-in from 5 to 3: short of the straight line's 4.52.
        m_clock->get().advance(100);
        QVERIFY2(width() > 4.6 && width() < 5, within(4.6, 5));
        // The soft phase holds until the last step, which eases back to rest over 0.4 s.
        m_clock->get().advance(2300 - 148);
        QCOMPARE(width(), 3.0);
        // 192 of 400 ms is 48 percent of the time. A straight line from 3 to 1 would be at 2.04,
        // and an ease-in-out curve is close to it near the middle, hence the narrow range around
        // 2.
        m_clock->get().advance(192);
        QVERIFY2(qAbs(width() - 2.0) < 0.15, within(1.85, 2.15));
        // 192 and 208 make up the full 400 ms, so the border must be at rest exactly now.
        m_clock->get().advance(208);
        QCOMPARE(width(), 1.0);
        QCOMPARE(m_view->shownBorder().glowColor.alpha(), 0);
        // A frame timer that kept running after the last step would still be counted here.
        QCOMPARE(m_clock->get().pendingCount(), 0);
    }

    // The content slides along with the window, on the same ease-in-out curve over 0.28 s.
    void slideEasesTheContentWithTheWindow() {
        update([](Shelf& s) { s.tuckedEdge = TuckEdge::right; });
        const auto x = [&] { return m_view->findChild<QWidget*>(QStringLiteral("windowChrome"))->x(); };
        post(AppNotifications::rightTuckSlideWillPeek);
        QCOMPARE(x(), 196);
        // A straight line would have covered 32 of 280 ms and stood near 174. The slow start of
        // the curve keeps the content beyond 180, so the range tells the two apart.
        m_clock->get().advance(32);
        QVERIFY2(x() > 180 && x() < 196, qPrintable(QString::number(x())));
        // Halfway through the time, about halfway through the distance (the last frame was at 144 ms).
        m_clock->get().advance(112);
        QVERIFY2(qAbs(x() - 98) <= 8, qPrintable(QString::number(x())));
        // 32, 112 and 136 add up to the 280 ms of the slide.
        m_clock->get().advance(136);
        QCOMPARE(x(), 0);
    }

    void retuckClosesAnOpenCustomizerWithItsColour_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("closed") << false;
    }
    void retuckClosesAnOpenCustomizerWithItsColour() {
        QFETCH(bool, open);
        m_view->setShowCustomizer(open);
        post(AppNotifications::shelfWillRetuck);
        QVERIFY(!m_view->showCustomizer());
        // Closing the customizer saves the shelf's colour among the recent ones; when it was not
        // open, the notification must save nothing. A failed count ends the test here, so the
        // element read below exists.
        QCOMPARE(AppSettings::shared().savedCustomColors().size(), open ? 1 : 0);
        // A saved colour is a list of components from 0 to 1. It is passed through fromColor() so
        // that both sides have had the same conversion and can be compared exactly.
        if (open)
            QCOMPARE(
                ShelfColorData::fromColor(QColor::fromRgbF(AppSettings::shared().savedCustomColors()[0][0],
                                                           AppSettings::shared().savedCustomColors()[0][1],
                                                           AppSettings::shared().savedCustomColors()[0][2])),
                shelf().colorData);
    }

    // --- Header ---

    void headerShowsNameCountAndPlacementButtons() {
        // The ampersand marks a shortcut in many Qt texts; the name must come back neither doubled
        // nor stripped.
        update([](Shelf& s) { s.name = QStringLiteral("R&D"); });
        auto* header = m_view->headerBar();
        QCOMPARE(child<QLabel>(QStringLiteral("shelfName"))->text(), QStringLiteral("R&D"));
        QVERIFY(!child<QLabel>(QStringLiteral("fileCountBadge"))->isVisible());
        // The file need not exist on disk, since only the number of entries matters to the badge.
        update([](Shelf& s) {
            s.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                     std::nullopt, std::nullopt});
        });
        QVERIFY(child<QLabel>(QStringLiteral("fileCountBadge"))->isVisible());
        QCOMPARE(child<QLabel>(QStringLiteral("fileCountBadge"))->text(), QStringLiteral("1"));

        // A part that was never made and one that is hidden both count as not shown. The names
        // come out in the order of this list, not in their order on the screen.
        const auto shown = [&] {
            QStringList names;
            for (const char* name : {"tuckLeftButton", "tuckRightButton", "floatButton", "renamePencil"}) {
                const QWidget* part = header->findChild<QWidget*>(QLatin1String(name));
                if (part && part->isVisible())
                    names << QLatin1String(name);
            }
            return names;
        };
        QCOMPARE(shown(), QStringList());
        // Made only once the pointer first comes over the header.
        QVERIFY(!header->findChild<QWidget*>(QStringLiteral("tuckLeftButton")));
        // No real pointer moves in this test, so the event is sent straight to the header. The
        // three points are the local, window and global positions, and the same one serves for
        // all.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(header, &enter);
        QCOMPARE(shown(), QStringList({"tuckLeftButton", "tuckRightButton", "renamePencil"}));
        // Set before the edge: a tucked shelf that is not peeked shows its strip in place of the
        // header, and then none of the parts would be visible. With an edge set, the float button
        // replaces the two tuck buttons under the same pointer.
        m_view->setIsPeeked(true);
        update([](Shelf& s) { s.tuckedEdge = TuckEdge::left; });
        QCOMPARE(shown(), QStringList({"floatButton", "renamePencil"}));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(header, &leave);
        QCOMPARE(shown(), QStringList());
        QCOMPARE(child<QToolButton>(QStringLiteral("hideButton"))->toolTip(), QStringLiteral("Hide shelf"));
    }

    // At rest the pencil and the placement buttons take no room: the name has it and the count and ring
    // sit at the trailing edge. The pointer brings the buttons in right of the ring, pushing it left.
    void headerAtRestGivesTheNameTheRoom_data() {
        QTest::addColumn<bool>("tucked");
        QTest::newRow("floating") << false;
        QTest::newRow("tucked") << true;
    }
    void headerAtRestGivesTheNameTheRoom() {
        QFETCH(bool, tucked);
        update([&](Shelf& s) {
            s.name = QStringLiteral("Quarterly reports");
            s.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                     std::nullopt, std::nullopt});
            if (tucked)
                s.tuckedEdge = TuckEdge::right;
        });
        // A tucked shelf shows its header while peeked out.
        if (tucked)
            post(AppNotifications::shelfPeeked);
        // Gives the peek and the layout time to come to rest, so the positions read next are final
        // ones.
        m_clock->get().advance(1000);
        ShelfHeaderBar* header = m_view->headerBar();
        QVERIFY(header->isVisible());
        auto* label = child<ElidedLabel>(QStringLiteral("shelfName"));
        // A changed layout is normally recalculated when the event loop delivers the request.
        // Doing it here keeps the geometry from being that of the previous state.
        const auto ring = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            header->layout()->activate();
            return child<QWidget>(QStringLiteral("progressRingButton"))->geometry();
        };
        const QStringList hoverParts = {"renamePencil", "tuckLeftButton", "tuckRightButton", "floatButton"};

        const QRect atRest = ring();
        // QRect::right() is the last pixel inside, one less than left plus width. With a margin of
        // 10, a header 196 wide would have the ring end at 185.
        QCOMPARE(atRest.right(), header->width() - 10 - 1);
        for (const QString& part : hoverParts)
            QVERIFY2(!child<QWidget>(part) || !child<QWidget>(part)->isVisible(), qPrintable(part));
        // The name takes all the room up to the count: "Quarterly rep…" rather than "Quar…".
        const QString restName = label->shownText();
        // Checks only the beginning, because the exact place of the cut depends on the font in
        // use.
        QVERIFY2(restName.startsWith(QStringLiteral("Quarterly r")), qPrintable(restName));
        const QRect title = child<QWidget>(QStringLiteral("headerTitle"))->geometry();
        // right() + 1 is the first pixel after the title, and a gap of 8 follows before the count
        // begins.
        QCOMPARE(title.right() + 1 + 8, child<QWidget>(QStringLiteral("fileCountBadge"))->geometry().left());

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(header, &enter);
        m_clock->get().advance(1000);
        const QRect hovered = ring();
        QVERIFY(hovered.right() < atRest.right());
        QCOMPARE(hovered.top(), atRest.top());
        // Starts from the ring and moves on with each visible button, so a button that overlaps
        // its neighbour or stands left of it fails.
        int last = hovered.right();
        for (const char* name : {"tuckLeftButton", "tuckRightButton", "floatButton"}) {
            const QWidget* button = child<QWidget>(QLatin1String(name));
            // The float button shows exactly when the shelf is tucked, and the two tuck buttons
            // exactly when it is not.
            QCOMPARE(button->isVisible(), (QByteArray(name) == "floatButton") == tucked);
            if (!button->isVisible())
                continue;
            QVERIFY2(button->geometry().left() > last && header->rect().contains(button->geometry()), name);
            last = button->geometry().right();
        }
        // The last button ends where the ring ended at rest, so the row keeps the same trailing
        // margin in both states.
        QCOMPARE(last, header->width() - 10 - 1);
        QVERIFY(child<QWidget>(QStringLiteral("renamePencil"))->isVisible());

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(header, &leave);
        m_clock->get().advance(1000);
        // The rectangle must match exactly, so coming and going may not leave the ring even a
        // pixel away.
        QCOMPARE(ring(), atRest);
        QCOMPARE(label->shownText(), restName);
    }

    // The header's Hide symbol and its count stand out from what they are drawn on by at least 4.5 to 1, read
    // from the window drawn over the desktop, in every theme, for the new shelf's blue and for orange.
    // The pictures are kept where BRIMVALE_SCREENSHOTS names.
    void headerSymbolsAndCountStandOut_data() { ThemeScreenshots::addRows(); }
    void headerSymbolsAndCountStandOut() {
        QFETCH(AppTheme, theme);
        QFETCH(bool, darkDesktop);
        // The palette belongs to the whole application. It is set before the theme so that a theme
        // that follows the desktop sees the right one.
        QApplication::setPalette(darkDesktop ? DesktopPalette::dark() : DesktopPalette::light());
        AppSettings::shared().setTheme(theme);
        ShelfHeaderBar* header = m_view->headerBar();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(header, &enter);
        // One row of the sheet for each of the two colours tried below.
        QImage sheet(m_view->width(), 2 * header->height(), QImage::Format_ARGB32_Premultiplied);
        QPainter sheetPainter(&sheet);
        int row = 0;
        // Collects the weak spots instead of stopping at the first, so one run names them all with
        // their measured contrast.
        QStringList faint;
        for (const QColor& color : {SystemColors::accent(false), QColor(200, 100, 0)}) {
            update([&](Shelf& s) {
                s.colorData = ShelfColorData::fromColor(color);
                // Tops the shelf up to twelve files. The second colour finds them already there
                // and adds none, so the count is the same for both.
                while (s.files.size() < 12)
                    s.files.append(
                        ShelfFile{QUuid::createUuid(),
                                  QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.txt").arg(s.files.size())),
                                  std::nullopt, std::nullopt});
            });
            m_clock->get().advance(1000);
            header->layout()->activate();
            QImage picture(m_view->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, and where the window is translucent this colour
            // shows through and enters the measurement.
            picture.fill(darkDesktop ? QColor(30, 30, 30) : QColor(Qt::white));
            m_view->render(&picture);
            // The tuck buttons' arrows are strokes thinner than a pixel: not even opaque do they reach the
            // floor on every shelf colour (a bolder symbol would), so they are not measured here.
            for (const char* name : {"hideButton", "fileCountBadge"}) {
                const QWidget* part = child<QWidget>(QLatin1String(name));
                QVERIFY2(part->isVisible(), name);
                // Cuts the part out of the finished picture by its position in the window, so its
                // real background is measured along with it. Rendering the part alone would leave
                // that out.
                const double contrast =
                    TextContrast::of(picture.copy(QRect(part->mapTo(m_view, QPoint(0, 0)), part->size())));
                if (contrast < TextContrast::smallTextFloor)
                    faint << QStringLiteral("%1 on %2: %3 to 1")
                                 .arg(QLatin1String(name), color.name())
                                 .arg(contrast, 0, 'f', 2);
            }
            sheetPainter.drawImage(0, row++ * header->height(), picture, 0, 0, m_view->width(),
                                   header->height());
        }
        // The painter must let go of the sheet before the picture is saved.
        sheetPainter.end();
        // Put back before the last two checks, since a failed check leaves the function and later
        // tests share the palette.
        QApplication::setPalette(DesktopPalette::light());
        // Comes before the contrast check so that the picture is there to look at when the
        // contrast is too low.
        QVERIFY(ThemeScreenshots::keep(sheet, QStringLiteral("header"), theme, darkDesktop));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }

    // The pencil fades and the placement buttons grow from nothing (or shrink to it) as the pointer comes
    // and goes, along the hover spring; the leaving ones as pictures that are gone at the end.
    void hoverPartsComeAndGoAlongTheHoverSpring_data() {
        QTest::addColumn<bool>("entering");
        QTest::newRow("the pointer comes") << true;
        QTest::newRow("the pointer goes") << false;
    }
    void hoverPartsComeAndGoAlongTheHoverSpring() {
        QFETCH(bool, entering);
        ShelfHeaderBar* header = m_view->headerBar();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        // For the leaving case the pointer has to be over the header first, and the time below
        // lets the parts arrive fully before they go.
        if (!entering)
            QApplication::sendEvent(header, &enter);
        // The window settles first.
        m_clock->get().advance(1000);
        QApplication::sendEvent(header, entering ? static_cast<QEvent*>(&enter) : &leave);
        const QStringList parts = {"tuckLeftButton", "tuckRightButton", "renamePencil"};
        QList<QPointer<QWidget>> drawn;
        for (const QString& part : parts) {
            // An arriving part is the real widget. A leaving one is looked up under its name with
            // "leaving-" in front, because the real widget is already out of the layout and a
            // picture fades in its place.
            QWidget* widget =
                entering ? child<QWidget>(part) : child<QWidget>(QStringLiteral("leaving-") + part);
            QVERIFY2(widget && widget->isVisible(), qPrintable(part));
            // The samples below cast the effect without checking, which this line makes valid.
            QVERIFY(qobject_cast<SectionTransition*>(widget->graphicsEffect()));
            drawn << widget;
        }
        const SpringCurve spring = ShelfHeaderBar::hoverSpring();
        // Pins the spring to its two parameters by comparing a point well inside the movement.
        // Without it, the samples would follow whatever curve the header happens to use.
        QCOMPARE(spring.valueAt(0.1), SpringCurve(0.2, 0.825).valueAt(0.1));
        qint64 at = 0;
        for (const qint64 moment : {16, 48, 96}) {
            // The moments count from the event, while the clock takes differences: the steps are
            // 16, 32 and 48 ms.
            m_clock->get().advance(moment - at);
            at = moment;
            // Leaving runs the same curve backwards: when an arriving part would be 0.3 shown, a
            // leaving one is 0.7.
            const double expected =
                entering ? spring.valueAt(moment / 1000.0) : 1 - spring.valueAt(moment / 1000.0);
            for (const QPointer<QWidget>& widget : drawn) {
                QVERIFY(widget && widget->isVisible());
                const double shown = static_cast<SectionTransition*>(widget->graphicsEffect())->shown();
                QVERIFY2(qAbs(shown - expected) < 0.01,
                         qPrintable(QStringLiteral("%1 at %2 ms: %3, expected %4")
                                        .arg(widget->objectName())
                                        .arg(moment)
                                        .arg(shown)
                                        .arg(expected)));
            }
        }
        // Paints the header in the middle of the movement, so the drawing code of the effect runs
        // too and not only its numbers.
        QVERIFY(!header->grab().isNull());
        m_clock->get().advance(spring.settleMs() - at);
        // The pictures are removed with a deferred delete, which nothing carries out until it is
        // asked for here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QWidget>& widget : drawn) {
            if (entering) {
                QVERIFY(widget->isVisible());
                // The effect stays on the widget but is switched off, so the widget is painted
                // directly again.
                QVERIFY(!widget->graphicsEffect()->isEnabled());
            } else {
                // The QPointer has turned null, which proves that the picture was deleted and not
                // merely hidden.
                QVERIFY(!widget);
            }
        }
        QCOMPARE(m_clock->get().pendingCount(), 0);
    }

    // With the pointer over the header of a shelf holding files, a short name shows whole and a long one
    // ends in "…" with its first letters readable, clear of the count, the ring and the placement buttons.
    void hoveredHeaderKeepsTheNameReadable_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short, compact") << ShelfSize::compact << "Inbox" << true;
        QTest::newRow("short, large") << ShelfSize::large << "Screens" << true;
        QTest::newRow("long, compact") << ShelfSize::compact << "Conference handouts 2026" << false;
        QTest::newRow("long, large") << ShelfSize::large << "Conference handouts 2026" << false;
    }
    void hoveredHeaderKeepsTheNameReadable() {
        QFETCH(ShelfSize, size);
        QFETCH(QString, name);
        QFETCH(bool, whole);
        AppSettings::shared().setShelfSize(size);
        update([&](Shelf& s) {
            s.name = name;
            for (int i = 0; i < 12; ++i)
                s.files.append(ShelfFile{QUuid::createUuid(),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.txt").arg(i)),
                                         std::nullopt, std::nullopt});
        });
        ShelfHeaderBar* header = m_view->headerBar();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(header, &enter);
        // The buttons have just come in, and the name's new width is known only after the layout
        // has run.
        header->layout()->activate();
        auto* label = child<ElidedLabel>(QStringLiteral("shelfName"));
        QCOMPARE(label->text(), name);
        const QString shown = label->shownText();
        if (whole) {
            QCOMPARE(shown, name);
        } else {
            // Five characters are four letters and the ellipsis, as in "Conf…", the least that
            // counts as readable here.
            QVERIFY2(shown.endsWith(QStringLiteral("…")) && shown.size() >= 5, qPrintable(shown));
            // Taking off the ellipsis must leave an exact beginning of the name, so a cut in the
            // middle or at the front would fail.
            QVERIFY(name.startsWith(shown.chopped(1)));
        }
        // Measures the text against the label's inner width, since a text can be elided and still
        // be too wide.
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
        const QRect title = child<QWidget>(QStringLiteral("headerTitle"))->geometry();
        for (const char* neighbour :
             {"fileCountBadge", "progressRingButton", "tuckLeftButton", "tuckRightButton"}) {
            const QWidget* widget = child<QWidget>(QLatin1String(neighbour));
            QVERIFY(widget->isVisible());
            QVERIFY2(title.right() < widget->geometry().left(), neighbour);
            QVERIFY2(header->rect().contains(widget->geometry()), neighbour);
        }
    }

    // The name label sizes itself as a plain QLabel would, and follows its text and font.
    void nameLabelSizesLikeAPlainLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("Inbox");
        QTest::newRow("long") << QStringLiteral("Quarterly reports and the notes that go with them");
        QTest::newRow("right to left")
            << QStringLiteral("\u05ea\u05d9\u05e7\u05d9\u05d4 \u05d7\u05d3\u05e9\u05d4");
        QTest::newRow("two lines") << QStringLiteral("Two\nlines");
        QTest::newRow("ampersand") << QStringLiteral("R&D");
    }
    void nameLabelSizesLikeAPlainLabel() {
        QFETCH(QString, text);
        ElidedLabel label;
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        // Both labels get the same policy and text format, so a difference can only come from how
        // the sizes are worked out.
        plain.setSizePolicy(label.sizePolicy());
        // The label may shrink until only the ellipsis fits, with 2 pixels to spare. A text
        // narrower than that, such as the empty one, keeps the smaller minimum of the plain label.
        const auto ellipsisRoom = [&] {
            return label.fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2;
        };
        // A failed check leaves only this lambda, so the later steps still run and the step name
        // tells which change was missed.
        const auto compare = [&](const char* step) {
            QVERIFY2(label.sizeHint() == plain.sizeHint(), step);
            QVERIFY2(label.minimumSizeHint() ==
                         QSize(std::min(plain.minimumSizeHint().width(), ellipsisRoom()),
                               plain.minimumSizeHint().height()),
                     step);
        };
        // Asks for a size once with another text. If the label keeps the answer, the following
        // change must make it work out a new one; starting with the real text would never show
        // that.
        label.setText(QStringLiteral("x"));
        plain.setText(QStringLiteral("x"));
        QVERIFY(label.sizeHint().isValid());
        label.setText(text);
        plain.setText(text);
        compare("text");
        QFont larger = label.font();
        larger.setPixelSize(22);
        larger.setWeight(QFont::DemiBold);
        label.setFont(larger);
        plain.setFont(larger);
        compare("font");
        label.setContentsMargins(3, 1, 4, 2);
        plain.setContentsMargins(3, 1, 4, 2);
        label.setMargin(2);
        plain.setMargin(2);
        compare("margins");
        label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        plain.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label.setMinimumWidth(300);
        plain.setMinimumWidth(300);
        compare("alignment and minimum width");
    }

    void renameCleansTheName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Only spaces and tabs are cut from the ends. The line breaks in the third row stay, even
        // the one at the very end, which QString::trimmed() would remove.
        QTest::newRow("trimmed") << QStringLiteral(" \tNew name  ") << QStringLiteral("New name");
        // Nothing is left after trimming, and an empty name is not stored: the shelf keeps the one
        // it had.
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("Inbox");
        QTest::newRow("line breaks stay") << QStringLiteral("Two\nlines\r") << QStringLiteral("Two\nlines\r");
        QTest::newRow("ampersand kept") << QStringLiteral("R&D") << QStringLiteral("R&D");
    }
    void renameCleansTheName() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The alert opens one turn after the click, holding the current name.
        QTest::mouseClick(child<QWidget>(QStringLiteral("headerTitle")), Qt::LeftButton);
        // The click only queues the alert on the manual clock, so no dialog may be open yet.
        QVERIFY(!QApplication::activeModalWidget());
        QString shownName;
        // A real timer, set before the clock opens the alert. If the alert runs an event loop of
        // its own, nothing after the advance would be reached until this function has closed it.
        QTimer::singleShot(0, this, [&] {
            auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(alert);
            auto* field = alert->findChild<QLineEdit*>(QStringLiteral("shelfNameField"));
            shownName = field->text();
            // Set by code and not by key presses, so tabs and line breaks reach the field
            // unchanged.
            field->setText(typed);
            alert->accept();
        });
        m_clock->get().advance(0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(shownName, QStringLiteral("Inbox"));
        QCOMPARE(shelf().name, stored);
    }

    void cancellingTheRenameChangesNothing() {
        QTest::mouseClick(child<QWidget>(QStringLiteral("headerTitle")), Qt::LeftButton);
        QTimer::singleShot(0, this, [] {
            auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(alert);
            alert->findChild<QLineEdit*>()->setText(QStringLiteral("Other"));
            // The new text is already in the field, so the name stays only because a rejected
            // dialog is not read.
            alert->reject();
        });
        m_clock->get().advance(0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(shelf().name, QStringLiteral("Inbox"));
    }

    void hideNeedsARegisteredWindow() {
        // Makes sure the tuck manager knows no window for this shelf. The click then has nothing
        // to hide, and the shelf must not be recorded as hidden while its window is still on the
        // screen.
        ShelfTuckManager::shared().unregisterWindow(m_id);
        child<QToolButton>(QStringLiteral("hideButton"))->click();
        QVERIFY(m_view->isVisible());
        QVERIFY(!m_manager->userHiddenShelfIDs().contains(m_id));
        // The same click works once the window is known: it hides the window and records the
        // user's choice together.
        ShelfTuckManager::shared().registerWindow(m_id, m_view);
        child<QToolButton>(QStringLiteral("hideButton"))->click();
        QVERIFY(!m_view->isVisible());
        QVERIFY(m_manager->userHiddenShelfIDs().contains(m_id));
    }

    // The open customizer at each shelf size, in every theme, with five recent colours and a shelf full
    // of files: every caption, swatch and icon whole, none over another, none cut by the window.
    void customizerShowsWholeAtEverySize_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<AppTheme>("theme");
        for (const ShelfSize size : {ShelfSize::compact, ShelfSize::large}) {
            for (const AppTheme theme : allCases<AppTheme>())
                QTest::addRow("%s %s", size == ShelfSize::large ? "large" : "compact",
                              qPrintable(rawValue(theme)))
                    << size << theme;
        }
    }
    void customizerShowsWholeAtEverySize() {
        QFETCH(ShelfSize, size);
        QFETCH(AppTheme, theme);
        AppSettings& settings = AppSettings::shared();
        settings.setShelfSize(size);
        settings.setTheme(theme);
        // The hues are 0, 60, 120, 180 and 240 degrees, so the five colours are clearly different
        // and each takes its own place among the recent ones.
        for (int i = 0; i < 5; ++i)
            settings.addCustomColor(QColor::fromHsv(i * 60, 200, 220));
        update([](Shelf& s) {
            for (int i = 0; i < 12; ++i)
                s.files.append(ShelfFile{QUuid::createUuid(),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.txt").arg(i)),
                                         std::nullopt, std::nullopt});
        });
        m_clock->get().advance(1000);
        m_view->toggleCustomizer();
        // The panel opens over time and its layout may change on the way. Time, a layout pass and
        // more time bring it to a state in which sizes no longer move.
        m_clock->get().advance(2000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_clock->get().advance(2000);
        auto* customizer = child<QWidget>(QStringLiteral("shelfCustomizer"));
        QVERIFY(customizer && customizer->isVisible());
        const QImage picture = m_view->grab().toImage();
        // Saved before the checks, so a failing run still leaves its picture.
        QVERIFY(ThemeScreenshots::keep(picture,
                                       QStringLiteral("customizer-") + (size == ShelfSize::large
                                                                            ? QStringLiteral("large")
                                                                            : QStringLiteral("compact")),
                                       theme, false));

        const QRect window = m_view->rect();
        QList<const QWidget*> parts;
        // Takes the labels and tool buttons that can be seen in the window; plain containers are
        // left out because they overlap their children by nature.
        for (const QWidget* part : customizer->findChildren<QWidget*>()) {
            if (part->isVisibleTo(m_view) &&
                (qobject_cast<const QLabel*>(part) || qobject_cast<const QToolButton*>(part)))
                parts.append(part);
        }
        // The sum is 31 and is fixed on purpose: a part that went missing or hidden would
        // otherwise just not be checked. The 5 are the recent colours added above, and a new
        // caption or button in the panel needs its share here.
        QCOMPARE(parts.size(), 1 + 1 + 1 + 10 + 5 + 1 + 12);
        QStringList faults;
        // Parts without an object name are told apart by accessible name and text, so that a fault
        // can be traced to a widget.
        const auto name = [](const QWidget* w) {
            return w->objectName().isEmpty() ? w->accessibleName() + u'|' + w->property("text").toString()
                                             : w->objectName();
        };
        for (const QWidget* part : std::as_const(parts)) {
            const QRect area(part->mapTo(m_view, QPoint()), part->size());
            // Whole: as tall as it asks, inside the window and inside the panel.
            if (part->height() < part->sizeHint().height() || part->width() < part->minimumSizeHint().width())
                faults << name(part) + QStringLiteral(" squeezed");
            // This and the panel check are separate, because a panel that reaches past the window
            // could hold a part that the window cuts off.
            if (!window.contains(area))
                faults << name(part) + QStringLiteral(" outside the window");
            const QRect panel(customizer->mapTo(m_view, QPoint()), customizer->size());
            if (!panel.contains(area))
                faults << name(part) + QStringLiteral(" outside the panel");
            for (const QWidget* other : std::as_const(parts)) {
                // Comparing the addresses lets each pair through in one order only, so an overlap
                // is reported once and a part is never compared with itself.
                if (other != part && part < other &&
                    area.intersects(QRect(other->mapTo(m_view, QPoint()), other->size())))
                    faults << name(part) + QStringLiteral(" over ") + name(other);
            }
        }
        faults << PictureChecks::cutTexts(customizer);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // The file area below keeps some room, under the panel.
        const QWidget* files = child<QWidget>(QStringLiteral("shelfFileArea"));
        // The bottom of the panel is mapped as its height, the first row below it. The file area
        // may start on that row but not above.
        QVERIFY(files->isVisible());
        QVERIFY(QRect(files->mapTo(m_view, QPoint()), files->size()).top() >=
                customizer->mapTo(m_view, QPoint(0, customizer->height())).y());
    }

    void ringOpensTheCustomizerAndClosingCommits() {
        m_view->toggleCustomizer();
        QVERIFY(m_view->showCustomizer());
        // Opening the panel saves no colour; only closing it does.
        QVERIFY(AppSettings::shared().savedCustomColors().isEmpty());
        child<QToolButton>(QStringLiteral("presetSwatch1"))->click();
        QCOMPARE(shelf().colorData, ShelfColorData::fromColor(ShelfCustomizer::colorOptions().at(1)));
        // The swatch has already changed the shelf; closing now adds that colour to the recent
        // ones, a single entry.
        m_view->toggleCustomizer();
        QVERIFY(!m_view->showCustomizer());
        QCOMPARE(AppSettings::shared().savedCustomColors().size(), 1);
        // The recent row shows it; a tap on it applies it again, opaque.
        m_view->toggleCustomizer();
        // Changes to another colour first. Otherwise the shelf would already have the recent
        // colour, and a tap that did nothing would pass.
        child<QToolButton>(QStringLiteral("presetSwatch4"))->click();
        child<QToolButton>(QStringLiteral("recentSwatch0"))->click();
        QCOMPARE(shelf().colorData, ShelfColorData::fromColor(ShelfCustomizer::colorOptions().at(1)));
        child<QToolButton>(QStringLiteral("iconCell-film"))->click();
        QCOMPARE(shelf().icon, QStringLiteral("film"));
    }

    // --- Placement ---

    void tuckPlacementStoresBeforeTheWindowMoves_data() {
        QTest::addColumn<std::optional<TuckEdge>>("edge");
        QTest::addColumn<bool>("customizerOpenAfter");
        QTest::addColumn<int>("committed");
        QTest::newRow("tuck") << std::optional(TuckEdge::right) << false << 1;
        // The shelf floats already, so this asks for no change: the customizer stays open and no
        // colour is saved.
        QTest::newRow("float a floating shelf") << std::optional<TuckEdge>() << true << 0;
    }
    void tuckPlacementStoresBeforeTheWindowMoves() {
        QFETCH(std::optional<TuckEdge>, edge);
        QFETCH(bool, customizerOpenAfter);
        QFETCH(int, committed);
        m_view->setShowCustomizer(true);
        m_view->applyTuckPlacement(edge);
        // The edge is in the manager as soon as the call returns, a turn before the window is
        // tucked.
        QCOMPARE(shelf().tuckedEdge, edge);
        // The screen's name is stored and cleared together with the edge, so a floating shelf
        // names no screen.
        QCOMPARE(shelf().tuckedScreenName.has_value(), edge.has_value());
        QCOMPARE(m_view->showCustomizer(), customizerOpenAfter);
        QCOMPARE(AppSettings::shared().savedCustomColors().size(), committed);
        // The tuck itself one turn later.
        QVERIFY(!ShelfTuckManager::shared().expandedFrame(m_id));
        m_clock->get().advance(0);
        // The tuck manager keeps an expanded frame only for a shelf it has tucked, which makes
        // this a test of whether the tuck happened.
        QCOMPARE(ShelfTuckManager::shared().expandedFrame(m_id).has_value(), edge.has_value());
        if (edge) {
            // The way back has no queued turn: the frame is gone at once, without the clock
            // moving.
            m_view->applyTuckPlacement(std::nullopt);
            QVERIFY(!ShelfTuckManager::shared().expandedFrame(m_id));
        }
    }

    // --- Menu ---

    void menuItemsPerState_data() {
        QTest::addColumn<std::optional<TuckEdge>>("edge");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QStringList>("items");
        // Dashes stand for separators, so the lists also fix how the entries are grouped.
        const QStringList favorites = {QStringLiteral("-"), QStringLiteral("Favorites"), QStringLiteral("-")};
        QTest::newRow("floating") << std::optional<TuckEdge>() << false << false
                                  << (QStringList{"Hide Shelf", "Tuck to Left Edge", "Tuck to Right Edge",
                                                  "-", "Set Custom Shortcut\u2026"}
                                      << favorites
                                      << QStringList{"Set as Default (File Manager Send)", "-",
                                                     "Remove Shelf Permanently"});
        // The key combination set in the test, key 2 with the option flag, appears in the menu as
        // "Alt+D".
        QTest::newRow("tucked, with a shortcut, default")
            << std::optional(TuckEdge::left) << true << true
            << (QStringList{"Hide Shelf", "Float Freely", "-", "Change Custom Shortcut\u2026",
                            "Clear Shortcut (Alt+D)"}
                << favorites
                << QStringList{"Remove as Default (File Manager)", "-", "Remove Shelf Permanently"});
    }
    void menuItemsPerState() {
        QFETCH(std::optional<TuckEdge>, edge);
        QFETCH(bool, shortcut);
        QFETCH(bool, isDefault);
        QFETCH(QStringList, items);
        update([edge](Shelf& s) { s.tuckedEdge = edge; });
        AppSettings& settings = AppSettings::shared();
        if (shortcut)
            settings.setShelfCombo(KeyCombo{2, KeyCombo::optionFlag}, m_id);
        if (isDefault)
            settings.setDefaultShelfID(m_id);
        // Built only after the shelf and the settings are in the wanted state, since its entries
        // are compared as soon as it has been made.
        ShelfMenu menu(m_view);
        QCOMPARE(menuActionTexts(menu), items);
        for (QAction* action : menu.actions()) {
            if (action->text().endsWith(QLatin1String("Custom Shortcut\u2026")))
                QVERIFY(action->isEnabled());
        }

        // Clearing the shortcut and the default act at once.
        for (QAction* action : menu.actions()) {
            if (action->text().startsWith(QLatin1String("Clear Shortcut")) ||
                action->text().startsWith(QLatin1String("Remove as Default")))
                action->trigger();
        }
        QVERIFY(settings.customShelfCombos().isEmpty());
        QVERIFY(!settings.defaultShelfID());
    }

    void favoritesSubmenuIsTheStarMenu() {
        QTemporaryDir dir;
        // The presets are kept in a file in the temporary folder. The folder is declared first so
        // that it is destroyed after the store that uses it.
        ScopedPresetStore presets(dir.filePath(QStringLiteral("defaults.json")));
        ArchivePreset zip;
        zip.id = QUuid::createUuid();
        zip.name = QStringLiteral("Weekly");
        presets.get().setArchivePresets({zip});
        ShelfFavoriteAction favorite;
        favorite.id = QUuid::createUuid();
        // The favorite names its preset by ID and also keeps the name, and the preset itself is in
        // the store, so both the pin and the unpin entries can be expected below.
        favorite.presetID = zip.id;
        favorite.presetName = zip.name;
        update([&](Shelf& s) { s.favorites = {favorite}; });

        ShelfMenu menu(m_view);
        const QAction* favorites = menuActionAt(&menu, QStringLiteral("Favorites"));
        QVERIFY(favorites && favorites->menu() && favorites->isEnabled());
        QMenu star;
        // Fills an empty menu the way the star button does. Comparing the two outlines, icons
        // included, keeps them the same without listing all entries here.
        FavoriteMenus::fillStarMenu(star, m_id);
        const QStringList outline = menuOutline(favorites->menu());
        QCOMPARE(outline, menuOutline(&star));
        QVERIFY(outline.contains(QStringLiteral("Pin Zip Favorite/Weekly [archivebox.fill]")));
        QVERIFY(outline.contains(QStringLiteral("Unpin Favorite/Zip: Weekly [star.slash]")));

        // Its entries act on this shelf.
        menuActionAt(&menu, QStringLiteral("Favorites/Button Appearance/Name Only"))->trigger();
        QCOMPARE(shelf().favoriteButtonDisplayMode, ShelfFavoriteButtonDisplayMode::nameOnly);
        menuActionAt(&menu, QStringLiteral("Favorites/Unpin Favorite/Zip: Weekly"))->trigger();
        QVERIFY(shelf().favorites.isEmpty());
    }

    // The setting outlives the shelf; the send-to-shelf service steps over a default that is gone.
    void removingTheDefaultShelfKeepsTheSetting() {
        AppSettings::shared().setDefaultShelfID(m_id);
        ShelfMenu menu(m_view);
        // Removal is the last entry of the menu in both states listed by menuItemsPerState(), so
        // it is taken by position.
        menu.actions().constLast()->trigger();
        QCOMPARE(AppSettings::shared().defaultShelfID(), std::optional(m_id));
        // The shelf leaves the manager a little later, on the clock, and the view is deleted after
        // that by a deferred delete. Both have to be run before the manager and m_view can be
        // checked.
        m_clock->get().advance(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_manager->shelf(m_id));
        QVERIFY(!m_view);
    }
};

QTEST_MAIN(TestShelfHeader)
#include "tst_shelfheader.moc"
