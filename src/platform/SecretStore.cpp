/*
 * Reads, writes and removes secrets through a replaceable backend, answering by callback.
 * SecretStore guards each read and write callback with its context object and counts the writes to
 * wait for at quit. The keychain backend passes jobs to a loadable module and translates the
 * outcomes; writes that do not reach the service go to an in-memory session copy, which later
 * reads prefer. Once the service is found away, new jobs skip the module and fall back to that
 * copy.
 */
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include "platform/KeychainModule.h"
#include "platform/LoadableModule.h"

#include <memory>

namespace {
// Long enough for the user to answer an unlock prompt of the secret service.
constexpr int kJobTimeoutMs = 120000;

// Calls `answer` on the next turn of the event loop (at once without one).
void answerLater(std::function<void()> answer) {
    // Queued even though the result is ready, so callers see the same order of events as with a
    // real keychain.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(answer), Qt::QueuedConnection);
    else
        answer();
}
} // namespace

std::optional<QString> MemorySecretBackend::read(const QString& service, const QString& account) const {
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

void MemorySecretBackend::write(const QString& service, const QString& account, const QString& secret) {
    m_items[{service, account}] = secret;
}

bool MemorySecretBackend::remove(const QString& service, const QString& account) {
    return m_items.erase({service, account}) != 0;
}

void MemorySecretBackend::readAsync(const QString& service, const QString& account, ReadDone done) {
    // The look-up happens now and just the answer is delayed: a write made before the callback
    // runs does not change what it reports.
    answerLater([done = std::move(done), found = read(service, account)] { done(SecretRead::of(found)); });
}

void MemorySecretBackend::writePersistentlyAsync(const QString& service, const QString& account,
                                                 const QString& secret, WriteDone done) {
    write(service, account, secret);
    answerLater([done = std::move(done), persisted = m_persistent] { done(persisted); });
}

void MemorySecretBackend::removeAsync(const QString& service, const QString& account) {
    remove(service, account);
}

// Missing counts as available, since the service did answer. NoService stops start() from
// launching further jobs, though a job already running can still turn the state back to Available.
void KeychainSecretBackend::noteOutcome(Outcome outcome) {
    // A refusal (a locked collection) says nothing about whether secrets can be kept.
    if (outcome == Outcome::Refused)
        return;
    m_availability = outcome == Outcome::NoService ? Availability::Unavailable : Availability::Available;
}

// Unknown counts as persistent until a call shows otherwise.
bool KeychainSecretBackend::isPersistent() const {
    return m_availability != Availability::Unavailable;
}

void KeychainSecretBackend::start(Job job, const QString& service, const QString& account,
                                  const QString& secret,
                                  std::function<void(Outcome, const QString&)> finished) {
    const KeychainModule::Table* module = nullptr;
    // The module is not loaded without an application object or after the service was found away;
    // both cases end in NoService below.
    if (m_availability != Availability::Unavailable && QCoreApplication::instance()) {
        module = static_cast<const KeychainModule::Table*>(
            LoadableModule::table(KeychainModule::name, KeychainModule::entry));
        // Without the module no service can answer: secrets stay in this session.
        if (!module)
            m_availability = Availability::Unavailable;
    }
    if (!module) {
        // m_jobs is the context, so this answer is dropped if the backend is destroyed before the
        // next turn.
        QTimer::singleShot(0, &m_jobs, [finished] { finished(Outcome::NoService, {}); });
        return;
    }
    // Answered once: by the job, or by the time limit after which the service counts as away. A job may
    // finish inside start(), so the answer always waits for the next turn.
    auto answered = std::make_shared<bool>(false);
    // The module may copy this function; the shared flag makes all copies count as one, and a late
    // second answer is ignored.
    auto answer = [this, answered, finished](KeychainModule::Outcome found, const QString& text) {
        if (std::exchange(*answered, true))
            return;
        const Outcome outcome = found == KeychainModule::Outcome::done      ? Outcome::Done
                                : found == KeychainModule::Outcome::missing ? Outcome::Missing
                                : found == KeychainModule::Outcome::refused ? Outcome::Refused
                                                                            : Outcome::NoService;
        // Noted at once, not with the delayed callback, so a start() made in between already knows
        // the new availability.
        noteOutcome(outcome);
        QTimer::singleShot(0, &m_jobs, [finished, outcome, text] { finished(outcome, text); });
    };
    // The two Job enums are separate types and are mapped by name, not by value.
    module->start(job == Job::read    ? KeychainModule::Job::read
                  : job == Job::write ? KeychainModule::Job::write
                                      : KeychainModule::Job::remove,
                  service, account, secret, &m_jobs, kJobTimeoutMs, answer);
}

// The session copy is looked up when the job answers, not when it starts, so a write that fell
// back to memory meanwhile is still seen.
void KeychainSecretBackend::readAsync(const QString& service, const QString& account, ReadDone done) {
    start(Job::read, service, account, {},
          [this, service, account, done](Outcome outcome, const QString& text) {
              // What this session kept because the store would not take it is newer than anything the store
              // holds (a locked collection answers that it has no item, or gives an older one).
              if (const std::optional<QString> kept = m_session.read(service, account))
                  return done({SecretRead::Outcome::found, *kept});
              switch (outcome) {
              case Outcome::Done:
                  return done({SecretRead::Outcome::found, text});
              case Outcome::Missing:
                  return done({SecretRead::Outcome::missing, {}});
              case Outcome::Refused:
              case Outcome::NoService:
                  // Whether the service holds an item is not known.
                  return done({});
              }
          });
}

void KeychainSecretBackend::writePersistentlyAsync(const QString& service, const QString& account,
                                                   const QString& secret, WriteDone done) {
    start(Job::write, service, account, secret,
          [this, service, account, secret, done](Outcome outcome, const QString&) {
              // A leftover session copy would hide the stored secret: if "a" was refused and kept
              // here, and "b" is then stored, reads would go on returning "a".
              if (outcome == Outcome::Done)
                  m_session.remove(service, account);
              else
                  m_session.write(service, account, secret);
              done(outcome == Outcome::Done);
          });
}

// The session copy goes once the job has answered, whatever the outcome; until then a read can
// still return it.
void KeychainSecretBackend::removeAsync(const QString& service, const QString& account) {
    start(Job::remove, service, account, {},
          [this, service, account](Outcome, const QString&) { m_session.remove(service, account); });
}

SecretStore& SecretStore::shared() {
    static SecretStore store;
    return store;
}

// The previous backend is destroyed here. After nullptr, the next use creates a keychain backend.
void SecretStore::setBackend(std::unique_ptr<SecretBackend> backend) {
    shared().m_backend = std::move(backend);
}

// Created on first use, even from const callers such as isPersistent(), hence the cast.
SecretBackend& SecretStore::backend() const {
    if (!m_backend)
        const_cast<SecretStore*>(this)->m_backend = std::make_unique<KeychainSecretBackend>();
    return *m_backend;
}

bool SecretStore::isPersistent() const {
    return backend().isPersistent();
}

// The context is checked when the answer arrives. A null context looks the same as a destroyed
// one, so `done` would not run; Scheduler::after() differs in this.
void SecretStore::readAsync(const QString& service, const QString& account, const QObject* context,
                            SecretBackend::ReadDone done) {
    backend().readAsync(
        service, account,
        [context = QPointer<const QObject>(context), done = std::move(done)](const SecretRead& read) {
            if (context)
                done(read);
        });
}

void SecretStore::writePersistentlyAsync(const QString& service, const QString& account,
                                         const QString& secret, const QObject* context,
                                         SecretBackend::WriteDone done, AtQuit atQuit) {
    // Captured by the callback below so that it takes off exactly what was added: 1 for `wait`, 0
    // for `leave`.
    const int counted = atQuit == AtQuit::wait ? 1 : 0;
    m_writesUnderWay += counted;
    backend().writePersistentlyAsync(
        service, account, secret,
        [this, counted, context = QPointer<const QObject>(context), done = std::move(done)](bool kept) {
            // Comes before the context check: a write whose caller has gone must still leave the
            // count, or finishWrites() would wait out its full time.
            m_writesUnderWay -= counted;
            if (context)
                done(kept);
        });
}

void SecretStore::removeAsync(const QString& service, const QString& account) {
    backend().removeAsync(service, account);
}

// Answers arrive as events, so the loop has to process them itself, in rounds of up to 20 ms until
// the deadline. It counts answers, not successes: a write kept just for the session has also
// landed. With a timeout of 0 it merely reports whether any write is outstanding.
bool SecretStore::finishWrites(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (m_writesUnderWay > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_writesUnderWay == 0;
}
