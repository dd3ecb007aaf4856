#include "settings/InputMonitoring.h"

#include "settings/AppSettings.h"

#include <QGuiApplication>

bool InputMonitoring::preflight() {
    // Under Wayland even an X11 client (XWayland) only sees keys while one of its windows has focus.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::platformName() == QLatin1String("xcb");
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool InputMonitoring::refreshGranted() {
    // Nothing asks the user here: the session decides.
    const bool granted = preflight();
    AppSettings::shared().setInputMonitoringGranted(granted);
    return granted;
}
