/*
 * Filters the events of the whole application and turns palette and theme changes into changed(),
 * posting one queued call and ignoring further events until it has run.
 */
#include "platform/ColorSchemeWatcher.h"

#include <QEvent>
#include <QGuiApplication>

ColorSchemeWatcher& ColorSchemeWatcher::shared() {
    static ColorSchemeWatcher* watcher = new ColorSchemeWatcher(QCoreApplication::instance());
    return *watcher;
}

ColorSchemeWatcher::ColorSchemeWatcher(QObject* parent)
    : QObject(parent) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QCoreApplication::instance()->installEventFilter(this);
}

bool ColorSchemeWatcher::eventFilter(QObject* watched, QEvent* event) {
    // The palette change reaches the application object; a theme change reaches each window.
    const bool paletteChanged =
        event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance();
    if ((paletteChanged || event->type() == QEvent::ThemeChange) && !m_pending) {
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so that a change made by a slot queues another round
                // instead of being swallowed.
                m_pending = false;
                Q_EMIT changed();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
