/*
 * Connects the settings, the shelf model and the file writer to the services that react to them.
 * The settings and shelf connections join member functions of long-lived shared services and may
 * be made repeatedly. The writer's connection instead runs a lambda on the thread that reports the
 * failure, with its own record of recent notifications.
 */
#include "app/ServiceWiring.h"

#include "hotkeys/HotkeyManager.h"
#include "inbound/ScreenshotWatcher.h"
#include "model/ShelfManager.h"
#include "platform/DesktopNotifier.h"
#include "platform/StoredFileWriter.h"
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QHash>

#include <chrono>
#include <memory>
#include <mutex>

void ServiceWiring::connectSettings(AppSettings& settings) {
    // Unique: connecting the same settings twice must not run a side effect twice.
    QObject::connect(&settings, &AppSettings::screenshotCaptureSwitched, &ScreenshotWatcher::shared(),
                     &ScreenshotWatcher::startOrStop, Qt::UniqueConnection);
    QObject::connect(&settings, &AppSettings::screenshotFolderMoved, &ScreenshotWatcher::shared(),
                     &ScreenshotWatcher::restart, Qt::UniqueConnection);
    QObject::connect(&settings, &AppSettings::hotkeyCombosStored, &HotkeyManager::shared(),
                     &HotkeyManager::registerAll, Qt::UniqueConnection);
}

void ServiceWiring::connectShelfManager(ShelfManager& manager) {
    QObject::connect(&manager, &ShelfManager::shelfHotkeysPruned, &HotkeyManager::shared(),
                     &HotkeyManager::registerAll, Qt::UniqueConnection);
}

// Call this once per writer: a lambda cannot be a unique connection, and each call keeps its own
// record, so a second one would double the notifications.
void ServiceWiring::connectStoredFileWriter(StoredFileWriter& writer, const QObject& context) {
    struct Told {
        std::mutex mutex;
        QHash<QString, std::chrono::steady_clock::time_point> last; // by path
    };
    // Failures are announced on the writer's thread, also while the main thread waits for the writer
    // at quit: the notification goes out from there, through a connection taken here.
    QObject::connect(
        &writer, &StoredFileWriter::writeFailed, &context,
        [told = std::make_shared<Told>(), bus = QDBusConnection::sessionBus()](const QString& path,
                                                                               const QString& message) {
            const auto now = std::chrono::steady_clock::now();
            {
                // The lock covers the record only and is released before the notification is sent.
                const std::lock_guard lock(told->mutex);
                const auto it = told->last.constFind(path);
                // A suppressed failure does not restart the minute: with failures at 0, 30 and 61
                // seconds, the first and third are told.
                if (it != told->last.constEnd() && now - *it < std::chrono::minutes(1))
                    return;
                told->last.insert(path, now);
            }
            DesktopNotifier(bus).notify(
                QStringLiteral("Brimvale could not save your changes"),
                QStringLiteral("%1 could not be written: %2").arg(QFileInfo(path).fileName(), message));
        },
        Qt::DirectConnection);
}
