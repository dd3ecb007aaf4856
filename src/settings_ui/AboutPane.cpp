/*
 * Builds the About page of the settings and keeps it in step with the update state, the settings
 * and the return to a stable release. The constructor makes the widgets once; afterwards handlers
 * change member fields or AppSettings, and refresh() redraws the changing parts from them. A check
 * goes from checkForUpdates() to the updater, and its result comes back as a notification to
 * handleUpdateStatus(). The rollback is asynchronous too: switchBackToStable() starts a resolver
 * whose signals lead to finishRollback(). Code that changes a displayed field must call refresh()
 * afterwards.
 */
#include "settings_ui/AboutPane.h"

#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "settings/AppSettings.h"
#include "settings_ui/SettingsForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A missing key and a value of another type both give an empty string, so callers need a single
// test. An empty message, for example, makes refresh() show its standard error text.
QString stringValue(const QVariantMap& userInfo, const QString& key) {
    const QVariant value = userInfo.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QWidget* symbolRow(QWidget* parent, const QString& objectName, QLabel* symbolLabel, QLabel* text) {
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Both labels arrive without a parent. The row takes ownership of them here, so hiding or
    // deleting the row takes them along.
    symbolLabel->setParent(row);
    text->setParent(row);
    layout->addWidget(symbolLabel, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

struct Link {
    const char* label;
    const char* address;
};
} // namespace

AboutPane::AboutPane(const AppInfo& info, SettingsUpdaterAccess updater,
                     std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent)
    , m_updater(std::move(updater))
    , m_openUrl(std::move(openUrl))
    , m_info(info) {
    using namespace SettingsForm;
    setObjectName(QStringLiteral("aboutPane"));
    QVBoxLayout* column = makePane(this);
    AppSettings& settings = AppSettings::shared();
    // This is about the running build, not the chosen channel: a stable build can follow the
    // nightly channel, and it still gets no rollback section.
    const bool nightlyBuild = SettingsView::isNightlyBuild(info);

    QVBoxLayout* about = addSection(column, QStringLiteral("About"), QStringLiteral("aboutSection"));
    auto* facts = new QFormLayout;
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setLabelAlignment(Qt::AlignLeft);
    facts->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("App"), QStringLiteral("Brimvale")},
        {QStringLiteral("Version"), SettingsView::versionDisplayString(info)},
        {QStringLiteral("Build Channel"),
         nightlyBuild ? QStringLiteral("Nightly") : QStringLiteral("Stable")},
        {QStringLiteral("Created By"), QStringLiteral("The Brimvale developers")}};
    for (const auto& [label, value] : rows) {
        auto* valueLabel = new QLabel(value);
        // Derives the object name from the label, so "Build Channel" becomes "aboutBuildChannel".
        // remove() changes the string in place, hence the copy of the constant label.
        valueLabel->setObjectName(QStringLiteral("about") + QString(label).remove(QLatin1Char(' ')));
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        makeSecondary(valueLabel);
        facts->addRow(label, valueLabel);
    }
    // Adding the layout to its section also gives the value labels, made without a parent, their
    // parent widget.
    about->addLayout(facts);

    QVBoxLayout* updates = addSection(column, QStringLiteral("Updates"), QStringLiteral("updatesSection"));
    m_foundRow = new QWidget(this);
    m_foundRow->setObjectName(QStringLiteral("updateFoundRow"));
    auto* found = new QVBoxLayout(m_foundRow);
    found->setContentsMargins(0, 4, 0, 4);
    found->setSpacing(8);
    m_foundText = new QLabel;
    m_foundText->setObjectName(QStringLiteral("updateFoundText"));
    // The version comes from a notification. Plain text keeps QLabel from guessing a format and
    // reading characters such as "<" as markup.
    m_foundText->setTextFormat(Qt::PlainText);
    m_foundText->setFont(weighted(m_foundText->font(), QFont::Medium));
    found->addWidget(symbolRow(m_foundRow, QStringLiteral("foundHeadline"),
                               symbol(QStringLiteral("arrow.down.circle.fill"), 16, blue()), m_foundText));
    auto* foundButtons = new QHBoxLayout;
    foundButtons->setSpacing(10);
    auto* install = new QPushButton(QStringLiteral("Install Now"), m_foundRow);
    install->setObjectName(QStringLiteral("installNow"));
    install->setAccessibleName(install->text());
    install->setDefault(true);
    auto* later = new QPushButton(QStringLiteral("Later"), m_foundRow);
    later->setObjectName(QStringLiteral("later"));
    later->setAccessibleName(later->text());
    foundButtons->addWidget(install);
    foundButtons->addWidget(later);
    foundButtons->addStretch(1);
    found->addLayout(foundButtons);
    updates->addWidget(m_foundRow);
    connect(install, &QPushButton::clicked, this, &AboutPane::installNow);
    // Later forgets the result on this page alone; the updater is not told. The row returns when
    // another "found" status arrives.
    connect(later, &QPushButton::clicked, this, [this] {
        m_updateState.reset();
        refresh();
    });

    auto* upToDateText = new QLabel(QStringLiteral("You're up to date."));
    upToDateText->setFont(caption(upToDateText->font()));
    makeSecondary(upToDateText);
    m_upToDateRow = symbolRow(this, QStringLiteral("upToDateRow"),
                              symbol(QStringLiteral("checkmark.circle.fill"), 14, green()), upToDateText);
    updates->addWidget(m_upToDateRow);

    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("updateErrorText"));
    // The error text is also supplied from outside the pane, so it is shown literally; word wrap
    // keeps a long message within the page.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setFont(caption(m_errorText->font()));
    makeSecondary(m_errorText);
    m_errorRow =
        symbolRow(this, QStringLiteral("updateErrorRow"),
                  symbol(QStringLiteral("exclamationmark.triangle.fill"), 14, orange()), m_errorText);
    updates->addWidget(m_errorRow);

    auto* checkRow = new QHBoxLayout;
    m_check = new QPushButton(this);
    m_check->setObjectName(QStringLiteral("checkForUpdates"));
    checkRow->addWidget(m_check);
    checkRow->addStretch(1);
    m_channelBadge = new QLabel(this);
    m_channelBadge->setObjectName(QStringLiteral("channelBadge"));
    m_channelBadge->setFont(weighted(caption2(m_channelBadge->font()), QFont::Medium));
    checkRow->addWidget(m_channelBadge);
    updates->addLayout(checkRow);
    connect(m_check, &QPushButton::clicked, this, &AboutPane::checkForUpdates);
    m_noFeedCheck = helpText(
        QStringLiteral("The update feed is missing from this build, so Brimvale cannot check for updates."));
    m_noFeedCheck->setObjectName(QStringLiteral("noFeedCheck"));
    updates->addWidget(m_noFeedCheck);

    QVBoxLayout* automatic = addSection(column, QStringLiteral("Automatic Checks"));
    m_automatic =
        toggle(QStringLiteral("Check for updates on launch"), QStringLiteral("automaticUpdateChecks"));
    automatic->addWidget(m_automatic);
    automatic->addWidget(helpText(
        QStringLiteral("When enabled, Brimvale silently checks for a new version each time it launches.")));
    m_noFeedLaunch = helpText(
        QStringLiteral("The update feed is missing from this build, so nothing is checked at launch."));
    m_noFeedLaunch->setObjectName(QStringLiteral("noFeedLaunch"));
    automatic->addWidget(m_noFeedLaunch);
    // clicked is emitted for the user's action, not for setChecked(). With toggled, the
    // setChecked() in refresh() would write the setting back.
    connect(m_automatic, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setAutomaticUpdateChecks(on); });
    // Passes the setting to the updater when it changes, whoever changed it. The check box
    // therefore writes to AppSettings alone and does not call the updater itself.
    connect(&settings, &AppSettings::automaticUpdateChecksChanged, this, [this] {
        if (m_updater.available() && m_updater.setAutomaticallyChecksForUpdates)
            m_updater.setAutomaticallyChecksForUpdates(AppSettings::shared().automaticUpdateChecks());
    });

    QVBoxLayout* channel = addSection(column, QStringLiteral("Update Channel"));
    m_nightly = toggle(QStringLiteral("Nightly builds"), QStringLiteral("useNightlyChannel"));
    channel->addWidget(m_nightly);
    channel->addWidget(
        helpText(QStringLiteral("Receive early access builds. These may be unstable. After switching "
                                "channels, use Check for Updates to confirm the feed.")));
    // Stores the choice and nothing more. The badge, the feed test and the notices follow through
    // useNightlyChannelChanged, which is connected to refresh() below.
    connect(m_nightly, &QCheckBox::clicked, this,
            [](bool on) { AppSettings::shared().setUseNightlyChannel(on); });

    // The rollback widgets exist in a nightly build alone. refresh() tests m_rollback before
    // touching any of them, so a new widget of this section belongs inside that test as well.
    if (nightlyBuild) {
        QVBoxLayout* rollback =
            addSection(column, QStringLiteral("Stable Rollback"), QStringLiteral("rollbackSection"));
        rollback->setSpacing(10);
        rollback->addWidget(helpText(QStringLiteral(
            "Need to bail out of this nightly? Download the latest stable release and reinstall it "
            "manually. This also flips future update checks back to the stable channel.")));
        m_rollback = new QPushButton(this);
        m_rollback->setObjectName(QStringLiteral("switchBackToStable"));
        m_rollback->setDefault(true);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(m_rollback);
        buttonRow->addStretch(1);
        rollback->addLayout(buttonRow);
        m_rollbackSymbol = new QLabel;
        // The symbol is chosen in refresh(), according to success or error. The fixed size matches
        // the 14 used there and keeps the text from shifting when the symbol changes.
        m_rollbackSymbol->setFixedSize(14, 14);
        m_rollbackText = new QLabel;
        m_rollbackText->setObjectName(QStringLiteral("rollbackMessage"));
        m_rollbackText->setTextFormat(Qt::PlainText);
        m_rollbackText->setWordWrap(true);
        m_rollbackText->setFont(caption(m_rollbackText->font()));
        makeSecondary(m_rollbackText);
        m_rollbackRow = symbolRow(this, QStringLiteral("rollbackRow"), m_rollbackSymbol, m_rollbackText);
        rollback->addWidget(m_rollbackRow);
        connect(m_rollback, &QPushButton::clicked, this, &AboutPane::switchBackToStable);
    }

    QVBoxLayout* notices =
        addSection(column, QStringLiteral("Third-Party Notices"), QStringLiteral("noticesSection"));
    // Makes one row of links; the returned layout has no owner until the caller adds it to a
    // section.
    auto linkRow = [this](std::initializer_list<Link> links) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (const Link& link : links) {
            auto* button = SettingsForm::linkButton(QString::fromUtf8(link.label), {}, this);
            button->setFont(SettingsForm::caption(button->font()));
            const QUrl address(QString::fromUtf8(link.address));
            button->setToolTip(address.toString());
            // The address is captured by value because the link list is gone by the time of a
            // click. Opening goes through m_openUrl, the function given to the constructor, as the
            // stable download does.
            connect(button, &QPushButton::clicked, this, [this, address] { m_openUrl(address); });
            row->addWidget(button);
        }
        row->addStretch(1);
        return row;
    };
    auto* sevenZip = new QLabel(QStringLiteral("Brimvale uses the 7-Zip command-line tool (<code>7zz</code>) "
                                               "for <code>.7z</code> archive creation."));
    sevenZip->setTextFormat(Qt::RichText);
    sevenZip->setWordWrap(true);
    sevenZip->setFont(callout(sevenZip->font()));
    notices->addWidget(sevenZip);
    notices->addWidget(helpText(QStringLiteral("7-Zip is copyright (C) Igor Pavlov and is distributed under "
                                               "the GNU LGPL. Visit the official site for "
                                               "project details and licensing information.")));
    notices->addLayout(linkRow({{"7-zip.org", "https://www.7-zip.org/"}}));
    notices->addSpacing(6);
    auto* lame = new QLabel(
        QStringLiteral("Brimvale uses the LAME MP3 encoder for MP3 conversion and audio extraction."));
    lame->setWordWrap(true);
    lame->setFont(callout(lame->font()));
    notices->addWidget(lame);
    notices->addWidget(
        helpText(QStringLiteral("LAME is distributed under the GNU LGPL. Brimvale runs the system's separate "
                                "lame program (Debian package "
                                "lame), and the exact corresponding source for it is published by Debian.")));
    notices->addLayout(
        linkRow({{"LAME Source (Debian)", "https://packages.debian.org/source/bookworm/lame"},
                 {"LAME Project", "https://lame.sourceforge.io/"},
                 {"LAME Downloads", "https://lame.sourceforge.io/download.php"},
                 {"GNU LGPL v2.1", "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"}}));

    EventBus::shared().addObserver(AppNotifications::updaterStatus, this,
                                   [this](const Notification& n) { handleUpdateStatus(n.userInfo); });
    // This second connection to the same signal runs after the one above, so the updater is told
    // before the page is redrawn.
    connect(&settings, &AppSettings::automaticUpdateChecksChanged, this, &AboutPane::refresh);
    connect(&settings, &AppSettings::useNightlyChannelChanged, this, &AboutPane::refresh);
    // Sets the first state of the page. Until this call the found, up-to-date and error rows are
    // not hidden, and the check button has no text.
    refresh();
}

void AboutPane::checkForUpdates() {
    m_updateState.reset();
    m_isChecking = true;
    // The state is set and drawn before the updater is called. A status that arrived during the
    // call would clear m_isChecking, and setting the flag afterwards would leave the button on
    // "Checking…".
    refresh();
    if (!m_updater.available())
        return;
    // Each updater function may be unset and is tested before its call. Activation comes first and
    // the focus timer last, once the check has been requested.
    if (m_updater.activate)
        m_updater.activate();
    if (m_updater.checkForUpdates)
        m_updater.checkForUpdates();
    if (m_updater.startUpdateWindowFocusTimer)
        m_updater.startUpdateWindowFocusTimer();
}

// Hides the found row and hands over to the updater. Unlike checkForUpdates(), it leaves
// m_isChecking alone, so the check button keeps its normal text.
void AboutPane::installNow() {
    m_updateState.reset();
    refresh();
    if (!m_updater.available())
        return;
    if (m_updater.activate)
        m_updater.activate();
    // When the updater says that it will show its own window, no new check is requested; the focus
    // timer starts in either case.
    const bool ownWindow = m_updater.willShowOwnWindow && m_updater.willShowOwnWindow();
    if (!ownWindow && m_updater.checkForUpdates)
        m_updater.checkForUpdates();
    if (m_updater.startUpdateWindowFocusTimer)
        m_updater.startUpdateWindowFocusTimer();
}

void AboutPane::handleUpdateStatus(const QVariantMap& userInfo) {
    // Whatever the status is, the check has ended, and the button becomes usable again if there is
    // a feed.
    m_isChecking = false;
    const QString status = stringValue(userInfo, QStringLiteral("status"));
    if (status == QLatin1StringView("found")) {
        m_updateVersion = stringValue(userInfo, QStringLiteral("version"));
        m_updateState = QStringLiteral("found");
    } else if (status == QLatin1StringView("upToDate")) {
        m_updateState = QStringLiteral("upToDate");
    } else {
        // Any status other than "found" and "upToDate" lands here, a missing one included. The
        // error is overwritten even when the message is empty, so an older message cannot
        // reappear.
        m_updateError = stringValue(userInfo, QStringLiteral("message"));
        m_updateState = QStringLiteral("error");
    }
    refresh();
}

void AboutPane::switchBackToStable() {
    // One rollback at a time. The button is disabled meanwhile, but the guard also covers a call
    // by another route.
    if (m_isPreparingStableRollback)
        return;
    // Clearing the message hides the result row of the previous attempt while the new one runs.
    m_stableRollbackMessage.clear();
    m_stableRollbackIsError = false;
    m_isPreparingStableRollback = true;
    refresh();
    // Made at the first return to stable: the network stack is not needed before.
    if (!m_resolver) {
        // Making and connecting the resolver in the same branch keeps each signal connected once.
        // Connecting at every attempt would open the download twice on the second try. The pane is
        // its parent and deletes it.
        m_resolver = new StableReleaseResolver(m_info, this);
        connect(m_resolver, &StableReleaseResolver::resolved, this, [this](const StableReleaseInfo& release) {
            // A release that was found but could not be opened counts as a failure, and the early
            // return leaves the update channel as it was.
            if (!m_openUrl(release.downloadURL)) {
                finishRollback(
                    StableReleaseResolver::Error{StableReleaseResolver::ErrorKind::couldNotOpenDownload}
                        .description(),
                    true);
                return;
            }
            // The channel goes back only once the download has opened.
            AppSettings::shared().setUseNightlyChannel(false);
            // The channel change above can already redraw the page through its signal, still with
            // the "Preparing" text; this call ends that state.
            finishRollback(
                QStringLiteral("Opened the stable %1 download. Quit this nightly build once the download "
                               "has finished, then install the downloaded release.")
                    .arg(release.displayVersion),
                false);
        });
        connect(
            m_resolver, &StableReleaseResolver::failed, this,
            [this](const StableReleaseResolver::Error& error) { finishRollback(error.description(), true); });
    }
    m_resolver->resolveLatestStableRelease();
}

// Success and failure both end here. The fields are set together before the redraw, so the
// message, its symbol and the button agree; a new way out of the rollback must pass through here,
// or the button stays disabled.
void AboutPane::finishRollback(const QString& message, bool isError) {
    m_stableRollbackMessage = message;
    m_stableRollbackIsError = isError;
    m_isPreparingStableRollback = false;
    refresh();
}

// Derives the changing parts of the page from the fields and settings, with no memory of what was
// shown before. It can therefore be called at any time and repeatedly, once the constructor has
// made the widgets.
void AboutPane::refresh() {
    using namespace SettingsForm;
    const AppSettings& settings = AppSettings::shared();
    // No state becomes an empty string, which matches none of the three names, so all three rows
    // are hidden. Otherwise at most one is visible.
    const QString state = m_updateState.value_or(QString());
    m_foundRow->setVisible(state == QLatin1StringView("found"));
    m_foundText->setText(QStringLiteral("Version ") + m_updateVersion + QStringLiteral(" is available"));
    m_upToDateRow->setVisible(state == QLatin1StringView("upToDate"));
    m_errorRow->setVisible(state == QLatin1StringView("error"));
    m_errorText->setText(m_updateError.isEmpty() ? QStringLiteral("Could not reach update server.")
                                                 : m_updateError);

    m_check->setText(m_isChecking ? QStringLiteral("Checking…") : QStringLiteral("Check for Updates"));
    m_check->setAccessibleName(m_check->text());
    // Without a feed for the chosen channel a check can only fail: the options say so instead.
    const bool feed =
        m_info.feedURL().has_value() || (settings.useNightlyChannel() && m_info.nightlyFeedURL().has_value());
    // The stable feed is enough for either channel; the nightly feed counts while that channel is
    // chosen. With just a nightly feed, a user on the stable channel finds the button disabled,
    // and switching to nightly enables it through the refresh that the change triggers.
    m_check->setEnabled(!m_isChecking && feed);
    m_noFeedCheck->setVisible(!feed);
    m_automatic->setEnabled(feed);
    m_noFeedLaunch->setVisible(!feed);
    const bool nightly = settings.useNightlyChannel();
    m_channelBadge->setText(nightly ? QStringLiteral("Nightly Channel") : QStringLiteral("Stable Channel"));
    const QColor color = nightly ? orange() : green();
    QColor fill = color;
    fill.setAlphaF(0.15f);
    // The fill is the text colour at 15 % opacity. HexArgb is needed to keep the alpha, which
    // comes first: 0.15 of 255 is about 38, so the name starts with "#26". The plain name() would
    // drop it and give a solid badge.
    m_channelBadge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 3px 8px; }")
            .arg(color.name(), fill.name(QColor::HexArgb)));

    // Brings the boxes in line with changes made elsewhere; their clicked handlers do not run for
    // this.
    m_automatic->setChecked(settings.automaticUpdateChecks());
    m_nightly->setChecked(nightly);

    if (m_rollback) {
        m_rollback->setText(m_isPreparingStableRollback ? QStringLiteral("Preparing Stable Download…")
                                                        : QStringLiteral("Switch Back to Stable"));
        m_rollback->setAccessibleName(m_rollback->text());
        m_rollback->setEnabled(!m_isPreparingStableRollback);
        // The row appears once finishRollback() has set a message and disappears when a new
        // attempt clears it.
        m_rollbackRow->setVisible(!m_stableRollbackMessage.isEmpty());
        m_rollbackText->setText(m_stableRollbackMessage);
        if (m_stableRollbackIsError)
            setSymbol(m_rollbackSymbol, QStringLiteral("exclamationmark.triangle.fill"), 14, orange());
        else
            setSymbol(m_rollbackSymbol, QStringLiteral("arrow.down.circle.fill"), 14, blue());
    }
}
