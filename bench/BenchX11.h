#pragma once

// What the whole-process benchmarks on an X server of their own share.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace BenchX11 {

// Starts Xvfb on a display number it picks itself (-displayfd, as the tests do, which also sees displays
// of other roots sharing this machine's abstract sockets), sets `name` to it and connects; nullptr when it
// does not come up within 5 s.
inline xcb_connection_t* startXvfb(QProcess& xvfb, QString& name) {
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted())
        return nullptr;
    QByteArray number;
    for (int i = 0; i < 200 && !number.endsWith('\n'); ++i) {
        xvfb.waitForReadyRead(25);
        number += xvfb.readAllStandardOutput();
    }
    if (!number.endsWith('\n'))
        return nullptr;
    name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    xcb_connection_t* c = xcb_connect(name.toLatin1().constData(), nullptr);
    if (!xcb_connection_has_error(c))
        return c;
    xcb_disconnect(c);
    return nullptr;
}

// Ends a program started for the bench with SIGTERM and waits for it: a killed Xvfb leaves its lock file
// behind.
inline void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Starts `program` on `display` and leaves it running (a window manager, a tray).
inline void startOn(QProcess& process, const QString& display, const QString& program,
                    const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForStarted();
}

// The tray every bench that looks for the icon uses, as the x11 tests start it.
inline void startTrayer(QProcess& trayer, const QString& display) {
    startOn(trayer, display, QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
             QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
             QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
             QStringLiteral("--transparent"), QStringLiteral("false")});
}

// An environment on `display` whose home and XDG folders are new folders inside `dir`.
inline QProcessEnvironment freshProfile(const QTemporaryDir& dir, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QDir().mkpath(path);
        env.insert(QLatin1String(name), path);
    }
    return env;
}

// Where the program of `env` keeps its shelf list.
inline QString supportFolder(const QProcessEnvironment& env) {
    return env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/BrimvaleApp");
}

// Stores `shelves` (Shelf::toJson objects) and the ids of those open at the last quit, as the program
// writes them.
inline bool storeShelves(const QProcessEnvironment& env, const QJsonArray& shelves, const QJsonArray& open) {
    const QString support = supportFolder(env);
    QDir().mkpath(support);
    QFile shelvesFile(support + QStringLiteral("/shelves.json"));
    QFile openFile(support + QStringLiteral("/openShelves.json"));
    return shelvesFile.open(QIODevice::WriteOnly) &&
           shelvesFile.write(QJsonDocument(shelves).toJson(QJsonDocument::Compact)) >= 0 &&
           openFile.open(QIODevice::WriteOnly) &&
           openFile.write(QJsonDocument(open).toJson(QJsonDocument::Compact)) >= 0;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "median (lowest–highest)" of `values`, in the unit the caller prints after it.
inline QString spread(const std::vector<double>& values) {
    if (values.empty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(values), 0, 'f', 1)
        .arg(*low, 0, 'f', 1)
        .arg(*high, 0, 'f', 1);
}
} // namespace BenchX11
