#pragma once

// The program that a test starts, in the test's own home: its settings before the start, its stored
// shelves, and its end, reached by its name on the session bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace RunningBrimvale {

inline const QString busName = QStringLiteral("com.brimvale.Brimvale");

// Writes the stored settings (user defaults) the program starts with.
inline void writeDefaults(const QByteArray& json) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/BrimvaleApp");
    QVERIFY(QDir().mkpath(config));
    QFile defaults(config + QStringLiteral("/defaults.json"));
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    defaults.write(json);
}

// The stored shelf of that name, or an empty object.
inline QJsonObject storedShelf(const QString& name) {
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/BrimvaleApp/shelves.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue& shelf : QJsonDocument::fromJson(file.readAll()).array()) {
        if (shelf.toObject().value(QStringLiteral("name")).toString() == name)
            return shelf.toObject();
    }
    return {};
}

// The paths of a stored shelf's files, in order.
inline QStringList storedPaths(const QJsonObject& shelf) {
    QStringList paths;
    for (const QJsonValue& file : shelf.value(QStringLiteral("files")).toArray())
        paths << QUrl(file.toObject().value(QStringLiteral("url")).toString()).toLocalFile();
    return paths;
}

// Whether the started program has ended within `ms`. QProcess::waitForFinished answers false for a
// process whose end an earlier event loop has already seen, so the state is asked first.
inline bool ended(QProcess& process, int ms = 20'000) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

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
