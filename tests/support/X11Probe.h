#pragma once

// What the X server and the window manager report of a window, read with the standard X tools.
#include <QList>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>

namespace X11Probe {

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The windows xdotool's search finds, as it names them. The search walks every program's windows and
// dies of an X error when one goes away under it; such an answer tells nothing, so it is asked again.
inline QStringList search(const QStringList& query) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + query);
        if (!p.waitForFinished(5000))
            continue;
        if (!p.readAllStandardError().contains("X Error"))
            return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return {};
}

// xprop's line for one property, such as `WM_WINDOW_ROLE(STRING) = "…"`.
inline QString property(WId window, const QString& name) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), name}).trimmed();
}

// The client area in root coordinates.
inline QRect clientGeometry(WId window) {
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto field = [&](const QString& name) {
        return QRegularExpression(name + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
    };
    return {field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
            field(QStringLiteral("Width")), field(QStringLiteral("Height"))};
}

// The window's outer frame: the client grown by the decorations the window manager reports.
inline QRect frame(WId window) {
    QRect client = clientGeometry(window);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"))
            .match(property(window, QStringLiteral("_NET_FRAME_EXTENTS")));
    if (m.hasMatch())
        client.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                      m.captured(4).toInt());
    return client;
}

// The windows a root-window property of the window manager lists, such as _NET_CLIENT_LIST_STACKING
// (bottom to top) or _NET_ACTIVE_WINDOW.
inline QList<WId> rootWindows(const QString& name) {
    const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
    QList<WId> windows;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(line);
    while (it.hasNext())
        windows.append(WId(it.next().captured(0).toULongLong(nullptr, 16)));
    return windows;
}

// The WM_WINDOW_ROLE ("brimvale-shelf-" and a UUID) of each visible shelf window of the running program.
inline QStringList visibleShelfWindowRoles() {
    QStringList roles;
    const QStringList windows =
        search({QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")});
    for (const QString& w : windows) {
        const QString prop =
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), w, QStringLiteral("WM_WINDOW_ROLE")});
        const auto m = QRegularExpression(QStringLiteral("\"(brimvale-shelf-[0-9A-F-]{36})\"")).match(prop);
        if (m.hasMatch())
            roles << m.captured(1);
    }
    return roles;
}

// The visible window of the running program whose WM_WINDOW_ROLE is `role`, as xdotool names it; empty
// while there is none.
inline QString visibleWindowWithRole(const QString& role) {
    const QStringList windows =
        search({QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("brimvale")});
    for (const QString& w : windows) {
        if (property(w.toULongLong(), QStringLiteral("WM_WINDOW_ROLE")).contains(role))
            return w;
    }
    return {};
}

// Moves the real pointer to `p`, in root coordinates.
inline void pointerTo(QPoint p) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

} // namespace X11Probe
