#pragma once

#include "FakeUserPrompts.h"
#include "ModelTestEnvironment.h"
#include "ScopedPresetStore.h"

#include "favorites/FavoriteRunner.h"
#include "model/ShelfFavoriteAction.h"
#include "model/ShelfFile.h"
#include "shelf/ShelfProgressState.h"
#include "shelf/ShelfSelection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

// A shelf of real files in a temporary folder, with the model, the preset store and manual time of the
// test's own. The preset store starts with `storedArchivePresets` as a program's start finds them stored.
class FavoriteTestShelf final {
public:
    explicit FavoriteTestShelf(const QString& shelfName = QStringLiteral("Desk"),
                               const QList<ArchivePreset>& storedArchivePresets = {})
        : presets(storedPresetsFile(m_dir.filePath(QStringLiteral("presets.json")), storedArchivePresets)) {
        Shelf shelf = ModelTestEnvironment::makeShelf(shelfName);
        id = shelf.id;
        manager.appendShelf(shelf);
    }

    // Makes `name` in the files folder (with `content`) and puts it on the shelf.
    ShelfFile addFile(const QString& name, const QByteArray& content = QByteArrayLiteral("data")) {
        const QString path = filesFolder() + u'/' + name;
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

    static QByteArray archivePresetList(const QList<ArchivePreset>& presets) {
        QJsonArray list;
        for (const ArchivePreset& preset : presets)
            list.append(preset.toJson());
        return QJsonDocument(list).toJson(QJsonDocument::Compact);
    }

private:
    static QString storedPresetsFile(const QString& path, const QList<ArchivePreset>& archivePresets) {
        if (!archivePresets.isEmpty()) {
            UserDefaults defaults(path);
            defaults.setData(PresetStore::archiveKey(), archivePresetList(archivePresets));
            defaults.synchronize();
        }
        return path;
    }

    QTemporaryDir m_dir;

public:
    ModelTestEnvironment env;
    ShelfManager manager;
    ScopedPresetStore presets;
    QUuid id;
};

// A real runner with the real tool runs over a shelf of real files: the prompts answered by the test,
// the failures' beeps counted and an output folder "out".
class FavoriteRunFixture {
public:
    explicit FavoriteRunFixture(const QString& shelfName,
                                const QList<ArchivePreset>& storedArchivePresets = {})
        : shelf(shelfName, storedArchivePresets)
        , runner(shelf.manager, shelf.id, selection, progress) {
        FavoriteRunner::setFailureBeep([this] { ++beeps; });
        out = shelf.folder(QStringLiteral("out"));
    }
    ~FavoriteRunFixture() { FavoriteRunner::setFailureBeep({}); }

    // A favourite that writes into `folder`.
    ShelfFavoriteAction pin(ShelfFavoriteToolKind tool, const QUuid& presetID, const QString& folder) const {
        ShelfFavoriteAction f =
            FavoriteTestShelf::favorite(tool, presetID, ShelfFavoriteDestinationMode::savedFolder);
        f.destination = ShelfFavoriteDestination{folder, std::nullopt};
        return f;
    }
    ShelfFavoriteAction pin(ShelfFavoriteToolKind tool, const QUuid& presetID) const {
        return pin(tool, presetID, out);
    }

    // Turns the event loop and the runner's manual clock until the window is idle again and no worker
    // is busy.
    bool waitIdle(int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            shelf.env.scheduler().advance(0);
            if (!runner.runningFavoriteID() && runner.favoriteQueue().isEmpty() &&
                QThreadPool::globalInstance()->activeThreadCount() == 0) {
                QCoreApplication::processEvents();
                shelf.env.scheduler().advance(0);
                return true;
            }
        }
        return false;
    }

    FakeUserPrompts prompts;
    FavoriteTestShelf shelf;
    ShelfSelection selection;
    ShelfProgressState progress;
    FavoriteRunner runner;
    QString out;
    int beeps = 0;
};
