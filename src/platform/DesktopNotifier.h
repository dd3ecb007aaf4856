#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Local notifications through the desktop's notification server (org.freedesktop.Notifications).
// Sending never waits: without a server the notification is dropped quietly.
class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    explicit DesktopNotifier(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    void notify(const QString& title, const QString& body);

private:
    QDBusConnection m_connection;
};
