#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace QKeychain {
class Job;
}

// Where a secret is really kept. The plain calls wait for the answer; `false`/no value means the backend
// did not confirm (or has no such item). The asynchronous ones answer on a later turn of the event loop,
// never inside the call.
class SecretBackend {
public:
    using ReadDone = std::function<void(std::optional<QString> secret)>;
    // True only when the secret was kept beyond this session.
    using WriteDone = std::function<void(bool persisted)>;

    virtual ~SecretBackend() = default;
    virtual std::optional<QString> read(const QString& service, const QString& account) = 0;
    virtual bool write(const QString& service, const QString& account, const QString& secret) = 0;
    virtual bool remove(const QString& service, const QString& account) = 0;
    // False when secrets only live in memory for this session.
    virtual bool isPersistent() const = 0;

    // By default the plain call is made at once and only its answer waits for the next turn.
    virtual void readAsync(const QString& service, const QString& account, ReadDone done);
    virtual void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                        WriteDone done);
    virtual void removeAsync(const QString& service, const QString& account);
};

class MemorySecretBackend final : public SecretBackend {
public:
    // A persistent one stands in for a keychain in tests.
    explicit MemorySecretBackend(bool persistent = false)
        : m_persistent(persistent) {}
    std::optional<QString> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QString& secret) override;
    bool remove(const QString& service, const QString& account) override;
    bool isPersistent() const override { return m_persistent; }

private:
    std::map<std::pair<QString, QString>, QString> m_items;
    bool m_persistent;
};

// The desktop's secret service (Secret Service or KWallet, through QtKeychain). Each plain call waits
// for the service's answer in a local event loop; the asynchronous calls run the same jobs without one.
// When no service answers, secrets live in memory for the rest of the session and isPersistent() turns
// false.
class KeychainSecretBackend final : public SecretBackend {
public:
    std::optional<QString> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QString& secret) override;
    bool remove(const QString& service, const QString& account) override;
    // Asks the service once when nothing has been asked yet.
    bool isPersistent() const override;

    void readAsync(const QString& service, const QString& account, ReadDone done) override;
    void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                WriteDone done) override;
    void removeAsync(const QString& service, const QString& account) override;

private:
    enum class Outcome { Done, Refused, NoService };
    static Outcome outcomeOf(const QKeychain::Job& job);
    // Runs `job` to its end in a local event loop that leaves user input queued. On NoService the job is
    // gone (one that did not finish in time deletes itself whenever it does); otherwise the caller owns
    // it.
    static Outcome runToEnd(QKeychain::Job* job);

    // Runs `job` (taking it) unless the service is known to be away. No value when the service did not
    // answer (the job is gone then); else whether it succeeded, the job left for the caller to read
    // and delete.
    std::optional<bool> ask(QKeychain::Job* job) const;
    // Starts `job` (taking it) and hands its outcome, with the text a read found, to `finished` on a
    // later turn; nothing is called once this backend is gone.
    void start(QKeychain::Job* job, std::function<void(Outcome, const QString& text)> finished);
    void noteOutcome(Outcome outcome) const;

    enum class Availability { Unknown, Available, Unavailable };
    mutable Availability m_availability = Availability::Unknown;
    MemorySecretBackend m_session;
    // The receiver of the running jobs' answers.
    QObject m_jobs;
};

// The user's secrets (archive passwords). Never written to a file, a log or a command line.
class SecretStore final {
public:
    static SecretStore& shared();
    // Replaces the backend of the shared store (tests); nullptr returns to the default, the keychain.
    static void setBackend(std::unique_ptr<SecretBackend> backend);

    std::optional<QString> read(const QString& service, const QString& account);
    bool write(const QString& service, const QString& account, const QString& secret);
    // True only when the secret was written to a store that outlives this session: only then may an
    // older copy of it elsewhere be removed.
    bool writePersistently(const QString& service, const QString& account, const QString& secret);
    bool remove(const QString& service, const QString& account);
    bool isPersistent() const;

    // For code that may not wait: `done` runs on a later turn of the event loop, and not at all once
    // `context` is gone. A read without an answer from the service gives no value.
    void readAsync(const QString& service, const QString& account, const QObject* context,
                   SecretBackend::ReadDone done);
    void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                const QObject* context, SecretBackend::WriteDone done);
    void removeAsync(const QString& service, const QString& account);

private:
    SecretBackend& backend() const;
    std::unique_ptr<SecretBackend> m_backend;
};
