#include "settings_ui/SettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(windowIdentifier);
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QStringLiteral("settingsContent"));
    layout->addWidget(placeholder);
    resize(560, 420);
}
