#pragma once

#include "platform/EventBus.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

// Every post of one notification name while it lives, in order.
class NotificationPosts final : public QObject {
public:
    explicit NotificationPosts(const QString& name) {
        EventBus::shared().addObserver(name, this, [this](const Notification& n) { all.append(n.userInfo); });
    }
    QList<QVariantMap> all;
};
