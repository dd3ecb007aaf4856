#pragma once

// What a program does while nothing changes: the paints and layout requests the widgets of one window
// receive and the timer events delivered anywhere, counted from the probe's making to its end, with
// the receivers named for a failure message.
#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class IdleProbe final : public QObject {
public:
    explicit IdleProbe(const QWidget* window)
        : m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~IdleProbe() override { QCoreApplication::instance()->removeEventFilter(this); }

    int paints() const { return m_paints; }
    int layoutRequests() const { return m_layoutRequests; }
    int timerEvents() const { return m_timerEvents; }
    // "Paint headerBar ×60, Timer QTimer ×3, …"
    QString summary() const {
        QStringList parts;
        for (auto it = m_receivers.cbegin(); it != m_receivers.cend(); ++it)
            parts << QStringLiteral("%1 \u00d7%2").arg(it.key()).arg(it.value());
        return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Qt's pixmap cache trims itself every 30 s while it holds pictures; that is Qt's, not ours.
        if (type == QEvent::Timer && !watched->inherits("QPMCache")) {
            ++m_timerEvents;
            note(QStringLiteral("Timer"), watched);
        } else if ((type == QEvent::Paint || type == QEvent::LayoutRequest) && inWindow(watched)) {
            ++(type == QEvent::Paint ? m_paints : m_layoutRequests);
            note(type == QEvent::Paint ? QStringLiteral("Paint") : QStringLiteral("LayoutRequest"), watched);
        }
        return false;
    }

private:
    bool inWindow(QObject* object) const {
        return m_window && object->isWidgetType() && static_cast<QWidget*>(object)->window() == m_window;
    }
    void note(const QString& what, QObject* receiver) {
        const QString name = receiver->objectName();
        ++m_receivers[what + u' ' +
                      (name.isEmpty() ? QString::fromLatin1(receiver->metaObject()->className()) : name)];
    }

    QPointer<const QWidget> m_window;
    int m_paints = 0;
    int m_layoutRequests = 0;
    int m_timerEvents = 0;
    QMap<QString, int> m_receivers;
};
