/*
 * Builds the fixed-size settings window: a row of buttons, a tab widget with its bar hidden, and a
 * footer with the build's version. One index, 0 to 6, ties together a tab, its button and its pane
 * factory. A click or Ctrl+Tab sets the current tab; currentChanged then makes that tab's pane if
 * its holder is still empty, and checks the matching button. The constructor fills the gaps in the
 * environment first, since the factories read it later, and calls applyLook once the buttons
 * exist. applyLook runs again when the colour scheme changes.
 */
#include "settings_ui/SettingsView.h"

#include "platform/ColorSchemeWatcher.h"
#include "platform/SystemColors.h"
#include "platform_ui/Accessibility.h"
#include "platform_ui/SymbolImage.h"
#include "platform_ui/WheelNeedsFocus.h"
#include "settings/AppSettings.h"
#include "settings_ui/AboutPane.h"
#include "settings_ui/AppearancePane.h"
#include "settings_ui/AutomationPane.h"
#include "settings_ui/CompressionPane.h"
#include "settings_ui/FeaturesPane.h"
#include "settings_ui/GeneralPane.h"
#include "settings_ui/SettingsForm.h"
#include "settings_ui/ShortcutsPane.h"
#include "tutorial_ui/TutorialWindowController.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The title is shown and read out; the symbol names the icon and, after "tab-", the button's
// object name.
struct TabEntry {
    const char* title;
    const char* symbol;
};
} // namespace

// Short version 2.1 and build 40 give "Version 2.1 (40)"; with both missing the text is "Version
// Unknown Version (?)".
QString SettingsView::versionDisplayString(const AppInfo& info) {
    return QStringLiteral("Version ") +
           info.string(AppInfo::shortVersionKey).value_or(QStringLiteral("Unknown Version")) +
           QStringLiteral(" (") + info.string(AppInfo::versionKey).value_or(QStringLiteral("?")) +
           QStringLiteral(")");
}

bool SettingsView::isNightlyBuild(const AppInfo& info) {
    const std::optional<QString> version = info.string(AppInfo::shortVersionKey);
    // "2.1-nightly.3" counts, "2.1-Nightly" does not, and a build without a short version is taken
    // as not nightly, so the footer calls it stable.
    return version && version->contains(QLatin1StringView("-nightly"), Qt::CaseSensitive);
}

SettingsView::SettingsView(ShelfManager& manager, Environment environment, QWidget* parent)
    // Shelves float above ordinary windows; the settings would open and stay under them.
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_manager(&manager)
    , m_environment(std::move(environment))
    , m_tabs(new QTabWidget(this)) {
    WheelNeedsFocus::install();
    setObjectName(windowIdentifier);
    setWindowTitle(QStringLiteral("Settings"));
    Accessibility::setRole(this, QAccessible::Window);
    setFixedSize(windowWidth, windowHeight);
    // After these four checks the members are set, so the code below and the factories pass them
    // on without a test. The updater is left as given, because an empty function in it has a
    // meaning of its own.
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
    // Read without its hidden tab bar: the row of buttons below is the one list of panes.
    Accessibility::setRole(m_tabs, QAccessible::Pane);
    m_tabs->setDocumentMode(true);
    // Seven titled tabs do not fit a tab bar 580 points wide: a row of buttons with the symbol above
    // the title chooses the pane instead, as settings windows on other desktops do.
    m_tabs->tabBar()->hide();
    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("tabButtons"));
    tabRow->setAccessibleName(QStringLiteral("Settings"));
    Accessibility::setRole(tabRow, QAccessible::PageTabList);
    auto* tabButtons = new QHBoxLayout(tabRow);
    tabButtons->setContentsMargins(4, 4, 4, 4);
    tabButtons->setSpacing(2);
    tabButtons->addStretch(1);
    auto* tabGroup = new QButtonGroup(this);
    tabGroup->setExclusive(true);

    // The order has to match m_paneFactories below, and the number of entries has to match the
    // loop's 7 and the pane(6) call, which means the last entry.
    const TabEntry entries[] = {{"General", "gearshape"},          {"Features", "square.grid.2x2"},
                                {"Appearance", "paintbrush"},      {"Shortcuts", "command"},
                                {"Compression", "archivebox"},     {"Automation", "wand.and.stars"},
                                {"About & Notices", "info.circle"}};
    // Panes are made when first shown, so the window paints quickly; About & Notices at once, since it
    // follows the update status from the start.
    m_paneFactories = {
        [this] { return new GeneralPane(m_environment.showTutorial); },
        [this] { return new FeaturesPane(*m_manager); },
        [] { return new AppearancePane; },
        [] { return new ShortcutsPane(AppSettings::shared()); },
        [this] { return new CompressionPane(m_environment.archiveToolPath); },
        [this] { return new AutomationPane(*m_manager); },
        [this] { return new AboutPane(*m_environment.info, m_environment.updater, m_environment.openUrl); }};
    for (int i = 0; i < 7; ++i) {
        const QString title = QString::fromUtf8(entries[i].title);
        // A tab title is a label: "&" shows as itself.
        QString label = title;
        // A single & would be taken as the mark of a mnemonic and vanish, so "About & Notices" is
        // passed as "About && Notices". The tooltip and the accessible name take the plain title.
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QIcon icon = SymbolImage::icon(QString::fromUtf8(entries[i].symbol));
        // An empty holder takes the tab's place, so the index exists before the pane does; pane()
        // tells from the empty layout that the pane still has to be made.
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(holder, icon, label);
        // pane() reads this tooltip back to name the pane's scroll bars.
        m_tabs->setTabToolTip(i, title);
        auto* button = new QToolButton(tabRow);
        button->setObjectName(QStringLiteral("tab-") + QString::fromUtf8(entries[i].symbol));
        button->setText(label);
        button->setAccessibleName(title);
        Accessibility::setRole(button, QAccessible::PageTab);
        // toggled fires on a change only, so the buttons that start unchecked need their state
        // told here.
        Accessibility::setChosen(button, i == 0);
        connect(button, &QToolButton::toggled, button,
                [button](bool on) { Accessibility::setChosen(button, on); });
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // setChecked has no effect on a button that is not checkable, so this has to come before
        // it.
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setChecked(i == 0);
        button->setFont(SettingsForm::callout(button->font()));
        // Ctrl+Tab moves between the panes instead; a focus frame here would read as a second choice.
        button->setFocusPolicy(Qt::NoFocus);
        tabGroup->addButton(button, i);
        // applyLook needs the symbol name to draw the icon again in new colours.
        m_tabButtons.append({button, QString::fromUtf8(entries[i].symbol)});
        tabButtons->addWidget(button);
    }
    tabButtons->addStretch(1);
    // idClicked comes from a user's click and not from setChecked, so checking the button on
    // currentChanged below cannot loop back here.
    connect(tabGroup, &QButtonGroup::idClicked, m_tabs, &QTabWidget::setCurrentIndex);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { pane(index); });
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // Qt reports Shift+Tab as Backtab, hence that key together with Shift.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    // The remainder wraps the last tab to the first: from tab 6, 7 % 7 is 0.
    connect(next, &QShortcut::activated, m_tabs,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count()); });
    connect(previous, &QShortcut::activated, m_tabs, [this] {
        // The count is added before 1 is taken off because -1 % 7 is -1 in C++. From tab 0 this
        // gives (0 + 7 - 1) % 7 = 6, the last tab.
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count());
    });
    connect(m_tabs, &QTabWidget::currentChanged, tabGroup, [tabGroup](int index) {
        if (QAbstractButton* button = tabGroup->button(index))
            button->setChecked(true);
    });

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("footerDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabRow);
    auto* tabDivider = new QFrame(this);
    tabDivider->setFrameShape(QFrame::HLine);
    tabDivider->setFrameShadow(QFrame::Plain);
    tabDivider->setForegroundRole(QPalette::Mid);
    layout->addWidget(tabDivider);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(divider);
    layout->addWidget(makeFooter(info));

    // Tab 0 became current while the tabs were being added, before currentChanged was connected,
    // so its pane has to be asked for here.
    pane(0);
    pane(6);
    applyLook();
    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this, &SettingsView::applyLook);
}

QWidget* SettingsView::pane(int index) {
    QWidget* holder = m_tabs->widget(index);
    // widget() gives null for an index out of range, which also keeps at() below inside the
    // factory list.
    if (!holder)
        return nullptr;
    if (holder->layout()->count() == 0) {
        QWidget* made = m_paneFactories.at(index)();
        // A pane's scroll bar is read by the pane's name.
        for (QScrollBar* bar : made->findChildren<QScrollBar*>())
            bar->setAccessibleName(m_tabs->tabToolTip(index));
        // The holder becomes the pane's parent and owns it. Its layout now counts one item, so
        // later calls return this pane and do not run the factory again.
        holder->layout()->addWidget(made);
    }
    return holder->layout()->itemAt(0)->widget();
}

void SettingsView::applyLook() {
    // One full palette of the desktop's scheme, so sections, fields and texts always agree.
    const bool dark = SystemColors::isDark();
    // Starts over from the application's palette on each run, so roles not set below keep the
    // application's colours.
    QPalette palette = QApplication::palette();
    const QColor text = SystemColors::label(dark);
    // Secondary text and lines are the label colour made translucent, so they keep their relation
    // to it in both schemes.
    QColor secondary = text;
    secondary.setAlphaF(dark ? 0.55f : 0.5f);
    QColor line = text;
    line.setAlphaF(0.15f);
    palette.setColor(QPalette::Window, dark ? QColor(36, 36, 38) : QColor(236, 236, 236));
    // Sections fill themselves with Base, so it has to differ from Window to stand out: 52 on 36
    // in dark, 255 on 236 in light.
    palette.setColor(QPalette::Base, dark ? QColor(52, 52, 54) : QColor(255, 255, 255));
    palette.setColor(QPalette::AlternateBase, dark ? QColor(44, 44, 46) : QColor(245, 245, 245));
    palette.setColor(QPalette::Button, dark ? QColor(72, 72, 74) : QColor(250, 250, 250));
    palette.setColor(QPalette::Light, dark ? QColor(90, 90, 92) : QColor(255, 255, 255));
    palette.setColor(QPalette::Midlight, dark ? QColor(80, 80, 82) : QColor(230, 230, 230));
    palette.setColor(QPalette::Dark, dark ? QColor(20, 20, 20) : QColor(160, 160, 160));
    palette.setColor(QPalette::Mid, line);
    palette.setColor(QPalette::Shadow, dark ? QColor(0, 0, 0) : QColor(120, 120, 120));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::BrightText, QPalette::ToolTipText})
        palette.setColor(role, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Highlight, SystemColors::accent(dark));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled colours have to be set after the loop above or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    // The window's palette passes down to its children, including panes that are made later.
    setPalette(palette);
    for (const auto& [button, name] : m_tabButtons) {
        QIcon icon;
        const qreal ratio = devicePixelRatioF();
        // A checked button shows its On pixmap, so the chosen tab turns to the accent colour
        // without a handler of its own.
        icon.addPixmap(SymbolImage::pixmap(name, QSize(20, 20), text, ratio), QIcon::Normal, QIcon::Off);
        icon.addPixmap(SymbolImage::pixmap(name, QSize(20, 20), SystemColors::accent(dark), ratio),
                       QIcon::Normal, QIcon::On);
        button->setIcon(icon);
    }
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
    // An alpha of 0.15 is 38 of 255, hex 26, so the fill is a faint tint of the text colour. The
    // style sheet takes it as HexArgb because the plain name() leaves the alpha out.
    fill.setAlphaF(0.15f);
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 3px 8px; }")
            .arg(color.name(), fill.name(QColor::HexArgb)));
    row->addWidget(badge);
    return footer;
}
