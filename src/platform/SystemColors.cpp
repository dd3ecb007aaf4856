/*
 * Returns fixed colours picked by the caller's dark flag. isDark() works that flag out from the
 * application on each call and stores nothing, so a change of scheme shows the next time a colour
 * is asked for.
 */
#include "platform/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

bool SystemColors::isDark() {
    // The cast gives null both when there is no application and when it is a plain
    // QCoreApplication; neither has style hints or a palette to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    // An unknown scheme falls through to the palette test below, as do Qt versions before 6.5.
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
    // Lightness runs from 0 to 255, so a window background in the lower half counts as dark.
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

QColor SystemColors::red(bool dark) {
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QColor SystemColors::green(bool dark) {
    return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
}

QColor SystemColors::yellow(bool dark) {
    return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
}

QColor SystemColors::teal(bool dark) {
    return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
}

QColor SystemColors::cyan(bool dark) {
    return dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
}

QColor SystemColors::mint(bool dark) {
    return dark ? QColor(99, 230, 226) : QColor(0, 199, 190);
}

QColor SystemColors::indigo(bool dark) {
    return dark ? QColor(94, 92, 230) : QColor(88, 86, 214);
}

QColor SystemColors::pink(bool dark) {
    return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
}

QColor SystemColors::grey(bool) {
    // The same grey serves both schemes; the parameter only keeps the signature like the others.
    return QColor(142, 142, 147);
}

QColor SystemColors::secondaryLabel(bool dark) {
    // The fourth number is alpha out of 255: 140 is about 55 % and 128 about 50 %, so the result
    // depends on what lies beneath.
    return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor SystemColors::tertiaryLabel(bool dark) {
    return dark ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 66);
}

QColor SystemColors::translucentLabel(bool dark) {
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor SystemColors::greySecondaryLabel(bool dark) {
    // 153 of 255 is 60 % opacity in both schemes; the tertiary variant's 77 is about 30 %.
    return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
}

QColor SystemColors::greyTertiaryLabel(bool dark) {
    return dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 77);
}

QColor SystemColors::separator(bool dark) {
    return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
}

QColor SystemColors::controlBackground(bool dark) {
    return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}
