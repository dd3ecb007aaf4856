// Saves a large shelf list over and over until it is killed; the crash test kills it mid-write.
#include "model/ShelfManager.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ShelfManager manager;
    QList<Shelf> shelves;
    for (int s = 0; s < 40; ++s) {
        Shelf shelf = Shelf::create(QStringLiteral("Shelf %1").arg(s), ShelfColorData{0.1, 0.2, 0.3, 1},
                                    QStringLiteral("tray"));
        for (int f = 0; f < 500; ++f)
            shelf.files.append(
                ShelfFile{QUuid::createUuid(),
                          QUrl::fromLocalFile(QStringLiteral("/home/user/files/%1/%2.dat").arg(s).arg(f)),
                          std::nullopt, QByteArray(120, char('a' + f % 26))});
        shelves.append(shelf);
    }
    manager.setShelves(shelves);
    manager.saveShelves();
    std::puts("ready");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        shelves[round % shelves.size()].name = QStringLiteral("Round %1").arg(round);
        manager.setShelves(shelves);
        manager.saveShelves();
    }
}
