#pragma once

#include <QString>
#include <QUuid>

// How the model reaches shelf windows without knowing widgets. The window layer installs one: it asks
// the tuck manager's registry first, then the application's windows by their identifier. Main thread.
class ShelfWindowLocator {
public:
    virtual ~ShelfWindowLocator() = default;

    // Closes every window of shelf `id`; nothing when it has none.
    virtual void closeWindowsOfShelf(const QUuid& id) = 0;
    // Whether a window of shelf `id` is on screen.
    virtual bool isShelfWindowVisible(const QUuid& id) const = 0;

    // The installed locator (not owned), or none: then no shelf has a window.
    static ShelfWindowLocator* shared();
    static void setShared(ShelfWindowLocator* locator);

    // "brimvale-shelf-" and the upper-case UUID: the object name and window role of a shelf window.
    static QString windowIdentifier(const QUuid& id);
    // A window belongs to a shelf when its identifier holds the shelf's UUID string anywhere.
    static bool identifierBelongsToShelf(const QString& identifier, const QUuid& id);
};
