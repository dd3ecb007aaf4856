#include "platform/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

bool SystemColors::isDark() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor SystemColors::label(bool dark) {
    return dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

QColor SystemColors::accent(bool dark) {
    return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor SystemColors::purple(bool dark) {
    return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
}

QColor SystemColors::orange(bool dark) {
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

QColor SystemColors::secondaryLabel(bool dark) {
    return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor SystemColors::tertiaryLabel(bool dark) {
    return dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 66);
}

QColor SystemColors::separator(bool dark) {
    return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
}

QColor SystemColors::controlBackground(bool dark) {
    return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}
