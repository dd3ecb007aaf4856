/*
 * Inspects archives through the command line tools, so that what a test sees does not depend on
 * the program's own archive code. Both the listing and the reading of a member choose a tool by
 * format and go through one runner, which gives the tool a fixed environment and a time limit.
 */
#pragma once

#include "settings/SettingEnums.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs the real archive tools to see what an archive holds.
namespace archive_test {

// An exit code of -1 with no output means that the tool did not start, crashed or ran out of time.
struct ToolOutput {
    int exitCode = -1;
    QByteArray out;
};

// A null input and an empty one differ: null connects the null device, so a tool that asks for
// something meets end of file instead of waiting, while an empty one opens a pipe and closes it at
// once.
inline ToolOutput runTool(const QString& program, const QStringList& arguments,
                          const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment env;
    // This replaces the whole environment, so the caller's locale cannot change the tool's
    // messages or the encoding of names.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    if (input.isNull())
        process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

// Names come back sorted and without a trailing slash, so one expected list serves every format.
// The password is used only in the 7zz branch.
inline QStringList listing(ArchiveFormat format, const QString& archive, const QByteArray& password = {},
                           int* exitCode = nullptr) {
    ToolOutput output;
    QStringList names;
    if (format == ArchiveFormat::zip) {
        output = runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-Z1"), archive});
        names = QString::fromUtf8(output.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else if (format == ArchiveFormat::tarGz) {
        output = runTool(QStringLiteral("/usr/bin/tar"), {QStringLiteral("-tzf"), archive});
        names = QString::fromUtf8(output.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else {
        // A null password stays null; adding the newline to it would turn it into input.
        output =
            runTool(QStringLiteral("/usr/bin/7zz"), {QStringLiteral("l"), QStringLiteral("-slt"), archive},
                    password.isNull() ? password : password + '\n');
        const QStringList lines = QString::fromUtf8(output.out).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // The archive's own path is printed in the same form as its members' and is left out.
            // "Path = a/b.txt" yields "a/b.txt", since the prefix is 7 long.
            if (line.startsWith(QLatin1String("Path = ")) && line.mid(7) != archive)
                names.append(line.mid(7));
        }
    }
    if (exitCode)
        *exitCode = output.exitCode;
    for (QString& name : names) {
        if (name.endsWith(QLatin1Char('/')))
            name.chop(1);
    }
    names.sort();
    return names;
}

inline QByteArray memberContent(ArchiveFormat format, const QString& archive, const QString& member) {
    if (format == ArchiveFormat::zip)
        return runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-p"), archive, member}).out;
    if (format == ArchiveFormat::tarGz)
        return runTool(QStringLiteral("/usr/bin/tar"), {QStringLiteral("-xzOf"), archive, member}).out;
    // Here -so sends the content to standard output and -spd switches wildcards off, so a member
    // named "a*.txt" matches only itself.
    return runTool(QStringLiteral("/usr/bin/7zz"),
                   {QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-spd"), archive, member})
        .out;
}

} // namespace archive_test
