#pragma once

// Another program taking part in a drag: a GTK 3 or Qt window started for the test, which tells where
// it is on screen and what was dropped on it. The pointer is driven with xdotool.
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <memory>

class DndPeer final {
public:
    // Starts `program` and waits until it reports its window; check isReady().
    DndPeer(const QString& program, const QStringList& arguments) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(program, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(readReady(), 20'000);
    }
    ~DndPeer() {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
    DndPeer(const DndPeer&) = delete;
    DndPeer& operator=(const DndPeer&) = delete;

    bool isReady() const { return m_window.isValid(); }
    QRect window() const { return m_window; }
    QPoint center() const { return m_window.center(); }

    // How many drags started here have ended.
    int dragsEnded() {
        readLines();
        return m_dragsEnded;
    }

    // The URIs of each drop so far, one list per drop.
    QList<QStringList> drops() {
        readLines();
        return m_drops;
    }

    static QPoint centerOf(const QRect& r) { return r.center(); }

    // Presses at `from`, crosses the drag threshold, moves to `to` in steps and releases there.
    // Returns at once: the drag runs in the caller's event loop.
    static std::unique_ptr<QProcess> dragWithPointer(QPoint from, QPoint to) {
        auto xdotool = std::make_unique<QProcess>();
        const auto at = [](QPoint p) {
            return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())};
        };
        QStringList args = at(from);
        args << "sleep"
             << "0.2"
             << "mousedown"
             << "1"
             << "sleep"
             << "0.2";
        args << at(from + QPoint(12, 8)) << "sleep"
             << "0.2";
        args << at(from + QPoint(30, 20)) << "sleep"
             << "0.2";
        const QPoint mid = (from + to) / 2;
        args << at(mid) << "sleep"
             << "0.3";
        args << at(to) << "sleep"
             << "0.3";
        args << at(to + QPoint(3, 3)) << "sleep"
             << "0.4"
             << "mouseup"
             << "1";
        xdotool->start(QStringLiteral("xdotool"), args);
        return xdotool;
    }

private:
    bool readReady() {
        readLines();
        return m_window.isValid();
    }

    void readLines() {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.value(0) == QLatin1String("READY") && parts.size() == 5)
                m_window = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
            else if (parts.value(0) == QLatin1String("DROP"))
                m_drops << parts.mid(1);
            else if (parts.value(0) == QLatin1String("END"))
                ++m_dragsEnded;
        }
    }

    QProcess m_process;
    QRect m_window;
    QList<QStringList> m_drops;
    int m_dragsEnded = 0;
};
