#pragma once

// A turn of the mouse wheel over each control of a window that holds a value.
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

namespace WheelTurns {

// What the control shows as its value; empty for a widget that holds none.
inline QString value(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return spin->text();
    if (auto* slider = qobject_cast<QAbstractSlider*>(w); slider && !qobject_cast<QScrollBar*>(w))
        return QString::number(slider->value());
    return {};
}

// One notch of the wheel over the middle of `w`, down (towards the user) or up.
inline void turn(QWidget* w, bool down) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

// The visible enabled value controls under `root` that one notch down and one up changed while they did
// not have the focus, by object name (or class name).
inline QStringList changedWithoutFocus(QWidget* root) {
    QStringList changed;
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QString before = value(w);
        if (before.isNull() || !w->isVisible() || !w->isEnabled())
            continue;
        if (w->hasFocus())
            w->clearFocus();
        bool moved = false;
        for (const bool down : {true, false}) {
            turn(w, down);
            moved = moved || value(w) != before;
        }
        if (moved)
            changed << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName());
    }
    return changed;
}

} // namespace WheelTurns
