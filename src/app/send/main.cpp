// brimvale-send FILE…: hands files to the running Brimvale (starting it when needed), as file
// managers' "Send to Brimvale" actions do.
#include "app/BrimvaleBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
enum ExitCode {
    sent = 0,
    nothingToSend = 1,
    notReachable = 2,
    refused = 3,
    usage = 64,
};

constexpr int startTimeoutMs = 5000;
constexpr int callTimeoutMs = 20'000;

void say(const QString& text) {
    std::fprintf(stderr, "brimvale-send: %s\n", text.toLocal8Bit().constData());
}

// A file name may hold anything; it must not write control sequences to the terminal.
QString printable(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

bool isRunning(QDBusConnection& bus) {
    return bus.interface()->isServiceRegistered(BrimvaleBus::serviceName).value();
}

// Starts the brimvale program that lies beside this one and waits until it owns its bus name.
bool startBrimvale(QDBusConnection& bus) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/brimvale");
    if (!QFileInfo(program).isExecutable()) {
        say(QStringLiteral("Brimvale did not start: %1 is missing").arg(printable(program)));
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        say(QStringLiteral("Brimvale did not start: %1 could not be run").arg(printable(program)));
        return false;
    }
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        if (isRunning(bus))
            return true;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            // It may have handed over to a Brimvale that started meanwhile.
            if (isRunning(bus))
                return true;
            say(QStringLiteral("Brimvale did not start: it ended before it was ready"));
            return false;
        }
        QThread::msleep(50);
    }
    say(QStringLiteral("Brimvale did not start within %1 seconds").arg(startTimeoutMs / 1000));
    return false;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    bool optionsEnded = false;
    QStringList paths;
    for (const QString& argument : std::as_const(arguments)) {
        if (!optionsEnded && argument == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded &&
            (argument == QLatin1StringView("--help") || argument == QLatin1StringView("-h"))) {
            std::printf(
                "usage: brimvale-send FILE...\nHands the files to Brimvale's shelf, starting Brimvale "
                "when it is not running.\n");
            return sent;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            say(QStringLiteral("unknown option %1 (use -- before a file name that starts with -)")
                    .arg(printable(argument)));
            return usage;
        }
        const QFileInfo info(argument);
        if (argument.isEmpty() || !info.exists()) {
            say(QStringLiteral("no such file or folder: %1").arg(printable(argument)));
            continue;
        }
        paths.append(QDir::cleanPath(info.absoluteFilePath()));
    }
    if (paths.isEmpty()) {
        say(arguments.isEmpty() ? QStringLiteral("nothing to send (usage: brimvale-send FILE...)")
                                : QStringLiteral("nothing to send"));
        return nothingToSend;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        say(QStringLiteral("Brimvale cannot be reached: there is no session bus"));
        return notReachable;
    }
    if (!isRunning(bus) && !startBrimvale(bus))
        return notReachable;

    qsizetype accepted = 0;
    for (qsizetype first = 0; first < paths.size(); first += BrimvaleBus::maximumPathsPerCall) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(BrimvaleBus::serviceName, BrimvaleBus::objectPath,
                                           BrimvaleBus::interfaceName, QStringLiteral("SendToShelf"));
        call.setAutoStartService(false);
        call << QStringList(paths.mid(first, BrimvaleBus::maximumPathsPerCall));
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
            say(QStringLiteral("Brimvale did not take the files: %1").arg(printable(reply.errorMessage())));
            return notReachable;
        }
        accepted += reply.arguments().constFirst().toInt();
    }
    if (accepted < paths.size()) {
        say(QStringLiteral("Brimvale took %1 of %2 files; %3 were refused")
                .arg(accepted)
                .arg(paths.size())
                .arg(paths.size() - accepted));
        return refused;
    }
    return sent;
}
