// File-view driver: a shelf of 10,000 files opened to its first paint and scrolled from top to bottom,
// and a grid of 1,000 photos whose thumbnails appear screen by screen, each beside the same steps on an
// empty shelf. Prints the time to the first paint and the longest main-thread step (one event's
// handling) once the window is shown.
//
// usage: bench_fileviews [FILES] [PHOTOS]     (offscreen unless QT_QPA_PLATFORM says otherwise; runs in
//                                             a temporary home folder)
#include "ScratchFolder.h"
#include "model/ShelfManager.h"
#include "settings/AppSettings.h"
#include "shelf/FileDetailLoader.h"
#include "shelf_ui/ShelfFileArea.h"
#include "shelf_ui/ShelfFileListModel.h"
#include "shelf_ui/ShelfFileListView.h"
#include "shelf_ui/ShelfWindowView.h"

#include "TimedApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// An empty path list gives a shelf without files, the baseline the other shelves are set against.
// The returned id is how run() finds the shelf again when it builds its window.
QUuid makeShelf(ShelfManager& manager, const QStringList& paths) {
    Shelf shelf = Shelf::create(QStringLiteral("Bench"), ShelfColorData::fromColor(QColor(52, 120, 246)),
                                QStringLiteral("tray"));
    for (const QString& path : paths)
        shelf.files.append(
            ShelfFile{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt, std::nullopt});
    manager.appendShelf(shelf);
    return shelf.id;
}

// Result of one opening and one scroll to the bottom. The open figure starts after the first
// paint, so building the window counts in firstPaintMs and not in openLongestMs. An empty shelf
// still counts one step.
struct Figures {
    double firstPaintMs = 0;
    double openLongestMs = 0;
    double scrollLongestMs = 0;
    double scrollP99Ms = 0;
    double scrollMs = 0;
    int steps = 0;
    QString openLongestWhat;
    QString scrollLongestWhat;
};

// Opens the shelf, waits for its first paint, then scrolls a screen at a time to the bottom; with
// `thumbnails`, each screen waits until its tiles show their thumbnails.
Figures run(const QUuid& id, bool thumbnails) {
    Figures figures;
    TimedApplication* app = TimedApplication::instance();
    QElapsedTimer clock;
    // Started before the view is constructed, so the first-paint time includes building the window
    // as well as showing it.
    clock.start();
    app->reset();
    auto* view = new ShelfWindowView(id);
    view->show();
    spinUntil([&] { return app->painted(); }, 10000);
    figures.firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
    ShelfFileListView* list = view->fileArea()->fileView();
    ShelfFileListModel* model = view->fileArea()->fileModel();
    // True at once when thumbnails are not asked for or the shelf is empty, so the same waits
    // serve all kinds of run without delaying the plain ones.
    auto visibleThumbnailsShown = [&] {
        if (!thumbnails || model->rowCount() == 0)
            return true;
        // Probes the middle of the first cell, 2 pixels below the top edge. If no item lies there
        // the index is invalid and its row is -1, which the loop start turns into 0.
        const QModelIndex first = list->indexAt(QPoint(list->gridSize().width() / 2, 2));
        const qreal ratio = list->devicePixelRatioF();
        for (int row = std::max(0, first.row()); row < model->rowCount(); ++row) {
            const QRect rect = list->visualRect(model->index(row));
            // Rows are laid out in order, so the first one starting below the viewport ends the
            // search. A tile that is partly in view must have its thumbnail too.
            if (rect.top() > list->viewport()->height())
                break;
            // The size is asked for in device pixels: at a ratio of 2 the 80 becomes 160.
            if (model->thumbnailAt(row, qRound(80 * ratio), false).isNull())
                return false;
        }
        return true;
    };
    // Starts the step figures afresh, so that the steps leading up to the first paint stay out of
    // the opening figure.
    app->reset();
    spinUntil(visibleThumbnailsShown, 30000);
    // Work still queued by the opening gets 100 ms to run here, where it counts as opening and not
    // as scrolling.
    spin(100);
    figures.openLongestMs = app->longestMs();
    figures.openLongestWhat = app->longestWhat();

    QScrollBar* bar = list->verticalScrollBar();
    app->reset();
    clock.restart();
    // The wait comes before the test for the bottom, so the last screen is waited for as well.
    while (true) {
        ++figures.steps;
        if (!spinUntil(visibleThumbnailsShown, 30000))
            std::fprintf(stderr, "bench_fileviews: thumbnails did not appear\n");
        if (bar->value() >= bar->maximum())
            break;
        // The scroll bar clamps to its maximum: with a maximum of 1000 and a page of 400 the
        // values are 0, 400, 800 and 1000, four steps. At least 1 is added because a page step of
        // 0 would never reach the end.
        bar->setValue(bar->value() + std::max(1, bar->pageStep()));
        // Lets the scrolled view handle its events before the next page. These pauses are part of
        // scrollMs, so a long shelf has a floor of about 16 ms per page.
        spin(16);
    }
    figures.scrollMs = double(clock.nsecsElapsed()) / 1e6;
    figures.scrollLongestMs = app->longestMs();
    figures.scrollLongestWhat = app->longestWhat();
    figures.scrollP99Ms = app->percentile99Ms();
    // Deleted after the figures are read, so closing the window is in none of them and the next
    // run starts without it.
    delete view;
    return figures;
}

// The later lines pass an empty label, padded to the same 34 columns, to stay aligned under the
// first.
void print(const char* what, const Figures& shelf, const Figures& empty) {
    std::printf("%-34s first paint %8.1f ms (empty %6.1f)   longest step open %6.1f ms (empty %5.1f)\n", what,
                shelf.firstPaintMs, empty.firstPaintMs, shelf.openLongestMs, empty.openLongestMs);
    std::printf(
        "%-34s scroll %4d screens %8.1f ms (empty %6.1f)   longest step scrolling %6.1f ms (empty %5.1f),"
        " 99th percentile %5.1f ms\n",
        "", shelf.steps, shelf.scrollMs, empty.scrollMs, shelf.scrollLongestMs, empty.scrollLongestMs,
        shelf.scrollP99Ms);
    std::printf("%-34s longest steps: open %s, scrolling %s\n", "", qPrintable(shelf.openLongestWhat),
                qPrintable(shelf.scrollLongestWhat));
}
} // namespace

int main(int argc, char** argv) {
    // Declared first and so destroyed last, after the application and the manager that work inside
    // this folder.
    QTemporaryDir home;
    // The profile and the platform are set before the application object exists, because Qt
    // chooses its platform plugin while constructing it.
    useOwnProfile(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int photoCount = argc > 2 ? std::atoi(argv[2]) : 1000;

    QDir().mkpath(home.filePath(QStringLiteral("files")));
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = home.filePath(QStringLiteral("files/document %1.txt").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("text");
        files << path;
    }
    QDir().mkpath(home.filePath(QStringLiteral("photos")));
    QStringList photos;
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int i = 0; i < photoCount; ++i) {
        // The hue repeats after 360 photos, so photo 360 has the colour of photo 0 but a path of
        // its own.
        photo.fill(QColor::fromHsv(i % 360, 160, 200));
        // Padded to four digits: photo 7 becomes IMG_0007.jpg.
        const QString path =
            home.filePath(QStringLiteral("photos/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        photo.save(path, "JPEG", 85);
        photos << path;
    }

    ShelfManager manager;
    const QUuid many = makeShelf(manager, files);
    const QUuid pictures = makeShelf(manager, photos);
    const QUuid empty = makeShelf(manager, {});
    // Now, so that the delayed save of the new list does not fall into the first opening.
    manager.saveShelves();
    AppSettings& settings = AppSettings::shared();
    settings.setShelfSize(ShelfSize::compact);

    // The thread count is worked out here and not asked of the loader: 8 ideal threads print as 7,
    // and 1 still prints as 1.
    std::printf("%d files, %d photos of 1600x1200, %d worker threads\n", fileCount, photoCount,
                std::max(1, QThread::idealThreadCount() - 1));
    // The layout is set before run() builds its window. The empty shelf goes first, so whatever is
    // set up once for the first window of the process falls on its figures.
    for (ShelfLayout layout : {ShelfLayout::list, ShelfLayout::grid}) {
        settings.setShelfLayout(layout);
        const Figures emptyFigures = run(empty, false);
        const Figures manyFigures = run(many, false);
        print(layout == ShelfLayout::list ? "10,000 files, list" : "10,000 files, grid", manyFigures,
              emptyFigures);
    }
    settings.setShelfLayout(ShelfLayout::grid);
    const Figures emptyFigures = run(empty, true);
    const Figures photoFigures = run(pictures, true);
    print("1,000 photos, grid, thumbnails made", photoFigures, emptyFigures);
    // Again, with the thumbnails made.
    const Figures cachedFigures = run(pictures, true);
    print("1,000 photos, grid, shown again", cachedFigures, emptyFigures);
    return 0;
}
