#pragma once

// What the whole-process benchmarks on an X server of their own share.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace BenchX11 {

// A display number nobody uses, from `first` on.
inline QString freeDisplay(int first) {
    for (int n = first;; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
}

// Starts Xvfb on `name` and connects to it; nullptr when it does not come up within 5 s.
inline xcb_connection_t* startXvfb(QProcess& xvfb, const QString& name) {
    xvfb.start(QStringLiteral("Xvfb"),
               {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted())
        return nullptr;
    for (int i = 0; i < 200; ++i) {
        QThread::msleep(25);
        xcb_connection_t* c = xcb_connect(name.toLatin1().constData(), nullptr);
        if (!xcb_connection_has_error(c))
            return c;
        xcb_disconnect(c);
    }
    return nullptr;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace BenchX11
