// Saves a large shelf list, the open and hidden shelves and a setting over and over until it is killed;
// the crash test kills it mid-write.
#include "model/ShelfManager.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ShelfManager manager;
    QList<Shelf> shelves;
    for (int s = 0; s < 25; ++s) {
        Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(s), ShelfColorData{0.1, 0.2, 0.3, 1},
                                    QStringLiteral("tray"));
        for (int f = 0; f < 400; ++f)
            shelf.files.append(
                ShelfFile{QUuid::createUuid(),
                          QUrl::fromLocalFile(QStringLiteral("/home/user/files/%1/%2.dat").arg(s).arg(f)),
                          std::nullopt, QByteArray(120, char('a' + f % 26))});
        shelves.append(shelf);
    }
    const auto change = [&](int round) {
        shelves[round % shelves.size()].name = QStringLiteral("Round %1").arg(round);
        manager.setShelves(shelves);
        manager.saveShelves();
        const QUuid id = shelves[round % shelves.size()].id;
        if (round % 2)
            manager.markShelfOpen(id);
        else
            manager.hideShelf(id);
        UserDefaults::standard().setString(QStringLiteral("round"), QString::number(round));
        // The setting's write is gathered on the next turn.
        QCoreApplication::processEvents();
    };
    change(0);
    change(1);
    manager.flushPendingSave();
    std::puts("ready");
    std::fflush(stdout);
    for (int round = 2;; ++round)
        change(round);
}
