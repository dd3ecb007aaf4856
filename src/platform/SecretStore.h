#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace QKeychain {
class Job;
}

// Where a secret is really kept. Calls are synchronous; `false`/no value means the backend did not
// confirm (or has no such item).
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual std::optional<QString> read(const QString& service, const QString& account) = 0;
    virtual bool write(const QString& service, const QString& account, const QString& secret) = 0;
    virtual bool remove(const QString& service, const QString& account) = 0;
    // False when secrets only live in memory for this session.
    virtual bool isPersistent() const = 0;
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

// The desktop's secret service (Secret Service or KWallet, through QtKeychain). Each call waits for the
// service's answer. When no service answers, secrets live in memory for the rest of the session and
// isPersistent() turns false.
class KeychainSecretBackend final : public SecretBackend {
public:
    std::optional<QString> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QString& secret) override;
    bool remove(const QString& service, const QString& account) override;
    // Asks the service once when nothing has been asked yet.
    bool isPersistent() const override;

private:
    // Runs `job` (taking it) unless the service is known to be away. No value when the service did not
    // answer (the job is gone then); else whether it succeeded, the job left for the caller to read
    // and delete.
    std::optional<bool> ask(QKeychain::Job* job) const;

    enum class Availability { Unknown, Available, Unavailable };
    mutable Availability m_availability = Availability::Unknown;
    MemorySecretBackend m_session;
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

private:
    SecretBackend& backend() const;
    std::unique_ptr<SecretBackend> m_backend;
};
