#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

struct Notification {
    QString name;
    QPointer<QObject> sender;
    QVariantMap userInfo;

    // The entry as a UUID only when it travels as a QUuid value; a string "id" is not a UUID.
    std::optional<QUuid> uuid(const QString& key = QStringLiteral("id")) const;
    // The entry as a Boolean only when it is one.
    std::optional<bool> boolean(const QString& key) const;
};

// In-process notifications on the main thread (known on macOS as the default notification centre); the
// desktop's own notifications are DesktopNotifier's. Posting is synchronous: every observer has run when
// post() returns. An observer lives as long as its context object, or until removeObserver().
class EventBus final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;

    static EventBus& shared();

    QMetaObject::Connection addObserver(const QString& name, const QObject* context, Handler handler);
    static void removeObserver(const QMetaObject::Connection& token);
    void post(const QString& name, const QVariantMap& userInfo = {}, QObject* sender = nullptr);

Q_SIGNALS:
    void posted(const Notification& notification);
};
