/*
 * Drives ToolProcess with real system programs and checks the environment they get, their three
 * streams, how they are interrupted, how a failed start is reported and what destruction does to
 * them. A tool is configured first and then started. Its result arrives through the ended signal
 * while the event loop runs, and outcome() and exitCode() are read after that. The tests about
 * process groups look the group up in the process table, so they see the children of the tool as
 * well as the tool itself.
 */
#include "platform/ToolProcess.h"

#include "ProcessTable.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

class TestToolProcess final : public QObject {
    Q_OBJECT

private:
    // Runs `tool` to its end and returns what it wrote on each stream.
    static std::pair<QByteArray, QByteArray> runToEnd(ToolProcess& tool) {
        // The lambdas below refer to these two buffers, and their connections last as long as the
        // tool, so a tool passed in here is run once.
        QByteArray out;
        QByteArray err;
        connect(&tool, &ToolProcess::standardOutputRead, &tool, [&out](const QByteArray& b) { out += b; });
        connect(&tool, &ToolProcess::standardErrorRead, &tool, [&err](const QByteArray& b) { err += b; });
        // Watching starts before start(), so that an early end cannot be missed.
        QSignalSpy ended(&tool, &ToolProcess::ended);
        tool.start();
        // A timeout only logs a warning. Whatever was read so far is returned, and the comparisons
        // in the calling test decide.
        if (!ended.wait(10000))
            qWarning("tool did not end");
        return {out, err};
    }

private slots:
    void environmentIsClean() {
        // zip, tar and gzip take extra options from the first four, so an inherited value would
        // change what such a tool does.
        const char* leaking[] = {"ZIP", "ZIPOPT", "TAR_OPTIONS", "GZIP", "BRIMVALE_SOMETHING", "LANG"};
        for (const char* name : leaking)
            qputenv(name, "-v");
        ToolProcess tool(QStringLiteral("/usr/bin/env"));
        const auto [out, err] = runToEnd(tool);
        // Removed before the first QCOMPARE, because a failing comparison returns at once and
        // would leave the variables set for later tests.
        for (const char* name : leaking)
            qunsetenv(name);

        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // env promises no order, so both lists are sorted before they are compared.
        lines.sort();
        QStringList expected{QStringLiteral("HOME=") + qEnvironmentVariable("HOME"),
                             QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("PATH=/usr/bin:/bin")};
        // TMPDIR is handed on only when this process has it, so the expectation depends on where
        // the test runs.
        if (qEnvironmentVariableIsSet("TMPDIR"))
            expected.append(QStringLiteral("TMPDIR=") + qEnvironmentVariable("TMPDIR"));
        expected.sort();
        QCOMPARE(lines, expected);
        QCOMPARE(tool.outcome(), ToolProcess::Outcome::exited);
        QCOMPARE(tool.exitCode(), 0);
    }

    void streams_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("discardError");
        QTest::addColumn<QByteArray>("expectedOut");
        QTest::addColumn<QByteArray>("expectedErr");
        // Without input the tool reads the null device: cat ends at once instead of waiting forever.
        QTest::newRow("no input") << QByteArray() << false << QByteArray() << QByteArray("done\n");
        QTest::newRow("input written and closed") << QByteArray("se cret\nline two") << false
                                                  << QByteArray("se cret\nline two") << QByteArray("done\n");
        QTest::newRow("error discarded") << QByteArray("x") << true << QByteArray("x") << QByteArray();
    }
    void streams() {
        QFETCH(QByteArray, input);
        QFETCH(bool, discardError);
        QFETCH(QByteArray, expectedOut);
        QFETCH(QByteArray, expectedErr);
        ToolProcess tool(QStringLiteral("/bin/sh"));
        // cat returns only once its input is closed, so "done" on the error stream also proves
        // that the input was ended. Exit code 3 cannot be mistaken for a default of 0.
        tool.setArguments({QStringLiteral("-c"), QStringLiteral("cat; echo done >&2; exit 3")});
        // Null, not empty, marks the row in which setStandardInput() is not called at all.
        if (!input.isNull())
            tool.setStandardInput(input);
        if (discardError)
            tool.setStandardError(ToolProcess::Channel::discard);
        const auto [out, err] = runToEnd(tool);
        QCOMPARE(out, expectedOut);
        QCOMPARE(err, expectedErr);
        QCOMPARE(tool.outcome(), ToolProcess::Outcome::exited);
        QCOMPARE(tool.exitCode(), 3);
    }

    void interruptReachesTheWholeGroupWithDefaultSignals() {
        // Ignored here, as under nohup: the tool and its children must still stop on SIGINT.
        struct sigaction ignore {};
        struct sigaction previous {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGINT, &ignore, &previous);

        ToolProcess tool(QStringLiteral("/bin/sh"));
        // The pipeline gives the shell two children. A signal sent to the shell alone would leave
        // the sleeps running past the waits below.
        tool.setArguments({QStringLiteral("-c"), QStringLiteral("sleep 30 | sleep 31")});
        QSignalSpy ended(&tool, &ToolProcess::ended);
        tool.start();
        // The id of the tool is used as the id of its group too, so zero or less must be ruled out
        // before the lookups.
        const pid_t leader = pid_t(tool.processId());
        QVERIFY(leader > 0);
        QTRY_COMPARE(processesInGroup(leader).size(), 3); // sh and both sleeps
        QVERIFY(processesInGroup(::getpgrp()).size() >= 1);
        // If a child shared the group of this process, interrupting that group would hit the test
        // itself.
        for (const ProcessEntry& entry : childProcesses(::getpid()))
            QVERIFY(entry.group != ::getpgrp());

        tool.group()->interrupt();
        QVERIFY(ended.wait(10000));
        ::sigaction(SIGINT, &previous, nullptr);
        QCOMPARE(ended.size(), 1);
        // ended reports the shell; the sleeps may leave the process table a little later, so the
        // group is polled.
        QTRY_VERIFY(processesInGroup(leader).isEmpty());
        // The shell may die of the signal or catch it and exit by the usual convention, 128 + 2 =
        // 130.
        QVERIFY(tool.outcome() == ToolProcess::Outcome::crashed || tool.exitCode() == 128 + SIGINT);
    }

    void signalledBeforeStartNeverStarts() {
        ToolProcess tool(QStringLiteral("/usr/bin/sleep"));
        tool.setArguments({QStringLiteral("30")});
        // No process exists yet, so the group has to remember the interrupt until start() looks at
        // it.
        tool.group()->interrupt();
        QSignalSpy ended(&tool, &ToolProcess::ended);
        tool.start();
        QCOMPARE(ended.size(), 0); // never from inside start()
        QVERIFY(ended.wait(5000));
        QCOMPARE(tool.outcome(), ToolProcess::Outcome::stoppedBeforeStart);
        QCOMPARE(tool.processId(), 0);
        tool.group()->interrupt(); // after the end: goes nowhere
        QTest::qWait(0);
        QCOMPARE(ended.size(), 1);
    }

    void failedStart_data() {
        QTest::addColumn<QString>("program");
        // Refused although a program of that name is in /usr/bin: the program has to be named by
        // an absolute path.
        QTest::newRow("relative path") << QStringLiteral("sleep");
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/brimvale-tool");
        QTest::newRow("not executable") << QStringLiteral("/etc/hostname");
    }
    void failedStart() {
        QFETCH(QString, program);
        ToolProcess tool(program);
        QSignalSpy ended(&tool, &ToolProcess::ended);
        tool.start();
        QCOMPARE(ended.size(), 0);
        QVERIFY(ended.wait(5000));
        // Gives a second, wrong ended signal time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(tool.outcome(), ToolProcess::Outcome::failedToStart);
    }

    void destroyingARunningToolEndsItsGroup() {
        auto tool = std::make_unique<ToolProcess>(QStringLiteral("/bin/sh"));
        tool->setArguments({QStringLiteral("-c"), QStringLiteral("sleep 30 | sleep 31")});
        tool->start();
        const pid_t leader = pid_t(tool->processId());
        QTRY_COMPARE(processesInGroup(leader).size(), 3);
        // This shared handle keeps the group object alive after the tool is gone.
        const std::shared_ptr<ToolProcess::Group> group = tool->group();
        tool.reset();
        QTRY_VERIFY(processesInGroup(leader).isEmpty());
        group->interrupt(); // the handle outlives the tool harmlessly
    }
};

QTEST_GUILESS_MAIN(TestToolProcess)
#include "tst_toolprocess.moc"
