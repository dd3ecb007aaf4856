// The keyring module: built into libbrimvale_keychain alone, never into the core library.
#include "platform/KeychainModule.h"

#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// Folds the library's errors into the four outcomes. A general failure counts as noService, like a
// missing backend; errors not listed, such as a denied access, count as refused.
KeychainModule::Outcome outcomeOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return KeychainModule::Outcome::done;
    case QKeychain::EntryNotFound:
        return KeychainModule::Outcome::missing;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return KeychainModule::Outcome::noService;
    default:
        return KeychainModule::Outcome::refused;
    }
}

// Builds the job without starting it. The secret is used for a write alone.
QKeychain::Job* newJob(KeychainModule::Job kind, const QString& service, const QString& account,
                       const QString& secret) {
    switch (kind) {
    case KeychainModule::Job::read: {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    }
    case KeychainModule::Job::write: {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setTextData(secret);
        return job;
    }
    case KeychainModule::Job::remove: {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    }
    }
    return nullptr;
}

// Both the job's end and the time limit call `finished`, and the time limit does not stop the job,
// so a late answer can follow noService.
void start(KeychainModule::Job kind, const QString& service, const QString& account, const QString& secret,
           QObject* receiver, int timeoutMs, KeychainModule::Finished finished) {
    QKeychain::Job* job = newJob(kind, service, account, secret);
    QObject::connect(job, &QKeychain::Job::finished, receiver, [finished](QKeychain::Job* job) {
        // The cast gives null for a write or a removal, whose text is then empty.
        const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(job);
        finished(outcomeOf(*job), read ? read->textData() : QString());
    });
    // As the job's child, the timer is destroyed with it and cannot fire afterwards.
    auto* limit = new QTimer(job);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, receiver,
                     [finished] { finished(KeychainModule::Outcome::noService, {}); });
    limit->start(timeoutMs);
    job->setAutoDelete(true);
    // Without a secret service the job fails instead of keeping the secret unencrypted.
    job->setInsecureFallback(false);
    job->start();
}

} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by the text in `entry`; the
// table is static because the caller keeps a pointer to it.
extern "C" Q_DECL_EXPORT void* brimvaleKeychainModule() {
    static KeychainModule::Table table{&start};
    return &table;
}
