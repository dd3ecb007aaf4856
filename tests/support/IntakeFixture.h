#pragma once

// The world that files arriving from outside land in: test settings, a live shelf manager with no
// shelves, and a record of the notifications posted.
#include "ScopedTestSettings.h"
#include "model/ShelfManager.h"
#include "platform/EventBus.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

class IntakeFixture {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedTestSettings> m_settings;
    std::unique_ptr<ShelfManager> m_manager;
    std::unique_ptr<QSignalSpy> m_posted;

    void setUpIntake() {
        m_dir = std::make_unique<QTemporaryDir>();
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        m_settings = std::make_unique<ScopedTestSettings>(m_dir->filePath("defaults.json"));
        m_manager = std::make_unique<ShelfManager>();
        m_manager->setShelves({});
        m_posted = std::make_unique<QSignalSpy>(&EventBus::shared(), &EventBus::posted);
    }

    void tearDownIntake() {
        settle();
        m_posted.reset();
        m_manager.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // Lets work on the pool finish (a check, then the bookmarking it leads to) and its results land.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
        }
    }

    QList<Shelf> makeShelves(const QStringList& names) {
        QList<Shelf> shelves;
        for (const QString& name : names)
            shelves << Shelf::create(name, ShelfColorData::fromColor(Qt::red), "tray");
        m_manager->setShelves(shelves);
        return shelves;
    }

    // The shelves whose window was asked for, in order.
    QList<QUuid> openedShelves() const {
        QList<QUuid> ids;
        for (const QList<QVariant>& call : *m_posted) {
            const Notification n = call.at(0).value<Notification>();
            if (n.name == QLatin1String("BrimvaleApp.openSpecificShelf"))
                ids << n.uuid().value_or(QUuid());
        }
        return ids;
    }

    static ShelfColorData standardBlue() { return {0.0, 122.0 / 255.0, 1.0, 1.0}; }
};
