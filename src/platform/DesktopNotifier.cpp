#include "platform/DesktopNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {
}

void DesktopNotifier::notify(const QString& title, const QString& body) {
    if (!m_connection.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's)
    call << QStringLiteral("Brimvale") << uint(0) << QString() << title << body << QStringList()
         << QVariantMap() << int(-1);
    // The answer (an id, or an error when no server runs) is of no use to us: send and forget.
    m_connection.send(call);
}
