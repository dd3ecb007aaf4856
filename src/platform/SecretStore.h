#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// What a look-up of a secret came to.
struct SecretRead {
    enum class Outcome {
        found,   // `secret` holds it
        missing, // the store answered that it keeps no such item
        failed,  // refused, locked or no answer: nothing is known about the item
    };
    Outcome outcome = Outcome::failed;
    QString secret;

    static SecretRead of(const std::optional<QString>& secret) {
        return secret ? SecretRead{Outcome::found, *secret} : SecretRead{Outcome::missing, {}};
    }
    std::optional<QString> value() const {
        return outcome == Outcome::found ? std::optional<QString>(secret) : std::nullopt;
    }
};

// Where a secret is really kept. Nothing here waits: every answer comes on a later turn of the event
// loop, never inside the call.
class SecretBackend {
public:
    using ReadDone = std::function<void(const SecretRead& read)>;
    // True only when the secret was kept beyond this session.
    using WriteDone = std::function<void(bool persisted)>;

    virtual ~SecretBackend() = default;
    virtual void readAsync(const QString& service, const QString& account, ReadDone done) = 0;
    virtual void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                        WriteDone done) = 0;
    virtual void removeAsync(const QString& service, const QString& account) = 0;
    // False when secrets only live in memory for this session, as far as is known without asking.
    virtual bool isPersistent() const = 0;
};

class MemorySecretBackend final : public SecretBackend {
public:
    // A persistent one stands in for a keychain in tests.
    explicit MemorySecretBackend(bool persistent = false)
        : m_persistent(persistent) {}
    std::optional<QString> read(const QString& service, const QString& account) const;
    void write(const QString& service, const QString& account, const QString& secret);
    bool remove(const QString& service, const QString& account);

    void readAsync(const QString& service, const QString& account, ReadDone done) override;
    void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                WriteDone done) override;
    void removeAsync(const QString& service, const QString& account) override;
    bool isPersistent() const override { return m_persistent; }

private:
    std::map<std::pair<QString, QString>, QString> m_items;
    bool m_persistent;
};

// The desktop's secret service (Secret Service or KWallet, through QtKeychain in the keyring module,
// loaded at the first call). When no service answers, or the module is missing, secrets live in memory
// for the rest of the session and isPersistent() turns false.
class KeychainSecretBackend final : public SecretBackend {
public:
    void readAsync(const QString& service, const QString& account, ReadDone done) override;
    void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                WriteDone done) override;
    void removeAsync(const QString& service, const QString& account) override;
    // True until a call finds the service away.
    bool isPersistent() const override;

private:
    enum class Outcome { Done, Missing, Refused, NoService };
    enum class Job { read, write, remove };

    // Starts a job and hands its outcome, with the text a read found, to `finished` on a later turn;
    // nothing is called once this backend is gone.
    void start(Job job, const QString& service, const QString& account, const QString& secret,
               std::function<void(Outcome, const QString& text)> finished);
    void noteOutcome(Outcome outcome);

    enum class Availability { Unknown, Available, Unavailable };
    Availability m_availability = Availability::Unknown;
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

    // `done` runs on a later turn of the event loop, and not at all once `context` is gone.
    void readAsync(const QString& service, const QString& account, const QObject* context,
                   SecretBackend::ReadDone done);
    // `done` learns whether the secret is kept beyond this session: only then may an older copy of it
    // elsewhere be removed. A write that loses nothing when it never lands (the older copy stays) is not
    // waited for at the program's end.
    enum class AtQuit { wait, leave };
    void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                const QObject* context, SecretBackend::WriteDone done,
                                AtQuit atQuit = AtQuit::wait);
    void removeAsync(const QString& service, const QString& account);
    bool isPersistent() const;
    // For the program's end only, once its event loop is over: lets the writes still under way land,
    // for at most `timeoutMs`. False when one had not landed by then.
    bool finishWrites(int timeoutMs);

private:
    SecretBackend& backend() const;
    std::unique_ptr<SecretBackend> m_backend;
    int m_writesUnderWay = 0;
};
