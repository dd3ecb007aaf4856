#include "settings_ui/SettingsView.h"

#include "platform/SymbolImage.h"
#include "settings_ui/AboutPane.h"
#include "settings_ui/AppearancePane.h"
#include "settings_ui/AutomationPane.h"
#include "settings_ui/CompressionPane.h"
#include "settings_ui/FeaturesPane.h"
#include "settings_ui/GeneralPane.h"
#include "settings_ui/SettingsForm.h"
#include "tutorial/TutorialWindowController.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
struct TabEntry {
    const char* title;
    const char* symbol;
};
} // namespace

QString SettingsView::versionDisplayString(const AppInfo& info) {
    return QStringLiteral("Version ") +
           info.string(AppInfo::shortVersionKey).value_or(QStringLiteral("Unknown Version")) +
           QStringLiteral(" (") + info.string(AppInfo::versionKey).value_or(QStringLiteral("?")) +
           QStringLiteral(")");
}

bool SettingsView::isNightlyBuild(const AppInfo& info) {
    const std::optional<QString> version = info.string(AppInfo::shortVersionKey);
    return version && version->contains(QLatin1StringView("-nightly"), Qt::CaseSensitive);
}

SettingsView::SettingsView(ShelfManager& manager, Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_environment(std::move(environment))
    , m_tabs(new QTabWidget(this)) {
    setObjectName(windowIdentifier);
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(windowWidth, windowHeight);
    if (!m_environment.info)
        m_environment.info = &AppInfo::main();
    if (!m_environment.openUrl)
        m_environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_environment.archiveToolPath)
        m_environment.archiveToolPath = [](ArchiveFormat format) { return ::archiveToolPath(format); };
    if (!m_environment.showTutorial)
        m_environment.showTutorial = [] { TutorialWindowController::shared().show([] {}); };
    const AppInfo& info = *m_environment.info;

    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setAccessibleName(QStringLiteral("Settings"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(false);

    auto* shortcuts = new QWidget;
    shortcuts->setObjectName(QStringLiteral("shortcutsPane"));

    const TabEntry entries[] = {{"General", "gearshape"},          {"Features", "square.grid.2x2"},
                                {"Appearance", "paintbrush"},      {"Shortcuts", "command"},
                                {"Compression", "archivebox"},     {"Automation", "wand.and.stars"},
                                {"About & Notices", "info.circle"}};
    QWidget* panes[] = {new GeneralPane(m_environment.showTutorial),
                        new FeaturesPane(manager),
                        new AppearancePane,
                        shortcuts,
                        new CompressionPane(m_environment.archiveToolPath),
                        new AutomationPane(manager),
                        new AboutPane(info, m_environment.updater, m_environment.openUrl)};
    for (int i = 0; i < 7; ++i) {
        const QString title = QString::fromUtf8(entries[i].title);
        // A tab title is a label: "&" shows as itself.
        QString label = title;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        m_tabs->addTab(panes[i], SymbolImage::icon(QString::fromUtf8(entries[i].symbol)), label);
        m_tabs->setTabToolTip(i, title);
    }

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("footerDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(divider);
    layout->addWidget(makeFooter(info));
}

QWidget* SettingsView::makeFooter(const AppInfo& info) {
    using namespace SettingsForm;
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(12);

    row->addWidget(symbol(QStringLiteral("tray.fill"), 18, blue(), footer));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Brimvale"), footer);
    name->setObjectName(QStringLiteral("footerName"));
    name->setFont(weighted(caption(name->font()), QFont::DemiBold));
    auto* version = new QLabel(
        versionDisplayString(info) + QStringLiteral(" \u2022 Made by the Brimvale developers"), footer);
    version->setObjectName(QStringLiteral("footerVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setFont(caption2(version->font()));
    makeSecondary(version);
    texts->addWidget(name);
    texts->addWidget(version);
    row->addLayout(texts);
    row->addStretch(1);

    const bool nightly = isNightlyBuild(info);
    auto* badge = new QLabel(nightly ? QStringLiteral("Nightly Build") : QStringLiteral("Stable"), footer);
    badge->setObjectName(QStringLiteral("buildBadge"));
    badge->setFont(weighted(caption2(badge->font()), QFont::DemiBold));
    const QColor color = nightly ? orange() : green();
    QColor fill = color;
    fill.setAlphaF(0.15f);
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 3px 8px; }")
            .arg(color.name(), fill.name(QColor::HexArgb)));
    row->addWidget(badge);
    return footer;
}
