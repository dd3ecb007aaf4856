/*
 * Sets up the model layer for a test and swaps its shared services for ones the test controls.
 * Constructing the environment empties the application's storage folder, then installs settings
 * and a window locator that it owns as the process-wide shared instances; destroying it clears
 * both pointers. The static helpers work on that same storage folder by file name, and reads and
 * writes flush the shared file writer first. As the shared pointers are single slots, two
 * environments alive at once would replace each other's.
 */
#pragma once

#include "model/Shelf.h"
#include "model/ShelfManager.h"
#include "model/ShelfWindowLocator.h"
#include "platform/AppPaths.h"
#include "platform/Scheduler.h"
#include "platform/StoredFileWriter.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

// Windows of shelves as the window layer would report them, recording what the model closes.
class FakeShelfWindowLocator final : public ShelfWindowLocator {
public:
    QStringList identifiers; // the open windows
    QStringList closed;

    void closeWindowsOfShelf(const QUuid& id) override {
        // Walks backwards so that taking an entry out doesn't shift those still to be visited.
        // Prepending restores window order within one call: closing A in [A1, B, A2] takes A2,
        // then A1, and leaves closed as [A1, A2]. A later call's entries land before those of
        // earlier calls.
        for (qsizetype i = identifiers.size() - 1; i >= 0; --i) {
            if (identifierBelongsToShelf(identifiers[i], id))
                closed.prepend(identifiers.takeAt(i));
        }
    }
    bool isShelfWindowVisible(const QUuid& id) const override {
        for (const QString& identifier : identifiers) {
            if (identifierBelongsToShelf(identifier, id))
                return true;
        }
        return false;
    }
};

// A clean storage folder, manual time, settings of the test's own, and a fake window layer; undone
// when it goes.
class ModelTestEnvironment final {
public:
    ModelTestEnvironment()
        : m_defaults(m_dir.filePath(QStringLiteral("defaults.json")))
        , m_settings(m_defaults) {
        QDir(AppPaths::applicationSupport()).removeRecursively();
        AppSettings::setShared(&m_settings);
        ShelfWindowLocator::setShared(&locator);
    }
    ~ModelTestEnvironment() {
        // Runs before the members are destroyed, so the shared pointers never point at a dead
        // object.
        ShelfWindowLocator::setShared(nullptr);
        AppSettings::setShared(nullptr);
    }

    static QString storage() { return AppPaths::applicationSupport(); }
    static QString storageFile(const QString& name) { return storage() + u'/' + name; }
    // Reading and writing wait for the saves handed over so far, which would land later otherwise.
    static QByteArray read(const QString& name) {
        StoredFileWriter::shared().flush();
        QFile f(storageFile(name));
        // A file that can't be opened reads as empty, so a missing file and an empty one look
        // alike here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& name, const QByteArray& bytes) {
        StoredFileWriter::shared().flush();
        QFile f(storageFile(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
    }
    static void copyFixture(const QString& fixture, const QString& name) {
        QFile f(QStringLiteral(BRIMVALE_TEST_DATA "/model/") + fixture);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(fixture));
        write(name, f.readAll());
    }
    static Shelf makeShelf(const QString& name) {
        return Shelf::create(name, ShelfColorData{0.2, 0.4, 0.6, 1}, QStringLiteral("tray"));
    }

    ManualScheduler& scheduler() { return m_scheduler.get(); }
    AppSettings& settings() { return m_settings; }
    FakeShelfWindowLocator locator;

private:
    ScopedManualScheduler m_scheduler;
    // Must stay above m_defaults, and that above m_settings: members are built in this order, and
    // each of the two is constructed from the one before it.
    QTemporaryDir m_dir;
    UserDefaults m_defaults;
    AppSettings m_settings;
};
