#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {
// Long enough for the user to answer an unlock prompt of the secret service.
constexpr int kJobTimeoutMs = 120000;

// Calls `answer` on the next turn of the event loop (at once without one).
void answerLater(std::function<void()> answer) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(answer), Qt::QueuedConnection);
    else
        answer();
}
} // namespace

void SecretBackend::readAsync(const QString& service, const QString& account, ReadDone done) {
    answerLater([done = std::move(done), secret = read(service, account)] { done(secret); });
}

void SecretBackend::writePersistentlyAsync(const QString& service, const QString& account,
                                           const QString& secret, WriteDone done) {
    const bool persisted = write(service, account, secret) && isPersistent();
    answerLater([done = std::move(done), persisted] { done(persisted); });
}

void SecretBackend::removeAsync(const QString& service, const QString& account) {
    remove(service, account);
}

KeychainSecretBackend::Outcome KeychainSecretBackend::outcomeOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return Outcome::NoService;
    default:
        return Outcome::Refused;
    }
}

KeychainSecretBackend::Outcome KeychainSecretBackend::runToEnd(QKeychain::Job* job) {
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
    const Outcome outcome = outcomeOf(*job);
    if (outcome == Outcome::NoService)
        delete job;
    return outcome;
}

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

void KeychainSecretBackend::noteOutcome(Outcome outcome) const {
    m_availability = outcome == Outcome::NoService ? Availability::Unavailable : Availability::Available;
}

std::optional<bool> KeychainSecretBackend::ask(QKeychain::Job* job) const {
    if (m_availability == Availability::Unavailable) {
        delete job;
        return std::nullopt;
    }
    const Outcome outcome = runToEnd(job);
    noteOutcome(outcome);
    if (outcome == Outcome::NoService)
        return std::nullopt;
    return outcome == Outcome::Done;
}

void KeychainSecretBackend::start(QKeychain::Job* job,
                                  std::function<void(Outcome, const QString&)> finished) {
    if (m_availability == Availability::Unavailable || !QCoreApplication::instance()) {
        delete job;
        QTimer::singleShot(0, &m_jobs, [finished] { finished(Outcome::NoService, {}); });
        return;
    }
    // Answered once: by the job, or by the time limit after which the service counts as away. A job may
    // finish inside start(), so the answer always waits for the next turn.
    auto answered = std::make_shared<bool>(false);
    auto answer = [this, answered, finished](Outcome outcome, const QString& text) {
        if (std::exchange(*answered, true))
            return;
        noteOutcome(outcome);
        QTimer::singleShot(0, &m_jobs, [finished, outcome, text] { finished(outcome, text); });
    };
    QObject::connect(job, &QKeychain::Job::finished, &m_jobs, [answer](QKeychain::Job* job) {
        const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(job);
        answer(outcomeOf(*job), read ? read->textData() : QString());
    });
    auto* limit = new QTimer(job);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, &m_jobs, [answer] { answer(Outcome::NoService, {}); });
    limit->start(kJobTimeoutMs);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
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

void KeychainSecretBackend::readAsync(const QString& service, const QString& account, ReadDone done) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    start(job, [this, service, account, done](Outcome outcome, const QString& text) {
        if (outcome == Outcome::NoService)
            return done(m_session.read(service, account));
        done(outcome == Outcome::Done ? std::optional<QString>(text) : std::nullopt);
    });
}

void KeychainSecretBackend::writePersistentlyAsync(const QString& service, const QString& account,
                                                   const QString& secret, WriteDone done) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(secret);
    start(job, [this, service, account, secret, done](Outcome outcome, const QString&) {
        if (outcome == Outcome::NoService)
            m_session.write(service, account, secret);
        done(outcome == Outcome::Done);
    });
}

void KeychainSecretBackend::removeAsync(const QString& service, const QString& account) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    start(job, [this, service, account](Outcome outcome, const QString&) {
        if (outcome == Outcome::NoService)
            m_session.remove(service, account);
    });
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

void SecretStore::readAsync(const QString& service, const QString& account, const QObject* context,
                            SecretBackend::ReadDone done) {
    backend().readAsync(
        service, account,
        [context = QPointer<const QObject>(context), done = std::move(done)](std::optional<QString> secret) {
            if (context)
                done(std::move(secret));
        });
}

void SecretStore::writePersistentlyAsync(const QString& service, const QString& account,
                                         const QString& secret, const QObject* context,
                                         SecretBackend::WriteDone done) {
    backend().writePersistentlyAsync(
        service, account, secret,
        [context = QPointer<const QObject>(context), done = std::move(done)](bool kept) {
            if (context)
                done(kept);
        });
}

void SecretStore::removeAsync(const QString& service, const QString& account) {
    backend().removeAsync(service, account);
}
