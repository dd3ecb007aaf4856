#pragma once

#include <QDBusAbstractInterface>

// logind's manager on the system bus. Its PrepareForSleep signal is taken only from the owner of
// org.freedesktop.login1, so no other client on the bus can fake a wake.
class SystemSleepWatcher final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit SystemSleepWatcher(QObject* parent = nullptr);

Q_SIGNALS:
    // The D-Bus signal itself: true before the system sleeps, false after it woke.
    void PrepareForSleep(bool start);
    void didWake();
};
