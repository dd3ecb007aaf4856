#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

// The clock and delayed calls that every timed behaviour goes through, so tests can move time
// instead of sleeping. A call whose context object has gone does nothing. Main thread only.
class Scheduler {
public:
    using CallId = quint64;

    virtual ~Scheduler() = default;

    // The process-wide scheduler: the real one unless a test installed another.
    static Scheduler& shared();
    // Installs `scheduler` as the shared one (not owned); nullptr restores the real one.
    static void setShared(Scheduler* scheduler);

    // Milliseconds on a monotonic clock (never goes back, ignores changes of the wall clock).
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime now() const = 0;
    // Runs `fn` once, `ms` milliseconds from now (0: on the next turn of the event loop).
    virtual CallId after(int ms, const QObject* context, std::function<void()> fn) = 0;
    virtual void cancel(CallId id) = 0;
    virtual bool isPending(CallId id) const = 0;
};

class RealScheduler final : public Scheduler {
public:
    RealScheduler();
    ~RealScheduler() override;

    qint64 monotonicMs() const override;
    QDateTime now() const override;
    CallId after(int ms, const QObject* context, std::function<void()> fn) override;
    void cancel(CallId id) override;
    bool isPending(CallId id) const override;

private:
    struct Impl;
    Impl* d;
};

// Time stands still until advance() moves it; due calls then run in order of their due time.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    qint64 monotonicMs() const override { return m_elapsed; }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed); }
    CallId after(int ms, const QObject* context, std::function<void()> fn) override;
    void cancel(CallId id) override;
    bool isPending(CallId id) const override { return m_calls.count(id) != 0; }

    void advance(qint64 ms);
    int pendingCount() const { return int(m_calls.size()); }
    // Every call asked for since the start, whether it ran, was cancelled or still waits.
    quint64 callsMade() const { return m_next - 1; }

private:
    struct Call {
        qint64 due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    QDateTime m_start;
    qint64 m_elapsed = 0;
    CallId m_next = 1;
    std::map<CallId, Call> m_calls;
};

// Installs a ManualScheduler as the shared scheduler for the lifetime of this object.
class ScopedManualScheduler final {
public:
    ScopedManualScheduler() { Scheduler::setShared(&m_scheduler); }
    ~ScopedManualScheduler() { Scheduler::setShared(nullptr); }
    ManualScheduler* operator->() { return &m_scheduler; }
    ManualScheduler& get() { return m_scheduler; }

private:
    ManualScheduler m_scheduler;
};

// Runs an action `delayMs` after the last trigger. flush() runs a pending action at once. With
// `maxDelayMs`, triggers that keep coming put the action off no longer than that after the first of them.
class Debouncer final {
public:
    Debouncer(int delayMs, const QObject* context, std::function<void()> action, int maxDelayMs = 0);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void trigger();
    void flush();
    void cancel();
    bool isPending() const;

private:
    int m_delayMs;
    int m_maxDelayMs;
    qint64 m_firstTriggerMs = 0;
    const QObject* m_context;
    std::function<void()> m_action;
    Scheduler* m_scheduler = nullptr;
    Scheduler::CallId m_call = 0;
};
