#include "app/ServiceWiring.h"

#include "hotkeys/HotkeyManager.h"
#include "inbound/ScreenshotWatcher.h"
#include "model/ShelfManager.h"
#include "settings/AppSettings.h"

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
