// A shelf window moved between screens of different pixel ratios draws its parts for the screen it is on,
// offscreen, on two screens side by side.
#include "FavoriteTestShelf.h"
#include "OffscreenScreens.h"

#include "shelf_ui/ShelfWindowView.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestShelfWindowScreens final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Symbols are pictures made for one pixel ratio; a window that keeps those of the screen it came
    // from shows them blurred or half their size.
    void symbolsFollowTheScreensPixelRatio() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        FavoriteTestShelf shelf;
        shelf.addFile(QStringLiteral("notes.txt"));
        auto view = std::make_unique<ShelfWindowView>(shelf.id);
        view->move(100, 100);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const auto* pencil = view->findChild<QLabel*>(QStringLiteral("renamePencil"));
        const auto* hide = view->findChild<QToolButton*>(QStringLiteral("hideButton"));
        const auto* star = view->findChild<QToolButton*>(QStringLiteral("favoritesStarButton"));
        QVERIFY(pencil && hide && star);
        const auto pixelSizes = [](const QToolButton* button) { return button->icon().availableSizes(); };
        for (const auto& [x, ratio] : {std::pair{1100, 2.0}, std::pair{100, 1.0}, std::pair{1200, 2.0}}) {
            view->move(x, 100);
            QTRY_COMPARE(view->devicePixelRatioF(), ratio);
            QCOMPARE(pencil->pixmap().devicePixelRatio(), ratio);
            QCOMPARE(pixelSizes(hide), QList<QSize>{hide->iconSize() * ratio});
            QCOMPARE(pixelSizes(star), QList<QSize>{star->iconSize() * ratio});
        }
    }
};

// Two 1000 × 800 screens side by side, the second at twice the pixel ratio of the first.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!useOffscreenScreens(
            dir,
            R"([{"name":"Screen-1","x":0,"y":0,"width":1000,"height":800,"logicalDpi":96,"logicalBaseDpi":96,)"
            R"("dpr":1},{"name":"Screen-2","x":1000,"y":0,"width":1000,"height":800,"logicalDpi":96,)"
            R"("logicalBaseDpi":96,"dpr":2}])"))
        return 1;
    QApplication app(argc, argv);
    TestShelfWindowScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shelfwindowscreens.moc"
