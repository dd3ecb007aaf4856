/*
 * Turns logind's sleep signal into didWake(), emitted when the argument is false; the base class
 * relays the D-Bus signal to the Qt signal of the same name.
 */
#include "platform/SystemSleepWatcher.h"

#include <QDBusConnection>

SystemSleepWatcher::SystemSleepWatcher(QObject* parent)
    : QDBusAbstractInterface(QStringLiteral("org.freedesktop.login1"),
                             QStringLiteral("/org/freedesktop/login1"), "org.freedesktop.login1.Manager",
                             QDBusConnection::systemBus(), parent) {
    connect(this, &SystemSleepWatcher::PrepareForSleep, this, [this](bool start) {
        if (!start)
            emit didWake();
    });
}
