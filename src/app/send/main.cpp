// brimvale-send FILE…: hands files to the running Brimvale (starting it when needed), as file
// managers' "Send to Brimvale" actions do.
#include "app/BrimvaleBus.h"
#include "platform/IncomingPath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {
// The exit status for whoever ran the command. An argument that fails its check does not change it
// while another file can be sent: one bad name and one accepted file still end with 0.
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

// Names reach Brimvale as D-Bus strings, which hold only UTF-8; any other name would arrive as another
// file's name.
std::optional<QString> decodeArgument(const char* bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens as the result turns into a QString, so hasError() has a meaning only after
    // this line. Stateless makes a sequence cut off at the end an error, not bytes kept for a next
    // call.
    QString text = decoder(QByteArrayView(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The path as Brimvale will store it, or why it cannot be sent.
IncomingPath::Checked checkArgument(const char* bytes) {
    const auto name = decodeArgument(bytes);
    if (!name)
        return IncomingPath::Checked{QString(), IncomingPath::Refusal::NotUtf8};
    // Joined to the working directory, an empty name would become that directory and be checked as
    // such.
    if (name->isEmpty())
        return IncomingPath::Checked{QString(), IncomingPath::Refusal::NotFound};
    // Brimvale may run in another working directory, so a relative name is completed here:
    // notes.txt sent from /tmp becomes /tmp/notes.txt.
    return IncomingPath::check(
        name->startsWith(QLatin1Char('/')) ? *name : QDir::currentPath() + QLatin1Char('/') + *name);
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
    // The new process outlives this one; left in the caller's directory, it would keep that file
    // system busy.
    process.setWorkingDirectory(QDir::homePath());
    // Inherited streams would tie Brimvale to the caller: a script reading this program's output
    // through a pipe would wait until Brimvale quits.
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
        // Signal 0 delivers nothing and only tests whether the process exists. ESRCH means it is
        // gone; another error, such as EPERM, keeps the wait going.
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

    bool optionsEnded = false;
    QStringList paths;
    // Reads argv itself, as the check needs the bytes as given. Sending starts after the loop, so
    // --help or an unknown option behind some files sends none of them.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            std::printf(
                "usage: brimvale-send FILE...\nHands the files to Brimvale's shelf, starting Brimvale "
                "when it is not running.\n");
            return sent;
        }
        // A lone - is taken as a file name, and so is a second --.
        if (!optionsEnded && argument.startsWith('-') && argument.size() > 1) {
            say(QStringLiteral("unknown option %1 (use -- before a file name that starts with -)")
                    .arg(printable(QString::fromUtf8(argument))));
            return usage;
        }
        const IncomingPath::Checked checked = checkArgument(argv[i]);
        if (checked.refusal != IncomingPath::Refusal::None) {
            say(QStringLiteral("%1: %2").arg(printable(QString::fromUtf8(argument)),
                                             IncomingPath::reason(checked.refusal)));
            continue;
        }
        paths.append(checked.path);
    }
    if (paths.isEmpty()) {
        say(argc < 2 ? QStringLiteral("nothing to send (usage: brimvale-send FILE...)")
                     : QStringLiteral("nothing to send"));
        return nothingToSend;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        say(QStringLiteral("Brimvale cannot be reached: there is no session bus"));
        return notReachable;
    }
    // Comes after the arguments were checked, so a call with no usable file does not start
    // Brimvale.
    if (!isRunning(bus) && !startBrimvale(bus))
        return notReachable;

    qsizetype accepted = 0;
    // The step must be above zero or the loop would not end. With a step of n, 2n + 1 files make
    // three calls, the last with one file.
    for (qsizetype first = 0; first < paths.size(); first += BrimvaleBus::maximumPathsPerCall) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(BrimvaleBus::serviceName, BrimvaleBus::objectPath,
                                           BrimvaleBus::interfaceName, QStringLiteral("SendToShelf"));
        // Should Brimvale quit between the check and this call, the bus would otherwise try to
        // start a service of that name; this way the call comes back as an error.
        call.setAutoStartService(false);
        call << QStringList(paths.mid(first, BrimvaleBus::maximumPathsPerCall));
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
        // A timeout also arrives as an error message. Batches answered before it are not taken
        // back, although the status is notReachable.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
            say(QStringLiteral("Brimvale did not take the files: %1").arg(printable(reply.errorMessage())));
            return notReachable;
        }
        accepted += reply.arguments().constFirst().toInt();
    }
    // Only files that passed the check count: five arguments, one of them failing it, and 3
    // accepted give "added 3 of 4 files; 1 was not added".
    if (accepted < paths.size()) {
        const qsizetype left = paths.size() - accepted;
        say(QStringLiteral("Brimvale added %1 of %2 files; %3 %4 not added (already on the shelf, over its "
                           "file limit or refused)")
                .arg(accepted)
                .arg(paths.size())
                .arg(left)
                .arg(left == 1 ? QStringLiteral("was") : QStringLiteral("were")));
        return refused;
    }
    return sent;
}
