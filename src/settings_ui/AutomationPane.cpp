/*
 * Builds the screenshot capture controls and ties them to the shared AppSettings. Each control
 * writes its setting when used and leaves the display alone; the change signals of the four
 * screenshot settings run refresh(), which sets all the controls from the stored values. Two
 * nested reveal blocks follow from those values: the details open while capture is on, and the
 * temporary shelf option inside them opens while no shelf is picked.
 */
#include "settings_ui/AutomationPane.h"

#include "platform/AppPaths.h"
#include "platform/UserPrompts.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsForm.h"
#include "settings_ui/ShelfPicker.h"
#include "tools_ui/ToolSectionReveal.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AutomationPane::AutomationPane(ShelfManager& manager, QWidget* parent)
    : QWidget(parent) {
    using namespace SettingsForm;
    setObjectName(QStringLiteral("automationPane"));
    QVBoxLayout* column = makePane(this);
    AppSettings& settings = AppSettings::shared();

    QVBoxLayout* section =
        addSection(column, QStringLiteral("Screenshots"), QStringLiteral("screenshotSection"));
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 4, 0, 4);
    head->setSpacing(10);
    m_cameraSymbol = new QLabel(this);
    m_cameraSymbol->setFixedSize(22, 22);
    head->addWidget(m_cameraSymbol);
    auto* headTexts = new QVBoxLayout;
    headTexts->setSpacing(3);
    m_enabled = toggle(QStringLiteral("Screenshot Auto-Capture"), QStringLiteral("screenshotEnabled"));
    m_enabled->setFont(weighted(callout(m_enabled->font()), QFont::Medium));
    headTexts->addWidget(m_enabled, 0, Qt::AlignLeft);
    headTexts->addWidget(helpText(QStringLiteral("Automatically add screenshots to a shelf when taken.")));
    head->addLayout(headTexts, 1);
    section->addLayout(head);
    // Listens to clicked rather than toggled, since refresh() calls setChecked() and that must not
    // write the setting again.
    connect(m_enabled, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setScreenshotEnabled(on); });

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("screenshotDetails"));
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    details->addWidget(subHeading(QStringLiteral("Watch folder:")));

    auto* folderBox = new QFrame(m_details);
    folderBox->setObjectName(QStringLiteral("folderRow"));
    // The id selector keeps the background to this frame; a bare QFrame rule would also match
    // children derived from QFrame, such as a QLabel.
    folderBox->setStyleSheet(
        QStringLiteral("QFrame#folderRow { background: rgba(128, 128, 128, 20); border-radius: 8px; }"));
    auto* folderRow = new QHBoxLayout(folderBox);
    folderRow->setContentsMargins(8, 8, 8, 8);
    folderRow->setSpacing(8);
    folderRow->addWidget(symbol(QStringLiteral("folder.fill"), 12, blue(), folderBox));
    m_folder = new MiddleElidedLabel(folderBox);
    m_folder->setObjectName(QStringLiteral("folderText"));
    m_folder->setFont(caption(m_folder->font()));
    folderRow->addWidget(m_folder, 1);
    auto* change = smallButton(QStringLiteral("Change…"), QStringLiteral("changeFolder"), folderBox);
    m_reset = smallButton(QStringLiteral("Reset"), QStringLiteral("resetFolder"), folderBox);
    folderRow->addWidget(change);
    folderRow->addWidget(m_reset);
    details->addWidget(folderBox);
    auto* folderHelp = helpText(QStringLiteral(
        "Match this to your screenshot save location in system settings → Keyboard → Screenshots."));
    folderHelp->setFont(caption2(font()));
    details->addWidget(folderHelp);
    connect(change, &QPushButton::clicked, this, &AutomationPane::chooseFolder);
    // An empty URL stands for the default folder, so resetting stores no path; refresh() then
    // shows the default and hides this button.
    connect(m_reset, &QPushButton::clicked, this, [] { AppSettings::shared().setScreenshotFolder(QUrl()); });

    details->addSpacing(8);
    details->addWidget(subHeading(QStringLiteral("Add screenshots to:")));
    m_target = new ShelfPicker(manager, QStringLiteral("Auto (use setting below)"), m_details);
    m_target->setObjectName(QStringLiteral("screenshotShelf"));
    m_target->setAccessibleName(QStringLiteral("Add screenshots to:"));
    nameInnerControls(m_target);
    details->addWidget(m_target, 0, Qt::AlignLeft);
    // An empty optional is the Auto entry, and storing it is what makes the temporary shelf block
    // open in refresh().
    connect(m_target, &ShelfPicker::chosen, this,
            [](const std::optional<QUuid>& id) { AppSettings::shared().setScreenshotShelfID(id); });

    m_tempShelf = new QWidget(m_details);
    m_tempShelf->setObjectName(QStringLiteral("tempShelfBlock"));
    auto* temp = new QVBoxLayout(m_tempShelf);
    temp->setContentsMargins(0, 2, 0, 0);
    temp->setSpacing(2);
    m_useTempShelf =
        toggle(QStringLiteral("Use temporary \"Screenshots\" shelf"), QStringLiteral("useTempShelf"));
    m_useTempShelf->setFont(callout(m_useTempShelf->font()));
    temp->addWidget(m_useTempShelf);
    temp->addWidget(
        helpText(QStringLiteral("If no shelf is selected above, screenshots go to a dedicated "
                                "\"Screenshots\" shelf. It's created automatically if it doesn't exist.")));
    // Wrapped separately from the details, so that it can open and close while they stay open.
    m_tempShelfReveal = revealBlock(m_tempShelf, m_details);
    details->addWidget(m_tempShelfReveal);
    connect(m_useTempShelf, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setScreenshotUseTempShelf(on); });
    m_detailsReveal = revealBlock(m_details, this);
    section->addWidget(m_detailsReveal);

    // Connected after the widgets exist: the member pointers have no initialisers, and refresh()
    // dereferences them.
    for (auto signal : {&AppSettings::screenshotEnabledChanged, &AppSettings::screenshotFolderChanged,
                        &AppSettings::screenshotShelfIDChanged, &AppSettings::screenshotUseTempShelfChanged})
        connect(&settings, signal, this, &AutomationPane::refresh);
    refresh();
}

// With home "/home/me", the path "/home/me/Shots" becomes "~/Shots" and "/home/me" itself becomes
// "~", while "/home/me2/Shots" is left whole because the slash after the home folder must match
// too.
QString AutomationPane::folderText(const QString& path, const QString& home) {
    // Calls itself once to shorten the default folder in the same way, which relies on
    // AppPaths::screenshots() giving a non-empty path.
    if (path.isEmpty())
        return folderText(AppPaths::screenshots(), home) + QStringLiteral(" (default)");
    // An empty home would match every absolute path, and a home of "/" would turn the root folder
    // into "~", so neither is shortened.
    if (!home.isEmpty() && home != QLatin1StringView("/") &&
        (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// Asks for a folder and stores it as a file URL. The label is not touched here; it follows from
// the change signal.
void AutomationPane::chooseFolder() {
    UserPrompts::FolderPanel panel;
    panel.message = QStringLiteral("Choose the folder where your screenshots are saved");
    panel.prompt = QStringLiteral("Watch This Folder");
    const std::optional<QString> chosen = UserPrompts::shared().askFolder(panel);
    // No value means that no folder was chosen, and the stored one stays as it is.
    if (!chosen)
        return;
    AppSettings::shared().setScreenshotFolder(QUrl::fromLocalFile(*chosen));
}

// Reads every value afresh instead of taking the changed one from the signal, so a single slot
// serves all the signals and the constructor.
void AutomationPane::refresh() {
    using namespace SettingsForm;
    const AppSettings& settings = AppSettings::shared();
    const bool on = settings.screenshotEnabled();
    m_enabled->setChecked(on);
    setSymbol(m_cameraSymbol, QStringLiteral("camera.metering.matrix"), 22,
              on ? blue() : palette().color(QPalette::PlaceholderText));
    // Springs on screen; set at once while the pane is not shown.
    m_detailsReveal->setOpen(on, isVisible());
    // toLocalFile() also gives an empty string for a URL that is not a local file, so such a URL
    // is shown as the default as well.
    const QString path =
        settings.screenshotFolder().isEmpty() ? QString() : settings.screenshotFolder().toLocalFile();
    // The empty path is passed on as it is, because folderText() turns it into the default
    // folder's text; the two lines below use the same emptiness for the grey text and the Reset
    // button.
    m_folder->setText(folderText(path, QDir::homePath()));
    m_folder->setForegroundRole(path.isEmpty() ? QPalette::PlaceholderText : QPalette::WindowText);
    m_reset->setVisible(!path.isEmpty());
    m_target->setCurrentShelf(settings.screenshotShelfID());
    // The option matters only without a picked shelf, so it closes as soon as one is set. Its
    // stored value is kept and shown again later.
    m_tempShelfReveal->setOpen(!settings.screenshotShelfID().has_value(), isVisible());
    m_useTempShelf->setChecked(settings.screenshotUseTempShelf());
}
