// A shelf window on a real X server with a window manager: what the server reports of it (role,
// always-on-top state, decorations, frame), moving it by its background with the real pointer, and
// what it looks like on screen in each theme (saved as PNGs in the build folder).
#include "DesktopBackdrop.h"
#include "IdleProbe.h"
#include "KeptPicture.h"
#include "StandInCompositor.h"
#include "X11Probe.h"
#include "model/ShelfManager.h"
#include "platform/Scheduler.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "platform_ui/X11Window.h"
#include "settings/AppSettings.h"
#include "shelf_ui/ElidedLabel.h"
#include "shelf_ui/PreviewPanel.h"
#include "shelf_ui/QuickLook.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfHeaderBar.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows/ShelfGeometry.h"
#include "windows_ui/ShelfTuckManager.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

Q_DECLARE_METATYPE(AppTheme)
Q_DECLARE_METATYPE(ShelfLayout)
Q_DECLARE_METATYPE(ShelfSize)

namespace {
void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

QString themeName(AppTheme theme) {
    return QString::fromUtf16(RawEnumTraits<AppTheme>::cases.at(size_t(theme)).second);
}
} // namespace

class TestShelfWindowX11 final : public QObject {
    Q_OBJECT

    std::unique_ptr<ShelfManager> m_manager;
    QUuid m_id;
    QPointer<ShelfWindowView> m_view;
    std::unique_ptr<QWidget> m_backdrop;

    ShelfWindowView* openAt(QPointF point) {
        ShelfWindowPlacementHints::pendingShelfWindowPlacement = point;
        m_view = new ShelfWindowView(m_id);
        m_view->show();
        return m_view;
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
        m_manager = std::make_unique<ShelfManager>();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        m_id = shelf.id;
        m_manager->appendShelf(shelf);
        m_backdrop = showDesktopBackdrop();
        QVERIFY(m_backdrop);
    }

    void cleanup() { delete m_view; }

    void cleanupTestCase() {
        m_backdrop.reset();
        m_manager.reset();
    }

    void serverSeesAFloatingBorderlessShelfWindow() {
        AppSettings::shared().setTheme(AppTheme::system);
        AppSettings::shared().setShelfSize(ShelfSize::compact);
        const QPointF point = ScreenSpace::pointFromQt(QPointF(700, 300), DesktopScreens::primaryGeometry());
        ShelfWindowView* view = openAt(point);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const WId id = view->winId();

        const QString identifier =
            QStringLiteral("brimvale-shelf-") + m_id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(X11Probe::property(id, QStringLiteral("WM_WINDOW_ROLE")),
                 QStringLiteral("WM_WINDOW_ROLE(STRING) = \"%1\"").arg(identifier));
        QTRY_VERIFY_WITH_TIMEOUT(X11Probe::property(id, QStringLiteral("_NET_WM_STATE"))
                                     .contains(QLatin1String("_NET_WM_STATE_ABOVE")),
                                 5000);
        // No decorations: the window manager's frame adds nothing around the client.
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::property(id, QStringLiteral("_NET_FRAME_EXTENTS")),
                                  QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"), 5000);

        // The frame where the placement puts a window of this size, converted by hand.
        const QSizeF size(220, view->height());
        const QRectF visible = DesktopScreens::visibleFrame(QGuiApplication::primaryScreen());
        const QPointF origin = ShelfGeometry::positionedOrigin(visible, point, size);
        const QRect expected(qRound(origin.x()), qRound(1080 - origin.y() - size.height()), 220,
                             view->height());
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::clientGeometry(id), expected, 5000);
        QCOMPARE(expected.center().x(), 700 - 1);
        QCOMPARE(expected.top(), 300 + 8);
    }

    void movesByItsBackgroundWithTheRealPointer() {
        ShelfWindowView* view =
            openAt(ScreenSpace::pointFromQt(QPointF(400, 200), DesktopScreens::primaryGeometry()));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const WId id = view->winId();
        QRect start;
        QTRY_VERIFY_WITH_TIMEOUT((start = X11Probe::clientGeometry(id)).top() == 208, 5000);
        // The header's background above the name (a click on the name renames the shelf), away from the
        // ring at its right.
        const QPoint press = start.topLeft() + QPoint(40, 4);
        const QPoint delta(120, 90);
        // The pointer comes in before it presses, as a hand's would.
        xdotool({QStringLiteral("mousemove"), QString::number(press.x()), QString::number(press.y())});
        QTest::qWait(200);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTest::qWait(100);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = press + delta * step / 4;
            xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
            QTest::qWait(50);
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(X11Probe::clientGeometry(id), start.translated(delta), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(view->geometry(), start.translated(delta), 5000);
    }

    void looksRightInEveryTheme_data() {
        QTest::addColumn<AppTheme>("theme");
        for (const auto& entry : RawEnumTraits<AppTheme>::cases)
            QTest::newRow(qPrintable(QString::fromUtf16(entry.second))) << entry.first;
    }
    void looksRightInEveryTheme() {
        QFETCH(AppTheme, theme);
        AppSettings::shared().setTheme(theme);
        AppSettings::shared().setShelfSize(ShelfSize::large);
        ShelfWindowView* view =
            openAt(ScreenSpace::pointFromQt(QPointF(960, 300), DesktopScreens::primaryGeometry()));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QColor backdrop(0x5a, 0x7d, 0x9a);
        const auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
                   qAbs(a.blue() - b.blue()) <= 3;
        };
        // What the server shows, around and inside the window, once the window is in place and painted
        // (its fill stands where the desktop was).
        QRect frame;
        QImage shot;
        const auto painted = [&] {
            frame = X11Probe::clientGeometry(view->winId());
            const QRect area = frame.adjusted(-20, -20, 20, 20);
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage();
            return frame.size() == QSize(260, view->height()) &&
                   !near(shot.pixelColor(20 + 130, 20 + view->height() - 30), backdrop);
        };
        QTRY_VERIFY_WITH_TIMEOUT(painted(), 5000);
        QVERIFY(KeptPicture::keep(shot, QStringLiteral("shelfwindow-%1.png").arg(themeName(theme))));

        // Around the window: the desktop, untouched.
        QVERIFY(near(shot.pixelColor(5, 5), backdrop));
        // The outermost corner pixel: the desktop through a rounded corner; the border in a square one.
        const QColor corner = shot.pixelColor(20, 20);
        QVERIFY2(near(corner, backdrop) == (theme != AppTheme::retro), qPrintable(corner.name()));
        // Inside: the theme's fill, never black where nothing composites translucency.
        const QColor inside = shot.pixelColor(20 + 130, 20 + view->height() - 30);
        QVERIFY2(inside.lightness() > 5, qPrintable(inside.name()));
        if (theme == AppTheme::onyx)
            QVERIFY2(near(inside, QColor(15, 15, 20)), qPrintable(inside.name()));
        if (theme == AppTheme::light || theme == AppTheme::retro)
            QVERIFY2(inside.lightness() > 150, qPrintable(inside.name()));
        if (theme == AppTheme::dark)
            QVERIFY2(inside.lightness() < 80, qPrintable(inside.name()));
    }

    // With the real pointer over the header, a short name shows whole and a long one ends in "…" beside
    // the count, the ring and the tuck buttons, in every theme (saved for people to look at).
    void hoveredHeaderInEveryTheme_data() { looksRightInEveryTheme_data(); }
    void hoveredHeaderInEveryTheme() {
        QFETCH(AppTheme, theme);
        AppSettings::shared().setTheme(theme);
        AppSettings::shared().setShelfSize(ShelfSize::compact);
        const QList<std::pair<QString, QString>> names = {
            {QStringLiteral("short"), QStringLiteral("Inbox")},
            {QStringLiteral("long"), QStringLiteral("Conference handouts 2026")}};
        for (const auto& [kind, name] : names) {
            Shelf shelf = *m_manager->shelf(m_id);
            shelf.name = name;
            shelf.files.clear();
            for (int i = 0; i < 12; ++i)
                shelf.files.append(ShelfFile{QUuid::createUuid(),
                                             QUrl::fromLocalFile(QStringLiteral("/tmp/notes-%1.txt").arg(i)),
                                             std::nullopt, std::nullopt});
            QVERIFY(m_manager->updateShelf(shelf));
            ShelfWindowView* view =
                openAt(ScreenSpace::pointFromQt(QPointF(960, 300), DesktopScreens::primaryGeometry()));
            QVERIFY(QTest::qWaitForWindowExposed(view));
            QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing(), 5000);
            const QRect frame = X11Probe::clientGeometry(view->winId());
            xdotool({QStringLiteral("mousemove"), QString::number(frame.x() + 110),
                     QString::number(frame.y() + 20)});
            QTRY_VERIFY_WITH_TIMEOUT(view->headerBar()->headerHovering(), 5000);
            auto* label = view->findChild<ElidedLabel*>(QStringLiteral("shelfName"));
            QVERIFY(label);
            if (kind == QLatin1String("short"))
                QTRY_COMPARE_WITH_TIMEOUT(label->shownText(), name, 2000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(label->shownText().endsWith(QStringLiteral("…")), 2000);
            QTest::qWait(200);
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, frame.x(), frame.y(), frame.width(), 60)
                                    .toImage();
            QVERIFY(KeptPicture::keep(
                shot, QStringLiteral("header-hovered-%1-%2.png").arg(themeName(theme), kind)));
            xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("900")});
            delete view;
        }
        Shelf shelf = *m_manager->shelf(m_id);
        shelf.name = QStringLiteral("Inbox");
        shelf.files.clear();
        QVERIFY(m_manager->updateShelf(shelf));
    }

    // Opening the customizer grows the window downwards under its fixed top edge, rising only as far as
    // the screen's bottom asks; closing it brings the window back to where and how large it was.
    void customizerLeavesTheWindowWhereItWas_data() {
        QTest::addColumn<ShelfSize>("size");
        QTest::addColumn<int>("y");
        QTest::newRow("compact") << ShelfSize::compact << 300;
        QTest::newRow("large") << ShelfSize::large << 300;
        QTest::newRow("compact near the bottom") << ShelfSize::compact << 820;
        QTest::newRow("large near the bottom") << ShelfSize::large << 820;
    }
    void customizerLeavesTheWindowWhereItWas() {
        QFETCH(ShelfSize, size);
        QFETCH(int, y);
        AppSettings::shared().setTheme(AppTheme::system);
        AppSettings::shared().setShelfSize(size);
        ShelfWindowView* view =
            openAt(ScreenSpace::pointFromQt(QPointF(700, y), DesktopScreens::primaryGeometry()));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing(), 5000);
        const WId id = view->winId();
        QTest::qWait(300);
        const QRect start = X11Probe::clientGeometry(id);
        QCOMPARE(view->geometry(), start);

        view->toggleCustomizer();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing() && view->height() > start.height() + 100, 5000);
        // Near the bottom it rises just enough to stay on screen. The window manager's answers to the
        // moves made as the height springs to its end can come late on a busy machine.
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        const int top = std::min(start.top(), visible.bottom() + 1 - view->height());
        const QRect risen(QPoint(start.left(), top), QSize(start.width(), view->height()));
        QTRY_COMPARE_WITH_TIMEOUT(view->geometry(), risen, 5000);
        QTest::qWait(300);
        QCOMPARE(view->geometry(), risen);

        view->toggleCustomizer();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing() && view->height() == start.height(), 5000);
        // The move back down follows the window manager's answer to the shrink, late on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(view->geometry(), start, 5000);
        QTest::qWait(300);
        QCOMPARE(view->geometry(), start);
    }

    // A shelf the user moves while the customizer holds it raised stays where the user put it when the
    // customizer closes.
    void customizerKeepsWhereTheUserMovedTheShelf() {
        AppSettings::shared().setTheme(AppTheme::system);
        AppSettings::shared().setShelfSize(ShelfSize::large);
        ShelfWindowView* view =
            openAt(ScreenSpace::pointFromQt(QPointF(700, 820), DesktopScreens::primaryGeometry()));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing(), 5000);
        QTest::qWait(300);
        const QRect start = X11Probe::clientGeometry(view->winId());

        view->toggleCustomizer();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing() && view->height() > start.height() + 100, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(view->geometry().top() < start.top(), 5000);
        const QPoint moved(start.left() - 200, 300);
        view->move(moved);
        QTRY_COMPARE_WITH_TIMEOUT(view->pos(), moved, 5000);

        view->toggleCustomizer();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing() && view->height() == start.height(), 5000);
        QTest::qWait(300);
        QCOMPARE(view->geometry(), QRect(moved, start.size()));
    }

    // Quick Look opened from a shelf while another window has the focus gives the focus to that shelf
    // when it closes.
    void quickLookGivesTheFocusBackToItsShelf() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Remember the milk.\n");
        text.close();
        Shelf shelf = *m_manager->shelf(m_id);
        shelf.files = {ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt}};
        QVERIFY(m_manager->updateShelf(shelf));
        ShelfWindowView* view =
            openAt(ScreenSpace::pointFromQt(QPointF(700, 300), DesktopScreens::primaryGeometry()));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other"));
        other.setGeometry(100, 600, 300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 5000);

        QuickLook::quickLookFile(shelf.files.first(), view->fileArea());
        QTRY_VERIFY_WITH_TIMEOUT(QuickLook::panel() && QuickLook::panel()->isActiveWindow(), 5000);
        QuickLook::toggleQuickLook({QUrl::fromLocalFile(path)}, 0);
        QVERIFY(!QuickLook::panel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view->isActiveWindow(), 5000);
        QTest::qWait(200);
        QVERIFY(view->isActiveWindow());
        delete QuickLook::panel();
        shelf.files.clear();
        QVERIFY(m_manager->updateShelf(shelf));
    }

    // A shelf window of a few files on screen, once it has settled, sleeps: over a whole second not one
    // paint, layout request or timer event, in both layouts, with the customizer open, and with the pointer
    // resting on it.
    void idleWindowOfFilesSleeps_data() {
        QTest::addColumn<ShelfLayout>("layout");
        QTest::addColumn<AppTheme>("theme");
        QTest::addColumn<bool>("customizer");
        QTest::addColumn<QString>("pointer");
        QTest::newRow("list") << ShelfLayout::list << AppTheme::light << false << "away";
        QTest::newRow("grid") << ShelfLayout::grid << AppTheme::onyx << false << "away";
        QTest::newRow("list, customizer open") << ShelfLayout::list << AppTheme::retro << true << "away";
        QTest::newRow("grid, customizer open") << ShelfLayout::grid << AppTheme::dark << true << "away";
        QTest::newRow("list, pointer on the header")
            << ShelfLayout::list << AppTheme::system << false << "header";
        QTest::newRow("list, pointer on a file") << ShelfLayout::list << AppTheme::dark << false << "file";
        QTest::newRow("grid, pointer on a file") << ShelfLayout::grid << AppTheme::light << false << "file";
        // The strip waits for the pointer to come without looking for it.
        QTest::newRow("list, tucked, pointer away")
            << ShelfLayout::list << AppTheme::dark << false << "tucked";
    }
    void idleWindowOfFilesSleeps() {
        QFETCH(ShelfLayout, layout);
        QFETCH(AppTheme, theme);
        QFETCH(bool, customizer);
        QFETCH(QString, pointer);
        AppSettings::shared().setTheme(theme);
        AppSettings::shared().setShelfLayout(layout);
        AppSettings::shared().setShelfSize(ShelfSize::compact);
        QTemporaryDir folder;
        Shelf shelf = *m_manager->shelf(m_id);
        shelf.files.clear();
        for (const QString& name :
             {QStringLiteral("notes.txt"), QStringLiteral("photo.png"), QStringLiteral("report.pdf")}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            shelf.files.append(ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(file.fileName()),
                                         std::nullopt, std::nullopt});
        }
        QVERIFY(m_manager->updateShelf(shelf));
        xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("900")});
        ShelfWindowView* view =
            openAt(ScreenSpace::pointFromQt(QPointF(960, 300), DesktopScreens::primaryGeometry()));
        view->setShowCustomizer(customizer);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isResizing(), 5000);
        if (pointer == QLatin1String("tucked")) {
            ShelfTuckManager::shared().setTuckEdge(m_id, TuckEdge::right);
            QTRY_VERIFY_WITH_TIMEOUT(view->isCollapsedToStrip(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(X11Probe::clientGeometry(view->winId()).width(), 24, 5000);
        } else if (pointer != QLatin1String("away")) {
            const QWidget* list = view->findChild<QWidget*>(QStringLiteral("shelfFileList"));
            QVERIFY(list && list->isVisible());
            const QPoint at = pointer == QLatin1String("header")
                                  ? X11Probe::clientGeometry(view->winId()).topLeft() + QPoint(110, 20)
                                  : list->mapToGlobal(QPoint(list->width() / 2, 30));
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
            if (pointer == QLatin1String("header"))
                QTRY_VERIFY_WITH_TIMEOUT(view->headerBar()->headerHovering(), 5000);
        }
        // Settled: half a second without a paint, a layout request or a timer event (Qt's tool-tip wake-up
        // comes once, 0.7 s after the pointer's last move), within a few seconds.
        bool settled = false;
        for (int i = 0; i < 10 && !settled; ++i) {
            const IdleProbe quiet(view);
            QTest::qWait(500);
            settled = quiet.paints() == 0 && quiet.layoutRequests() == 0 && quiet.timerEvents() == 0;
        }
        QVERIFY(!view->isResizing());

        const IdleProbe probe(view);
        QTest::qWait(1000);
        QVERIFY2(settled && probe.paints() == 0 && probe.layoutRequests() == 0 && probe.timerEvents() == 0,
                 qPrintable(probe.summary()));

        xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("900")});
        if (pointer == QLatin1String("tucked")) {
            QVERIFY(view->isCollapsedToStrip());
            ShelfTuckManager::shared().setTuckEdge(m_id, std::nullopt);
        }
        shelf = *m_manager->shelf(m_id);
        shelf.files.clear();
        QVERIFY(m_manager->updateShelf(shelf));
        AppSettings::shared().setShelfLayout(ShelfLayout::list);
    }

    // A compositor that comes or goes between the window's making and its showing: the window shows as
    // the desktop then is, clear round its corners with one and cut to its outline without. Without one
    // its native window has no alpha channel, which the server would otherwise draw through an
    // off-screen copy of its own.
    void showsForTheCompositorAtItsShowing_data() {
        QTest::addColumn<bool>("compositorAtShow");
        QTest::newRow("compositor came") << true;
        QTest::newRow("compositor went") << false;
    }
    void showsForTheCompositorAtItsShowing() {
        QFETCH(bool, compositorAtShow);
        StandInCompositor compositor;
        QVERIFY(compositor.connected());
        // Past the answer the windows shown together share.
        const auto askAfresh = [] { QTest::qWait(X11Window::compositorAnswerKeptMs + 50); };
        if (!compositorAtShow)
            compositor.claim();
        askAfresh();
        m_view = new ShelfWindowView(m_id);
        if (compositorAtShow)
            compositor.claim();
        else
            compositor.giveUp();
        askAfresh();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        QCOMPARE(m_view->windowHandle()->mask().isEmpty(), compositorAtShow);
        xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(m_view->winId())), nullptr), &free);
        QVERIFY(geometry);
        QCOMPARE(geometry->depth, compositorAtShow ? 32 : 24);
        if (!compositorAtShow) {
            // Cut to the rounded outline: the corner pixel is outside, the middle inside.
            const QRegion shape = m_view->windowHandle()->mask();
            QVERIFY(!shape.contains(QPoint(0, 0)));
            QVERIFY(shape.contains(m_view->rect().center()));
        }
        delete m_view;
        // The next test finds no compositor.
        compositor.giveUp();
        askAfresh();
    }

    // A window opened for a shelf that is gone shows nothing at all until it closes: the desktop stays
    // untouched where it stands, also without a compositor to make its pixels clear.
    void clearViewForAShelfThatIsGone_data() { looksRightInEveryTheme_data(); }
    void clearViewForAShelfThatIsGone() {
        QFETCH(AppTheme, theme);
        AppSettings::shared().setTheme(theme);
        ScopedManualScheduler clock;
        m_view = new ShelfWindowView(QUuid::createUuid());
        m_view->move(860, 300);
        m_view->show();
        QTest::qWait(300);
        const QRect frame = X11Probe::clientGeometry(m_view->winId());
        QVERIFY(!frame.isEmpty());
        const QRect area = frame.adjusted(-20, -20, 20, 20);
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        QVERIFY(KeptPicture::keep(shot, QStringLiteral("clear-view-%1.png").arg(themeName(theme))));
        const QColor backdrop(0x5a, 0x7d, 0x9a);
        for (int y = 0; y < shot.height(); y += 3) {
            for (int x = 0; x < shot.width(); x += 3) {
                const QColor c = shot.pixelColor(x, y);
                QVERIFY2(qAbs(c.red() - backdrop.red()) <= 3 && qAbs(c.green() - backdrop.green()) <= 3 &&
                             qAbs(c.blue() - backdrop.blue()) <= 3,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name()).arg(x).arg(y)));
            }
        }
        // Then it goes.
        clock->advance(0);
        QTRY_VERIFY(!m_view);
    }
};

QTEST_MAIN(TestShelfWindowX11)
#include "tst_shelfwindow_x11.moc"
