#pragma once

#include "app/BrimvaleBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

// Brimvale on the user's session bus: owns the name com.brimvale.Brimvale, so only one Brimvale runs,
// and takes files that other programs (brimvale-send) hand over. Only callers of the same Unix user
// are answered; only absolute paths of existing files or folders are taken.
class ApplicationBus final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brimvale.Brimvale")
public:
    enum class Claim {
        Owned,      // this process owns the name and answers on the bus
        HandedOver, // another Brimvale owns it and was asked to reopen: this one should exit
        NoBus,      // no session bus: run alone, nobody can reach this process
        Failed,     // the name is owned but its owner did not answer
    };

    explicit ApplicationBus(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
    ~ApplicationBus() override;

    // The start-up step of main(): publishes the bus object and asks for the name; when another
    // process holds it, asks that one to Reopen instead. Blocks for at most a few seconds.
    Claim claimOrHandOver();

    // The paths of `paths` that may be taken: the first BrimvaleBus::maximumPathsPerCall entries that are
    // absolute, hold no control character and name an existing file or folder; cleaned, in order.
    static QStringList acceptablePaths(const QStringList& paths);

public Q_SLOTS:
    // Bus methods.
    Q_SCRIPTABLE void Reopen();
    // Returns how many of `paths` were accepted.
    Q_SCRIPTABLE int SendToShelf(const QStringList& paths);

Q_SIGNALS:
    void reopenRequested();
    void filesReceived(const QStringList& paths);

private:
    // For a call from the bus: runs `accept` and replies with its result when the caller is this
    // user, else replies with an access error.
    void answerIfSameUser(std::function<QVariant()> accept);
    int accept(const QStringList& paths);

    QDBusConnection m_connection;
    bool m_registered = false;
    bool m_ownsName = false;
};
