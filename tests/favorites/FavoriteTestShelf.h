/*
 * Puts a shelf backed by real files, and the stores a favourite run reads, into one throwaway
 * folder, so that each test starts from a known state. The constructor registers the shelf with
 * the manager and keeps its id; files() and addFile() then look the shelf up again by that id
 * instead of holding a pointer. Both dereference what the lookup returns, so the shelf has to stay
 * in the manager while they are used.
 */
#pragma once

#include "ModelTestEnvironment.h"
#include "ScopedPresetStore.h"

#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

// A shelf of real files in a temporary folder, with the model, the preset store and manual time of the
// test's own.
class FavoriteTestShelf final {
public:
    explicit FavoriteTestShelf(const QString& shelfName = QStringLiteral("Desk"))
        : presets(m_dir.filePath(QStringLiteral("presets.json"))) {
        Shelf shelf = ModelTestEnvironment::makeShelf(shelfName);
        id = shelf.id;
        manager.appendShelf(shelf);
    }

    // Makes `name` in the files folder (with `content`) and puts it on the shelf.
    ShelfFile addFile(const QString& name, const QByteArray& content = QByteArrayLiteral("data")) {
        const QString path = filesFolder() + u'/' + name;
        // `name` may hold subfolders, as in "trip/a.png", so the parent of the full path is made,
        // not just the files folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        ShelfFile file;
        file.id = QUuid::createUuid();
        file.url = QUrl::fromLocalFile(path);
        Shelf s = *manager.shelf(id);
        s.files.append(file);
        manager.updateShelf(s);
        return file;
    }
    QList<ShelfFile> files() const { return manager.shelf(id)->files; }
    QString filesFolder() const { return m_dir.filePath(QStringLiteral("files")); }
    QString folder(const QString& name) const {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static ShelfFavoriteAction
    favorite(ShelfFavoriteToolKind tool, const QUuid& presetID,
             ShelfFavoriteDestinationMode mode = ShelfFavoriteDestinationMode::askEachTime) {
        ShelfFavoriteAction f;
        f.id = QUuid::createUuid();
        f.tool = tool;
        f.presetID = presetID;
        f.presetName = QStringLiteral("Weekly");
        f.destinationMode = mode;
        return f;
    }

private:
    // Declared first: `presets` takes its path from here during construction, and the folder is
    // removed only after the members below are gone.
    QTemporaryDir m_dir;

public:
    ModelTestEnvironment env;
    ShelfManager manager;
    ScopedPresetStore presets;
    QUuid id;
};
