/*
 * Runs one external program in its own process group and reports its output and a single outcome
 * through signals. The Group carries the stop request and the leader's process id under its own
 * lock, so stopping works before, during and after the start. start() launches at most once;
 * QProcess's signals then lead through forwardOutput() to end(), which emits ended(). A global
 * list of weak references lets stopAll() reach the groups still alive.
 */
#include "platform/ToolProcess.h"

#include <QDir>
#include <QMetaObject>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include <vector>

// The caller holds m_lock. Once m_ended is set nothing is sent, since the system may have given
// the process id to another process.
void ToolProcess::Group::send(int signal) {
    // A leader of 0 or less would make kill() reach this program's own group or every process.
    if (m_leader <= 0 || m_ended)
        return;
    // A negative id addresses the whole group, so the tool's own children get the signal too.
    if (::kill(-m_leader, signal) != 0 && errno == ESRCH)
        ::kill(m_leader, signal); // not yet in its own group
}

void ToolProcess::Group::interrupt() {
    std::lock_guard lock(m_lock);
    // An earlier kill() stays on record: a request that start() has yet to deliver must not weaken
    // from SIGKILL to SIGINT.
    if (m_requestedSignal == 0)
        m_requestedSignal = SIGINT;
    send(SIGINT);
}

void ToolProcess::Group::kill() {
    std::lock_guard lock(m_lock);
    m_requestedSignal = SIGKILL;
    send(SIGKILL);
}

bool ToolProcess::Group::stopRequested() const {
    std::lock_guard lock(m_lock);
    return m_requestedSignal != 0;
}

namespace {
struct LiveGroups {
    std::mutex lock;
    std::vector<std::weak_ptr<ToolProcess::Group>> groups;
};
LiveGroups& liveGroups() {
    static LiveGroups live;
    return live;
}
} // namespace

ToolProcess::ToolProcess(QString program, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program)) {
    LiveGroups& live = liveGroups();
    std::lock_guard lock(live.lock);
    // Groups whose owners are gone are dropped at each construction, which keeps the list from
    // growing without end.
    std::erase_if(live.groups, [](const std::weak_ptr<Group>& g) { return g.expired(); });
    live.groups.push_back(m_group);
}

void ToolProcess::stopAll() {
    LiveGroups& live = liveGroups();
    std::lock_guard lock(live.lock);
    for (const std::weak_ptr<Group>& weak : live.groups) {
        // A group not yet started is marked as well, so a later start() ends with
        // stoppedBeforeStart.
        if (const std::shared_ptr<Group> group = weak.lock())
            group->kill();
    }
}

ToolProcess::~ToolProcess() {
    // Done first, so that the kill and wait below cannot call back into an object being destroyed.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_group->kill();
        m_process.waitForFinished(5000);
    }
    std::lock_guard lock(m_group->m_lock);
    // A Group held elsewhere may outlive this object; from here on its signals go nowhere.
    m_group->m_ended = true;
}

QProcessEnvironment ToolProcess::cleanEnvironment() {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    // The tool inherits only HOME and TMPDIR; the fixed PATH keeps the user's own from deciding
    // which programs it finds.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    for (const char* name : {"HOME", "TMPDIR"}) {
        if (system.contains(QLatin1String(name)))
            env.insert(QLatin1String(name), system.value(QLatin1String(name)));
    }
    // LC_ALL overrides the other locale settings, so messages and number formats do not vary with
    // the user's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

qint64 ToolProcess::processId() const {
    return m_process.processId();
}

void ToolProcess::start() {
    if (m_startCalled)
        return;
    m_startCalled = true;
    if (m_group->stopRequested()) {
        // Queued rather than emitted here, so ended() does not arrive while the caller is still
        // inside start().
        endLater(Outcome::stoppedBeforeStart);
        return;
    }
    if (!QDir::isAbsolutePath(m_program)) {
        endLater(Outcome::failedToStart);
        return;
    }

    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    m_process.setProcessEnvironment(cleanEnvironment());
    if (!m_workingDirectory.isEmpty())
        m_process.setWorkingDirectory(m_workingDirectory);
    // Null and empty input differ: null reads from the null device, while empty but non-null input
    // gets a pipe that is closed with nothing written.
    if (m_input.isNull())
        m_process.setStandardInputFile(QProcess::nullDevice());
    if (m_stdout == Channel::discard)
        m_process.setStandardOutputFile(QProcess::nullDevice());
    if (m_stderr == Channel::discard)
        m_process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: async-signal-safe calls only.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        // Ignored signals and the signal mask survive exec, so both are reset; otherwise the tool
        // could inherit a state in which interrupt() has no effect.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        sigset_t set;
        ::sigemptyset(&set);
        ::sigaddset(&set, SIGINT);
        ::sigaddset(&set, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    });

    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ToolProcess::forwardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ToolProcess::forwardOutput);
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // Takes what is still buffered, so the last output is signalled before ended().
        forwardOutput();
        end(status == QProcess::NormalExit ? Outcome::exited : Outcome::crashed, exitCode);
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess emits no finished() for a failed start; a crash does bring finished() and is
        // handled there.
        if (error == QProcess::FailedToStart)
            endLater(Outcome::failedToStart);
    });

    m_process.start();
    const qint64 pid = m_process.processId();
    if (pid > 0) {
        // The child puts itself in its own group too; doing it here as well closes the window in
        // which a signal for the group would find no group yet.
        ::setpgid(pid_t(pid), pid_t(pid));
        std::lock_guard lock(m_group->m_lock);
        // Publishing the leader and replaying the request happen under one lock: a stop from
        // another thread either finds the leader or is delivered here.
        m_group->m_leader = pid_t(pid);
        if (m_group->m_requestedSignal != 0)
            m_group->send(m_group->m_requestedSignal);
    }
    if (!m_input.isNull() && m_process.state() != QProcess::NotRunning) {
        m_process.write(m_input);
        // The channel closes once the buffered input has been written, which gives the tool its
        // end of input.
        m_process.closeWriteChannel();
    }
    m_input.clear();
}

void ToolProcess::forwardOutput() {
    if (m_stdout == Channel::read) {
        const QByteArray bytes = m_process.readAllStandardOutput();
        if (!bytes.isEmpty())
            emit standardOutputRead(bytes);
    }
    if (m_stderr == Channel::read) {
        const QByteArray bytes = m_process.readAllStandardError();
        if (!bytes.isEmpty())
            emit standardErrorRead(bytes);
    }
}

void ToolProcess::endLater(Outcome outcome) {
    // With this object as the context, the queued call is dropped if the object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this, outcome] { end(outcome, -1); }, Qt::QueuedConnection);
}

void ToolProcess::end(Outcome outcome, int exitCode) {
    // The first outcome stands; later reports neither change it nor emit ended() again.
    if (m_outcome != Outcome::notEnded)
        return;
    {
        std::lock_guard lock(m_group->m_lock);
        // Marked before ended() is emitted, so a slot that calls kill() sends no signal.
        m_group->m_ended = true;
    }
    m_outcome = outcome;
    m_exitCode = exitCode;
    emit ended();
}
