// The start of a shelf window in a program whose one archive preset keeps its password in the secret
// service: the window's favourites bar is made, a timer makes a second one (as a restore, a hand-over or
// a sent file does), and the archive favourite is run. Its test holds the secret service still meanwhile.
//
// usage: favorites_window_start FILE OUTPUT-FOLDER PRESET-ID
// Prints "bars", then "ticking <longest gap between 10 ms ticks since the run started, in ms>" once the
// event loop has run on for 40 ticks after the run started, then "done <success|failure> <longest gap
// since the run started> <longest gap of the whole start>", and exits.
#include "favorites/FavoriteRunner.h"
#include "model/ShelfManager.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"
#include "shelf_ui/FavoritesBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        say("usage: favorites_window_start FILE OUTPUT-FOLDER PRESET-ID");
        return 2;
    }
    ShelfManager manager;
    Shelf shelf = Shelf::create(QStringLiteral("Desk"), ShelfColorData{0, 0, 1, 1}, QStringLiteral("tray"));
    shelf.files.append(ShelfFile{
        QUuid::createUuid(), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])), std::nullopt, {}});
    ShelfFavoriteAction favorite;
    favorite.id = QUuid::createUuid();
    favorite.tool = ShelfFavoriteToolKind::archive;
    favorite.presetID = QUuid::fromString(QString::fromLatin1(argv[3]));
    favorite.presetName = QStringLiteral("Locked");
    favorite.destinationMode = ShelfFavoriteDestinationMode::savedFolder;
    favorite.destination = ShelfFavoriteDestination{QString::fromLocal8Bit(argv[2]), std::nullopt};
    shelf.favorites = {favorite};
    manager.appendShelf(shelf);
    ShelfSelection selection;
    ShelfProgressState progress;
    FavoriteRunner runner(manager, shelf.id, selection, progress);

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    qint64 longestGapSinceRun = 0;
    int ticksSinceRun = -1;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 gap = clock.elapsed() - lastTick;
        lastTick = clock.elapsed();
        longestGap = std::max(longestGap, gap);
        if (ticksSinceRun < 0)
            return;
        longestGapSinceRun = std::max(longestGapSinceRun, gap);
        if (++ticksSinceRun == 40)
            say("ticking " + QByteArray::number(longestGapSinceRun));
    });
    tick.start();

    std::vector<std::unique_ptr<FavoritesBar>> bars;
    QTimer::singleShot(0,
                       [&] { bars.push_back(std::make_unique<FavoritesBar>(shelf.id, runner, selection)); });
    QTimer::singleShot(20, [&] {
        bars.push_back(std::make_unique<FavoritesBar>(shelf.id, runner, selection));
        say("bars");
        ticksSinceRun = 0;
        lastTick = clock.elapsed();
        runner.runOrQueueFavorite(favorite);
    });
    QObject::connect(&runner, &FavoriteRunner::feedbackChanged, [&](const QUuid& id) {
        const FavoriteRunFeedback feedback = runner.feedback(id);
        if (feedback != FavoriteRunFeedback::success && feedback != FavoriteRunFeedback::failure)
            return;
        say("done " + QByteArray(feedback == FavoriteRunFeedback::success ? "success " : "failure ") +
            QByteArray::number(longestGapSinceRun) + ' ' + QByteArray::number(longestGap));
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
