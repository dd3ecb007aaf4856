#pragma once

// The shared secret store's answers, waited for as only a test may.
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace secret_test {

// Another backend, counting the writes it was asked for.
class CountingBackend final : public SecretBackend {
public:
    explicit CountingBackend(std::unique_ptr<SecretBackend> inner)
        : m_inner(std::move(inner)) {}
    void readAsync(const QString& service, const QString& account, ReadDone done) override {
        m_inner->readAsync(service, account, std::move(done));
    }
    void writePersistentlyAsync(const QString& service, const QString& account, const QString& secret,
                                WriteDone done) override {
        ++writes;
        m_inner->writePersistentlyAsync(service, account, secret, std::move(done));
    }
    void removeAsync(const QString& service, const QString& account) override {
        m_inner->removeAsync(service, account);
    }
    bool isPersistent() const override { return m_inner->isPersistent(); }

    int writes = 0;

private:
    std::unique_ptr<SecretBackend> m_inner;
};

// A keychain that keeps nothing: every write is refused, every read ends as `readOutcome` (by default
// refused too).
class RefusingBackend final : public SecretBackend {
public:
    explicit RefusingBackend(bool persistent, SecretRead::Outcome readOutcome = SecretRead::Outcome::failed)
        : m_persistent(persistent)
        , m_readOutcome(readOutcome) {}
    void readAsync(const QString&, const QString&, ReadDone done) override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, outcome = m_readOutcome] {
                done({outcome, {}});
            },
            Qt::QueuedConnection);
    }
    void writePersistentlyAsync(const QString&, const QString&, const QString&, WriteDone done) override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done(false); }, Qt::QueuedConnection);
    }
    void removeAsync(const QString&, const QString&) override {}
    bool isPersistent() const override { return m_persistent; }

private:
    bool m_persistent;
    SecretRead::Outcome m_readOutcome;
};

// A keychain that finds no item at once but holds every write, as one waiting for an unlock prompt.
class HoldingBackend final : public SecretBackend {
public:
    void readAsync(const QString&, const QString&, ReadDone done) override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done] {
                done({SecretRead::Outcome::missing, {}});
            },
            Qt::QueuedConnection);
    }
    void writePersistentlyAsync(const QString&, const QString&, const QString&, WriteDone done) override {
        held.push_back(std::move(done));
    }
    void removeAsync(const QString&, const QString&) override {}
    bool isPersistent() const override { return true; }

    std::vector<WriteDone> held;
};

// A failed read when no answer came in time.
inline SecretRead read(const QString& service, const QString& account, int timeoutMs = 20'000) {
    std::optional<SecretRead> answer;
    QObject context;
    SecretStore::shared().readAsync(service, account, &context,
                                    [&answer](const SecretRead& found) { answer = found; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, timeoutMs);
    return answer.value_or(SecretRead{});
}

// Whether the secret is kept beyond this session; false too when no answer came in time.
inline bool write(const QString& service, const QString& account, const QString& secret,
                  int timeoutMs = 20'000) {
    std::optional<bool> persisted;
    QObject context;
    SecretStore::shared().writePersistentlyAsync(service, account, secret, &context,
                                                 [&persisted](bool kept) { persisted = kept; });
    (void)QTest::qWaitFor([&persisted] { return persisted.has_value(); }, timeoutMs);
    return persisted.value_or(false);
}

} // namespace secret_test
