/*
 * Runs delayed calls from Qt timers or from a clock moved by hand, and folds bursts of triggers
 * into one delayed action. Callers go through Scheduler::shared(), which prefers the installed
 * override to the real scheduler. Both schedulers drop a call from their table before running it,
 * so a callback may schedule or cancel freely. Debouncer remembers which scheduler took its call,
 * because an id means nothing to another one.
 */
#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace {
Scheduler* g_override = nullptr;
}

Scheduler& Scheduler::shared() {
    if (g_override)
        return *g_override;
    static RealScheduler real;
    return real;
}

void Scheduler::setShared(Scheduler* scheduler) {
    g_override = scheduler;
}

struct RealScheduler::Impl {
    QElapsedTimer clock;
    // Ids start at 1, which lets Debouncer use 0 for "no call".
    CallId next = 1;
    std::unordered_map<CallId, QTimer*> timers;
};

RealScheduler::RealScheduler()
    : d(new Impl) {
    d->clock.start();
}

RealScheduler::~RealScheduler() {
    // Timers still waiting hold lambdas that use this scheduler, so they must go before `d` does.
    for (auto& [id, timer] : d->timers)
        delete timer;
    delete d;
}

qint64 RealScheduler::monotonicMs() const {
    return d->clock.elapsed();
}

QDateTime RealScheduler::now() const {
    return QDateTime::currentDateTime();
}

Scheduler::CallId RealScheduler::after(int ms, const QObject* context, std::function<void()> fn) {
    const CallId id = d->next++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(const_cast<QObject*>(context));
    // A null guard alone could not tell "no context given" from "context destroyed".
    const bool hasContext = context != nullptr;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, guard, hasContext, fn = std::move(fn)] {
        auto it = d->timers.find(id);
        if (it == d->timers.end())
            return;
        QTimer* self = it->second;
        d->timers.erase(it);
        // The timer is still emitting timeout and owns the running lambda with `fn`, so it must
        // not be deleted here directly.
        self->deleteLater();
        if (!hasContext || guard)
            fn();
    });
    d->timers.emplace(id, timer);
    timer->start(std::max(0, ms));
    return id;
}

void RealScheduler::cancel(CallId id) {
    auto it = d->timers.find(id);
    if (it == d->timers.end())
        return;
    // Deletion is deferred, so the timer is stopped first to keep it from firing meanwhile.
    it->second->stop();
    it->second->deleteLater();
    d->timers.erase(it);
}

bool RealScheduler::isPending(CallId id) const {
    return d->timers.count(id) != 0;
}

ManualScheduler::ManualScheduler(QDateTime start)
    : m_start(std::move(start)) {
}

Scheduler::CallId ManualScheduler::after(int ms, const QObject* context, std::function<void()> fn) {
    const CallId id = m_next++;
    m_calls.emplace(id, Call{m_elapsed + std::max(0, ms), const_cast<QObject*>(context), context != nullptr,
                             std::move(fn)});
    return id;
}

void ManualScheduler::cancel(CallId id) {
    m_calls.erase(id);
}

// Searches afresh each round, since a callback may add or cancel calls. With advance(100) from 0,
// a call due at 30 that asks for another 50 ms later sees that one run at 80 in the same advance.
void ManualScheduler::advance(qint64 ms) {
    const qint64 target = m_elapsed + std::max<qint64>(0, ms);
    for (;;) {
        // Earliest due first; calls due at the same time run in the order they were made.
        auto next = m_calls.end();
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (it->second.due <= target && (next == m_calls.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_calls.end())
            break;
        Call call = std::move(next->second);
        m_calls.erase(next);
        // The callback sees its own due time as the current time.
        m_elapsed = std::max(m_elapsed, call.due);
        if (!call.hasContext || call.context)
            call.fn();
    }
    m_elapsed = target;
}

Debouncer::Debouncer(int delayMs, const QObject* context, std::function<void()> action, int maxDelayMs)
    : m_delayMs(delayMs)
    , m_maxDelayMs(maxDelayMs)
    , m_context(context)
    , m_action(std::move(action)) {
}

Debouncer::~Debouncer() {
    cancel();
}

void Debouncer::trigger() {
    // Read before cancel() clears it: a trigger during a wait keeps the first trigger's time.
    const bool waiting = isPending();
    cancel();
    m_scheduler = &Scheduler::shared();
    const qint64 now = m_scheduler->monotonicMs();
    if (!waiting)
        m_firstTriggerMs = now;
    qint64 delay = m_delayMs;
    // With a delay of 100 and a maximum of 250, triggers at 0, 80, 160 and 240 leave min(100, 250
    // - 240) = 10, so the action runs at 250.
    if (m_maxDelayMs > 0)
        delay = std::clamp<qint64>(m_firstTriggerMs + m_maxDelayMs - now, 0, delay);
    m_call = m_scheduler->after(int(delay), m_context, [this] {
        // Cleared first so that the action can trigger again.
        m_call = 0;
        m_action();
    });
}

void Debouncer::flush() {
    if (!isPending())
        return;
    cancel();
    m_action();
}

void Debouncer::cancel() {
    // A test may have swapped the shared scheduler (and destroyed the old one) since the trigger.
    if (m_call && m_scheduler == &Scheduler::shared())
        m_scheduler->cancel(m_call);
    m_call = 0;
}

// A non-zero m_call is not enough: when the context has gone, the scheduler drops the call without
// running the lambda that resets it.
bool Debouncer::isPending() const {
    return m_call != 0 && m_scheduler == &Scheduler::shared() && m_scheduler->isPending(m_call);
}
