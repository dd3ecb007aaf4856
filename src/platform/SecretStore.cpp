#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {
// Long enough for the user to answer an unlock prompt of the secret service.
constexpr int kJobTimeoutMs = 120000;

enum class Outcome { Done, Refused, NoService };

// Runs `job` to its end in a local event loop that leaves user input queued. On NoService the job is
// gone (one that did not finish in time deletes itself whenever it does); otherwise the caller owns it.
Outcome run(QKeychain::Job* job) {
    if (!QCoreApplication::instance()) {
        delete job;
        return Outcome::NoService;
    }
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        return Outcome::NoService;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        delete job;
        return Outcome::NoService;
    default:
        return Outcome::Refused;
    }
}
} // namespace

std::optional<QString> MemorySecretBackend::read(const QString& service, const QString& account) {
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

bool MemorySecretBackend::write(const QString& service, const QString& account, const QString& secret) {
    m_items[{service, account}] = secret;
    return true;
}

bool MemorySecretBackend::remove(const QString& service, const QString& account) {
    return m_items.erase({service, account}) != 0;
}

std::optional<bool> KeychainSecretBackend::ask(QKeychain::Job* job) const {
    if (m_availability == Availability::Unavailable) {
        delete job;
        return std::nullopt;
    }
    const Outcome outcome = run(job);
    if (outcome == Outcome::NoService) {
        m_availability = Availability::Unavailable;
        return std::nullopt;
    }
    m_availability = Availability::Available;
    return outcome == Outcome::Done;
}

std::optional<QString> KeychainSecretBackend::read(const QString& service, const QString& account) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    const auto answered = ask(job);
    if (!answered)
        return m_session.read(service, account);
    std::optional<QString> secret;
    if (*answered)
        secret = job->textData();
    delete job;
    return secret;
}

bool KeychainSecretBackend::write(const QString& service, const QString& account, const QString& secret) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(secret);
    const auto answered = ask(job);
    if (!answered)
        return m_session.write(service, account, secret);
    delete job;
    return *answered;
}

bool KeychainSecretBackend::remove(const QString& service, const QString& account) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    const auto answered = ask(job);
    if (!answered)
        return m_session.remove(service, account);
    delete job;
    return *answered;
}

bool KeychainSecretBackend::isPersistent() const {
    if (m_availability == Availability::Unknown) {
        // A look-up of an item nobody stores: it needs no unlocking, only an answer.
        auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("BrimvaleApp"));
        job->setKey(QStringLiteral("availability-check"));
        if (ask(job))
            delete job;
    }
    return m_availability == Availability::Available;
}

SecretStore& SecretStore::shared() {
    static SecretStore store;
    return store;
}

void SecretStore::setBackend(std::unique_ptr<SecretBackend> backend) {
    shared().m_backend = std::move(backend);
}

SecretBackend& SecretStore::backend() const {
    if (!m_backend)
        const_cast<SecretStore*>(this)->m_backend = std::make_unique<KeychainSecretBackend>();
    return *m_backend;
}

std::optional<QString> SecretStore::read(const QString& service, const QString& account) {
    return backend().read(service, account);
}

bool SecretStore::write(const QString& service, const QString& account, const QString& secret) {
    return backend().write(service, account, secret);
}

bool SecretStore::writePersistently(const QString& service, const QString& account, const QString& secret) {
    // Asked after the write: the write itself finds out whether the service answers.
    return write(service, account, secret) && isPersistent();
}

bool SecretStore::remove(const QString& service, const QString& account) {
    return backend().remove(service, account);
}

bool SecretStore::isPersistent() const {
    return backend().isPersistent();
}
