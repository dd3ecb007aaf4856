/*
 * Delivers named notifications inside the process by sending them all through one Qt signal.
 * addObserver wraps a handler in a filter on the name, so a post runs every filter but only the
 * matching handlers. The connection is bound to the context object and ends with it.
 */
#include "platform/EventBus.h"

#include <QCoreApplication>
#include <QThread>

std::optional<QUuid> Notification::uuid(const QString& key) const {
    const QVariant value = userInfo.value(key);
    // The exact type is compared because QVariant would otherwise convert, for instance a string
    // into a UUID.
    if (value.metaType() != QMetaType::fromType<QUuid>())
        return std::nullopt;
    return value.value<QUuid>();
}

std::optional<bool> Notification::boolean(const QString& key) const {
    const QVariant value = userInfo.value(key);
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}

EventBus& EventBus::shared() {
    static EventBus bus;
    return bus;
}

QMetaObject::Connection EventBus::addObserver(const QString& name, const QObject* context, Handler handler) {
    return connect(this, &EventBus::posted, context,
                   [name, handler = std::move(handler)](const Notification& n) {
                       if (n.name == name)
                           handler(n);
                   });
}

void EventBus::removeObserver(const QMetaObject::Connection& token) {
    QObject::disconnect(token);
}

void EventBus::post(const QString& name, const QVariantMap& userInfo, QObject* sender) {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    Q_EMIT posted(Notification{name, sender, userInfo});
}
