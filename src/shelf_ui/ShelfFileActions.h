#pragma once

#include "model/Shelf.h"
#include "model/ShelfFile.h"
#include "platform/DesktopEntries.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

class ShelfSelection;

// What a shelf window does to the files of its shelf from the file menu and the remove buttons: taking
// files off the shelf, the Trash, opening, revealing, copying and sending to another shelf. The shelf is
// read and written by its id at every use; once it has left the list nothing happens to it. Main thread.
class ShelfFileActions final : public QObject {
    Q_OBJECT
public:
    static QString trashFailureTitle() { return QStringLiteral("Some files could not be moved to Trash"); }

    ShelfFileActions(const QUuid& shelfID, ShelfSelection* selection, QObject* parent = nullptr);

    // --- Removal ---
    // Brimvale's own copy of the file is deleted from disk, a user's file never; the reference leaves,
    // with its selection and last-clicked mark, and the list is saved.
    void removeOneFile(const ShelfFile& file);
    // The files leave, their selection and last-clicked mark with them; no save of its own.
    void removeFilesFromShelfByIDs(const QSet<QUuid>& ids);
    // Each file's own copy is deleted as for removeOneFile; then every selected file leaves and the
    // selection is emptied. The last-clicked mark stays; the list's delayed save stores the change.
    void removeSelectedFromShelf(const QList<ShelfFile>& selected);
    // The files leave and their selection with them; the list is saved.
    void removeFilesByIDs(const QSet<QUuid>& ids);
    void removeFilesByIDsIfAny(const QSet<QUuid>& ids);

    // --- Trash ---
    // Each file (at its bookmark's resolution) goes to the freedesktop Trash. Those that went leave the
    // shelf; those that could not stay on it and are named, one per line, in one alert after this
    // returns.
    void moveFilesToTrash(const QList<ShelfFile>& files);
    void trashOneFile(const ShelfFile& file) { moveFilesToTrash({file}); }

    // --- One file ---
    static void openFile(const ShelfFile& file);
    // The applications the menu offers for the file, at most `limit`, the default first.
    static QList<DesktopEntries::Application> openWithApps(const ShelfFile& file, int limit);
    static void openWithApp(const ShelfFile& file, const DesktopEntries::Application& app);
    static void revealInFinder(const ShelfFile& file);
    static void copyFileToPasteboard(const ShelfFile& file);
    static void copyPathToPasteboard(const ShelfFile& file);

    // --- Send to Shelf ---
    bool isOtherShelf(const Shelf& shelf) const { return shelf.id != m_shelfID; }
    // Every other shelf, in the shelf manager's order.
    QList<Shelf> sendToShelfTargets() const;
    // The selected files (`multi`) or `file` move to the shelf `target`; a file whose location the target
    // already holds only leaves this shelf. Sending the selection empties it.
    void sendFilesToShelf(bool multi, const QList<ShelfFile>& selected, const ShelfFile& file,
                          const QUuid& target);

private:
    // Takes the files off the shelf; true when the shelf was there to change.
    bool dropFromShelf(const QSet<QUuid>& ids);
    void subtractFromSelection(const QSet<QUuid>& ids);
    static void save();

    const QUuid m_shelfID;
    ShelfSelection* m_selection;
};
