/*
 * Builds top-level panels, places them on screen and derives form fonts from a given base, keeping
 * no state between calls.
 */
#include "tools/ToolPanel.h"

#include "settings/AppSettings.h"
#include "tools/ToolWindowStyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QWidget* ToolPanel::make(const QString& objectName, const QString& title) {
    // With no parent widget to delete the panel, its lifetime is left to the caller.
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                           Qt::WindowCloseButtonHint);
    panel->setObjectName(objectName);
    panel->setWindowTitle(title);
    ToolWindowStyle::apply(panel, AppSettings::shared().theme());
    return panel;
}

void ToolPanel::present(QWidget* panel) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame counts the title bar in and move() takes the frame's corner, so the window is
        // centred as a whole.
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

QFont ToolPanel::font(const QFont& base, qreal points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QFont ToolPanel::monospaced(const QFont& base, qreal points) {
    QFont mono = font(base, points);
    mono.setFamily(QStringLiteral("monospace"));
    // The hint guides the font match when no family has that name.
    mono.setStyleHint(QFont::Monospace);
    return mono;
}
