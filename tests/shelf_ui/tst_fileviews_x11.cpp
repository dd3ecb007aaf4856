// A shelf with files on a real X server: an image with its thumbnail, a text file, a folder, an archive
// and a missing file, one of them selected, as a list and as a grid in each theme. Checks what the
// server shows and saves each as a PNG in the build folder.
#include "DesktopBackdrop.h"
#include "KeptPicture.h"
#include "X11Probe.h"
#include "model/ShelfManager.h"
#include "platform/ScreenSpace.h"
#include "platform_ui/DesktopScreens.h"
#include "settings/AppSettings.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/GridFileCellDelegate.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"
#include "shelf_ui/ShelfFileRowDelegate.h"
#include "shelf_ui/ShelfWindowView.h"
#include "windows_ui/ShelfWindowPlacementHints.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Puts five entries on one shelf in a temporary folder, opens a window on it for each pairing of
// layout and theme, and judges a screenshot by the colours in it. initTestCase makes the files,
// the manager and the backdrop once. Each data row then changes the shared settings, opens its own
// window and leaves it in m_view for cleanup to delete. Row numbers follow the order in which the
// files were appended: 0 is the photo, 1 the text file and 4 the missing one. The screenshot is
// saved before its colours are judged, so a wrong look still leaves its PNG.
Q_DECLARE_METATYPE(AppTheme)
Q_DECLARE_METATYPE(ShelfLayout)

namespace {
// Uses the enum's value as an index, so it holds only while the cases stand in the order of their
// values, starting at 0.
QString themeName(AppTheme theme) {
    return QString::fromUtf16(RawEnumTraits<AppTheme>::cases.at(size_t(theme)).second);
}

// The share of pixels in `area` of `shot` that `match` accepts.
template <typename Match> double share(const QImage& shot, const QRect& area, Match match) {
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += match(shot.pixelColor(x, y)) ? 1 : 0;
    // An empty area divides by 1 instead of 0 and gives a share of 0.
    return double(hits) / std::max(1, area.width() * area.height());
}
} // namespace

class TestFileViewsX11 final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ShelfManager> m_manager;
    QUuid m_id;
    // Becomes null when the window is deleted, so cleanup can delete it even after a row that
    // failed before making one.
    QPointer<ShelfWindowView> m_view;
    std::unique_ptr<QWidget> m_backdrop;

private Q_SLOTS:
    void initTestCase() {
        // The checks ask the X server itself, so another platform plugin fails here and Qt Test
        // then skips the rows.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_manager = std::make_unique<ShelfManager>();
        Shelf shelf = Shelf::create(QStringLiteral("Inbox"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                    QStringLiteral("tray"));
        QImage photo(640, 480, QImage::Format_RGB32);
        // One plain red, so that the thumbnail can be told by its colour alone.
        photo.fill(QColor(230, 30, 30));
        const QString photoPath = m_dir.filePath(QStringLiteral("Sunset at the harbour.jpg"));
        QVERIFY(photo.save(photoPath, "JPEG", 95));
        QFile notes(m_dir.filePath(QStringLiteral("Meeting notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(2048, 'n'));
        notes.close();
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Project folder"))));
        QFile zip(m_dir.filePath(QStringLiteral("Quarterly report of the northern region, final.zip")));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        zip.write("PK\x05\x06", 4);
        zip.close();
        // The order here fixes the row numbers used below. The last name is never created on disk,
        // which makes row 4 the missing file.
        for (const QString& name : {QStringLiteral("Sunset at the harbour.jpg"),
                                    QStringLiteral("Meeting notes.txt"), QStringLiteral("Project folder"),
                                    QStringLiteral("Quarterly report of the northern region, final.zip"),
                                    QStringLiteral("Moved away.pdf")})
            shelf.files.append(
                ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(m_dir.filePath(name)), {}, {}});
        m_id = shelf.id;
        m_manager->appendShelf(shelf);
        m_backdrop = showDesktopBackdrop();
        QVERIFY(m_backdrop);
    }

    // Runs after each row, also a failed one, so an old window does not stand in the next row's
    // picture.
    void cleanup() { delete m_view; }

    void cleanupTestCase() {
        m_backdrop.reset();
        m_manager.reset();
    }

    void looksRightInEveryTheme_data() {
        QTest::addColumn<ShelfLayout>("layout");
        QTest::addColumn<AppTheme>("theme");
        for (ShelfLayout layout : {ShelfLayout::list, ShelfLayout::grid})
            for (const auto& entry : RawEnumTraits<AppTheme>::cases)
                QTest::newRow(qPrintable(
                    (layout == ShelfLayout::list ? QStringLiteral("list ") : QStringLiteral("grid ")) +
                    QString::fromUtf16(entry.second)))
                    << layout << entry.first;
    }
    void looksRightInEveryTheme() {
        QFETCH(ShelfLayout, layout);
        QFETCH(AppTheme, theme);
        // The settings are shared and outlast the row, so each row sets all three again, before
        // its window is made.
        AppSettings& settings = AppSettings::shared();
        settings.setTheme(theme);
        settings.setShelfSize(ShelfSize::large);
        settings.setShelfLayout(layout);
        ShelfWindowPlacementHints::pendingShelfWindowPlacement =
            ScreenSpace::pointFromQt(QPointF(960, 300), DesktopScreens::primaryGeometry());
        m_view = new ShelfWindowView(m_id);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        ShelfFileArea* area = m_view->fileArea();
        // Taps the text file, so the two icons judged by colour, rows 0 and 4, are not the tapped
        // one.
        area->handleFileTapForShelf(m_manager->shelf(m_id)->files.at(1).id, false);
        ShelfFileListView* list = area->fileView();
        ShelfFileListModel* model = area->fileModel();
        const qreal ratio = list->devicePixelRatioF();
        // The thumbnail's edge in device pixels: at a ratio of 1.5 a list asks for 84 and a grid
        // for 120.
        const int edge = qRound((layout == ShelfLayout::list ? 56 : 80) * ratio);
        // Thumbnail and missing state may come late, so both are polled before any picture is
        // taken.
        QTRY_VERIFY(!model->thumbnailAt(0, edge, layout == ShelfLayout::list).isNull());
        QTRY_VERIFY(model->isMissing(4));

        // Maps a rectangle from the viewport to the window, then adds the 20 pixels of margin in
        // the screenshot: a point at (10, 60) in the window is at (30, 80) in the shot.
        auto onShot = [&](const QRect& rect) {
            return QRect(list->viewport()->mapTo(m_view, rect.topLeft()), rect.size()).translated(20, 20);
        };
        // The casts are unchecked: they rely on the view using the delegate that belongs to the
        // current layout.
        auto iconOf = [&](int row) {
            const QRect cell = list->visualRect(model->index(row));
            return onShot(layout == ShelfLayout::list
                              ? static_cast<ShelfFileRowDelegate*>(list->itemDelegate())->iconRect(cell)
                              : static_cast<GridFileCellDelegate*>(list->itemDelegate())->iconRect(cell));
        };
        // What the server shows, once the window manager has placed and the server has drawn it.
        QImage shot;
        // Each call takes a new picture at the window's present place and leaves it in `shot`, so
        // the later checks read the last one taken.
        auto photoShown = [&] {
            // Where the server has the window, which a window manager may have moved.
            const QRect frame = X11Probe::clientGeometry(m_view->winId());
            // This margin must match the shift in onShot, or every icon is looked for in the wrong
            // place.
            const QRect around = frame.adjusted(-20, -20, 20, 20);
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                       .toImage();
            // The photo's thumbnail: its red fills the icon.
            return share(shot, iconOf(0).adjusted(3, 3, -3, -3), [](const QColor& c) {
                       // The photo is (230, 30, 30); the limits leave room for small shifts from
                       // JPEG and scaling.
                       return c.red() > 180 && c.green() < 90 && c.blue() < 90;
                   }) > 0.8;
        };
        // The result is only kept here, so that the picture is saved also when the wait runs out.
        const bool shown = QTest::qWaitFor(photoShown, 5000);
        QVERIFY(KeptPicture::keep(
            shot, QStringLiteral("fileviews-%1-%2.png")
                      .arg(layout == ShelfLayout::list ? QStringLiteral("list") : QStringLiteral("grid"),
                           themeName(theme))));
        QVERIFY(shown);
        // The missing file's orange warning sign; tiles have no missing look.
        const double orange = share(shot, iconOf(4), [](const QColor& c) {
            return c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 80;
        });
        // One comparison for both layouts: a share of 0.12 passes in a list and fails in a grid.
        QVERIFY2((orange > 0.05) == (layout == ShelfLayout::list), qPrintable(QString::number(orange)));
        // Every row or tile draws something: an icon is never empty.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect icon = iconOf(row);
            // The pixel compared with is the icon's centre. More than 2% of the icon must differ
            // from it; row 0 is excused because the photo is a single colour.
            const QColor corner = shot.pixelColor(icon.center());
            QVERIFY2(share(shot, icon, [&](const QColor& c) { return c != corner; }) > 0.02 || row == 0,
                     qPrintable(QString::number(row)));
        }
    }
};

QTEST_MAIN(TestFileViewsX11)
#include "tst_fileviews_x11.moc"
