#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <sys/types.h>

// Runs one command-line tool (zip, tar, 7zz, lame): started by absolute path with an argument list,
// never through a shell, in a clean environment and in a process group of its own, so that a signal
// reaches every process the tool starts (gzip under tar). SIGINT and SIGTERM are at their defaults in
// the tool even when this program ignores them. Lives on the thread that created it; only its Group
// may be used from other threads.
class ToolProcess final : public QObject {
    Q_OBJECT
public:
    // A thread-safe handle to the tool's process group; it may outlive the tool. A signal sent before
    // the start keeps the tool from starting at all; one sent after the tool has ended goes nowhere.
    class Group final {
    public:
        void interrupt(); // SIGINT to every process of the group
        void kill();      // SIGKILL to every process of the group
        bool stopRequested() const;

    private:
        friend class ToolProcess;
        void send(int signal); // with m_lock held
        mutable std::mutex m_lock;
        pid_t m_leader = 0;
        bool m_ended = false;
        int m_requestedSignal = 0;
    };

    enum class Channel { read, discard };
    enum class Outcome { notEnded, exited, crashed, failedToStart, stoppedBeforeStart };

    explicit ToolProcess(QString program, QObject* parent = nullptr);
    ~ToolProcess() override;

    // Kills every tool this program started that still runs (at the program's end). Any thread.
    static void stopAll();

    // PATH=/usr/bin:/bin, HOME and TMPDIR as this program has them, LC_ALL=C.UTF-8; nothing else
    // (no ZIP, ZIPOPT, TAR_OPTIONS or GZIP that would change what the tool does).
    static QProcessEnvironment cleanEnvironment();

    QString program() const { return m_program; }
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }
    QStringList arguments() const { return m_arguments; }
    void setWorkingDirectory(const QString& folder) { m_workingDirectory = folder; }
    // Written to the tool's standard input, which is then closed; without it the input is the null device.
    void setStandardInput(const QByteArray& bytes) { m_input = bytes; }
    void setStandardOutput(Channel channel) { m_stdout = channel; }
    void setStandardError(Channel channel) { m_stderr = channel; }

    std::shared_ptr<Group> group() const { return m_group; }

    // Starts the tool. ended() follows exactly once, also when the tool could not be started.
    void start();

    Outcome outcome() const { return m_outcome; }
    // The exit status, or the number of the signal that ended the tool.
    int exitCode() const { return m_exitCode; }
    qint64 processId() const;

signals:
    void standardOutputRead(const QByteArray& bytes);
    void standardErrorRead(const QByteArray& bytes);
    void ended();

private:
    void end(Outcome outcome, int exitCode);
    void endLater(Outcome outcome);
    void forwardOutput();

    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    QByteArray m_input;
    Channel m_stdout = Channel::read;
    Channel m_stderr = Channel::read;
    std::shared_ptr<Group> m_group = std::make_shared<Group>();
    QProcess m_process;
    bool m_startCalled = false;
    Outcome m_outcome = Outcome::notEnded;
    int m_exitCode = -1;
};
