#pragma once

// The program that a test started, reached by its name on the session bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <csignal>

namespace RunningBrimvale {

inline const QString busName = QStringLiteral("com.brimvale.Brimvale");

// Ends the running program the way a logout does, and waits until it has gone.
inline void quit() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus->isServiceRegistered(busName))
        return;
    const uint pid = bus->servicePid(busName);
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(busName).value(), 10'000);
}

} // namespace RunningBrimvale
