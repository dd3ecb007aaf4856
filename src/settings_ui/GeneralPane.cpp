/*
 * Builds the page for dragging, shelf, taskbar and login behaviour and ties it to AppSettings. A
 * user's click is written to the settings, whose change signals run refresh() to load the stored
 * values back into the controls. The login switch also refreshes directly after its write, because
 * a request that is turned down brings no change to report. The tutorial link stands apart: it
 * stores nothing and just runs the callback given at construction.
 */
#include "settings_ui/GeneralPane.h"

#include "settings/AppSettings.h"
#include "settings_ui/SettingsForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

GeneralPane::GeneralPane(std::function<void()> showTutorial, QWidget* parent)
    : QWidget(parent) {
    using namespace SettingsForm;
    setObjectName(QStringLiteral("generalPane"));
    QVBoxLayout* column = makePane(this);
    AppSettings& settings = AppSettings::shared();

    QVBoxLayout* drag = addSection(column, QStringLiteral("Drag Behavior"), QStringLiteral("dragSection"));
    // The order of the two texts matters: the handler and refresh() both treat id 0 as copy and id
    // 1 as move.
    m_dragMode = radioGroup(drag, QStringLiteral("When dragging a file out:"),
                            {QStringLiteral("Copy — copy files to drop location (files stay on shelf)"),
                             QStringLiteral("Move — move files to drop location (files removed from shelf)")},
                            QStringLiteral("dragMode"));
    drag->addWidget(helpText(QStringLiteral("Hold Alt to temporarily switch the default Drag Behavior")));
    // idClicked comes from user clicks only, so the setChecked call in refresh() does not write
    // the mode back.
    connect(m_dragMode, &QButtonGroup::idClicked, this,
            [](int id) { AppSettings::shared().setDragMode(id == 1 ? DragMode::move : DragMode::copy); });

    QVBoxLayout* shelf = addSection(column, QStringLiteral("Shelf Behavior"));
    m_closeWhenEmpty =
        toggle(QStringLiteral("Close shelf when it becomes empty"), QStringLiteral("closeWhenEmpty"));
    shelf->addWidget(m_closeWhenEmpty);
    connect(m_closeWhenEmpty, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setCloseWhenEmpty(on); });

    QVBoxLayout* app = addSection(column, QStringLiteral("App"));
    m_showInDock = toggle(QStringLiteral("Show Brimvale in the taskbar"), QStringLiteral("showInDock"));
    app->addWidget(m_showInDock);
    app->addWidget(helpText(QStringLiteral("When off, Brimvale only appears in the tray.")));
    connect(m_showInDock, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setShowInDock(on); });

    QVBoxLayout* system = addSection(column, QStringLiteral("System"));
    m_launchAtLogin = toggle(QStringLiteral("Launch Brimvale at login"), QStringLiteral("launchAtLogin"));
    system->addWidget(m_launchAtLogin);
    system->addWidget(
        helpText(QStringLiteral("Updates are checked automatically when you launch the app. "
                                "Use Check for Updates in About & Notices to check manually.")));
    // The click has already flipped the box when this runs. If it went from off to on but the
    // stored value stays false, the refresh sets it back to off.
    connect(m_launchAtLogin, &QCheckBox::clicked, this, [this](bool on) {
        AppSettings::shared().setLaunchAtLogin(on);
        // A refused request changes nothing; the box shows the state there is.
        refresh();
    });

    QVBoxLayout* help = addSection(column, QStringLiteral("Help"));
    auto* tutorial = linkButton(QStringLiteral("View Tutorial Again…"), QStringLiteral("viewTutorial"));
    auto* tutorialRow = new QHBoxLayout;
    tutorialRow->addWidget(tutorial);
    tutorialRow->addStretch(1);
    help->addLayout(tutorialRow);
    // The lambda keeps its own copy of the callback, which may be empty. Calling an empty
    // std::function throws std::bad_function_call, hence the test.
    connect(tutorial, &QPushButton::clicked, this, [showTutorial] {
        if (showTutorial)
            showTutorial();
    });

    for (auto signal : {&AppSettings::dragModeChanged, &AppSettings::closeWhenEmptyChanged,
                        &AppSettings::showInDockChanged, &AppSettings::launchAtLoginChanged})
        connect(&settings, signal, this, &GeneralPane::refresh);
    refresh();
}

void GeneralPane::refresh() {
    const AppSettings& settings = AppSettings::shared();
    // Checking one radio button of an exclusive group unchecks the other, so one call covers both.
    // button() returns null for an unknown id, so the group must contain ids 0 and 1.
    m_dragMode->button(settings.dragMode() == DragMode::move ? 1 : 0)->setChecked(true);
    m_closeWhenEmpty->setChecked(settings.closeWhenEmpty());
    m_showInDock->setChecked(settings.showInDock());
    m_launchAtLogin->setChecked(settings.launchAtLogin());
}
