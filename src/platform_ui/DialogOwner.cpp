/*
 * Finds the widget that a new dialog should have as its parent and raises dialogs over
 * always-on-top windows.
 */
#include "platform_ui/DialogOwner.h"

#include <QApplication>
#include <QWidget>

QWidget* DialogOwner::current() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void DialogOwner::keepOnTop(QWidget* dialog) {
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
}
