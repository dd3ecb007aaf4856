/*
 * Polls the pointer with single Scheduler calls: poll() reports, then update() books the next one
 * while m_needed() holds.
 */
#include "windows_ui/PointerWatch.h"

#include "platform_ui/DesktopScreens.h"
#include "platform_ui/X11Window.h"

PointerWatch::PointerWatch(std::function<bool()> needed, std::function<void(QPointF, bool)> look,
                           QObject* parent)
    : QObject(parent)
    , m_needed(std::move(needed))
    , m_look(std::move(look)) {
}

void PointerWatch::setPointer(Pointer pointer) {
    m_pointer = std::move(pointer);
}

QPointF PointerWatch::position() const {
    return m_pointer.position ? m_pointer.position() : DesktopScreens::cursorPosition();
}

bool PointerWatch::leftButtonDown() const {
    return m_pointer.leftButtonDown ? m_pointer.leftButtonDown() : X11Window::leftButtonPressed();
}

void PointerWatch::update() {
    const bool needed = m_needed();
    if (needed && !m_pollCall) {
        // A fresh start position keeps the first poll from reporting a move made before the watch
        // began.
        m_lastPolledPointer = position();
        m_pollCall = Scheduler::shared().after(pollMs, this, [this] { poll(); });
    } else if (!needed && m_pollCall) {
        Scheduler::shared().cancel(m_pollCall);
        m_pollCall = 0;
    }
}

void PointerWatch::poll() {
    // Cleared before m_look runs, so an update() from there or below can book the next poll; a
    // stale id would end the watch.
    m_pollCall = 0;
    const QPointF p = position();
    const bool moved = m_lastPolledPointer != p;
    m_lastPolledPointer = p;
    m_look(p, moved);
    update();
}
