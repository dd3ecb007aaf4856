#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

class ShelfManager;
struct Shelf;

// What the two ways files arrive from outside (the send-to-shelf service and the screenshot watcher)
// share: finding and making their target shelf, and asking for its window. Main thread.
class ShelfIntake final {
public:
    ShelfIntake() = delete;

    static bool hasShelf(const QList<Shelf>& shelves, const QUuid& id);
    // The first shelf, in list order, whose name is exactly `name` (case and spaces count).
    static std::optional<QUuid> firstShelfNamed(const QList<Shelf>& shelves, const QString& name);
    // Whether some shelf holds `url`, by a file's stored URL or by its bookmark's resolution.
    static bool isOnAnyShelf(const QList<Shelf>& shelves, const QUrl& url);
    // Appends a new shelf in the standard blue, with its storage folder made; returns its id.
    static QUuid appendNewShelf(ShelfManager& manager, const QString& name, const QString& icon);
    // Asks for the shelf's window to open or come forward ("BrimvaleApp.openSpecificShelf").
    static void postOpenSpecificShelf(const QUuid& id);
};
