#pragma once

// The program that a test starts, in the test's own home: its settings before the start, its stored
// shelves, and its end, reached by its name on the session bus.
#include "ProgramEnd.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <functional>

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

// Stores one shelf (its stored form) as the only one, open at the start.
inline void writeOpenShelf(const QJsonObject& shelf, const QUuid& id) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/BrimvaleApp/");
    QVERIFY(QDir().mkpath(data));
    QFile shelves(data + QStringLiteral("shelves.json"));
    QVERIFY(shelves.open(QIODevice::WriteOnly));
    shelves.write(QJsonDocument(QJsonArray{shelf}).toJson());
    QFile open(data + QStringLiteral("openShelves.json"));
    QVERIFY(open.open(QIODevice::WriteOnly));
    open.write(QStringLiteral("[\"%1\"]").arg(id.toString(QUuid::WithoutBraces).toUpper()).toUtf8());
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

// How many shelves the stored list holds.
inline qsizetype storedShelfCount() {
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/BrimvaleApp/shelves.json"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QJsonDocument::fromJson(file.readAll()).array().size();
}

// Presses a key that makes a new shelf until the program takes it, and waits for the new window. A press
// before the program has grabbed the key goes nowhere, and one it took may be slow to show its window on
// a busy machine, so a press counts as taken as soon as the stored list grows and is repeated only while
// neither has happened.
inline bool pressUntilNewShelf(const std::function<void()>& press, const std::function<qsizetype()>& visible,
                               int timeoutMs = 30'000) {
    const qsizetype shownBefore = visible();
    const qsizetype storedBefore = storedShelfCount();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        press();
        if (QTest::qWaitFor([&] { return visible() > shownBefore || storedShelfCount() > storedBefore; },
                            5'000))
            break;
    }
    return QTest::qWaitFor([&] { return visible() > shownBefore; }, timeoutMs);
}

// The paths of a stored shelf's files, in order.
inline QStringList storedPaths(const QJsonObject& shelf) {
    QStringList paths;
    for (const QJsonValue& file : shelf.value(QStringLiteral("files")).toArray())
        paths << QUrl(file.toObject().value(QStringLiteral("url")).toString()).toLocalFile();
    return paths;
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
