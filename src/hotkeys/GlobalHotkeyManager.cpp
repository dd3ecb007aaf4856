/*
 * Runs the platform's preflight check and copies its answer into the shared settings before
 * returning it, so flag and return value agree.
 */
#include "hotkeys/GlobalHotkeyManager.h"

#include "platform/InputMonitoring.h"
#include "settings/AppSettings.h"

GlobalHotkeyManager& GlobalHotkeyManager::shared() {
    static GlobalHotkeyManager manager;
    return manager;
}

bool GlobalHotkeyManager::requestInputMonitoring() {
    // Nothing asks the user here: the session decides.
    const bool granted = InputMonitoring::preflight();
    AppSettings::shared().setInputMonitoringGranted(granted);
    return granted;
}
