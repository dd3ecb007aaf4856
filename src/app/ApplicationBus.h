#pragma once

#include "app/BrimvaleBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// Brimvale on the user's session bus: owns the name com.brimvale.Brimvale, so only one Brimvale runs,
// and takes files that other programs (brimvale-send) hand over. Only callers of the same Unix user
// are answered; only paths IncomingPath accepts are taken.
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

    // Publishes the bus object and asks for the name, without asking an owner to reopen; says whether
    // this process owns the name. May run on another thread than the object's, before claimOrHandOver()
    // and not beside it: main() asks while the toolkit starts.
    bool requestName();

    // The paths of `paths` that may be taken, in the form IncomingPath stores them, in order; at most
    // BrimvaleBus::maximumPathsPerCall entries are looked at.
    static QStringList acceptablePaths(const QStringList& paths);

    // Takes the accepted paths and says how many files will be added; SendToShelf replies with it.
    // Without one, the reply is the number of paths accepted.
    using Intake = std::function<int(const QStringList& paths)>;
    void setIntake(Intake intake) { m_intake = std::move(intake); }

    // Finds the Unix user of a bus caller and hands it to `done` (no value when it cannot be told), on
    // this object's thread. The default asks the bus daemon without blocking.
    using CallerUserLookup = std::function<void(const QDBusConnection& bus, const QString& caller,
                                                std::function<void(std::optional<uint>)> done)>;
    void setCallerUserLookup(CallerUserLookup lookup) { m_callerUser = std::move(lookup); }

public Q_SLOTS:
    // Bus methods.
    Q_SCRIPTABLE void Reopen();
    // Returns how many files will be added to a shelf (without an intake: how many paths were taken).
    Q_SCRIPTABLE int SendToShelf(const QStringList& paths);

Q_SIGNALS:
    void reopenRequested();
    void filesReceived(const QStringList& paths);

private:
    // For a call from the bus: runs `accept` and replies with its result when the caller is this
    // user, else replies with an access error.
    void answerIfSameUser(std::function<QVariant()> accept);
    int accept(const QStringList& paths);

    void lookUpCallerUser(const QDBusConnection& bus, const QString& caller,
                          std::function<void(std::optional<uint>)> done);

    QDBusConnection m_connection;
    Intake m_intake;
    CallerUserLookup m_callerUser;
    bool m_registered = false;
    bool m_ownsName = false;
};
