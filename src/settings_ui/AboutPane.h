/*
 * Takes in updater notifications as variant maps and holds their outcome as pane state, next to a
 * second group of state for the return to the stable release. The public accessors read those
 * fields without changing them. The updater access and the URL opener come in through the
 * constructor and are kept as members.
 */
#pragma once

#include "platform/AppInfo.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/StableReleaseResolver.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

// The About & Notices tab: the running build, update checks and their outcome, automatic checks, the
// nightly channel, the return to the stable release and the notices of the tools Brimvale runs.
class AboutPane final : public QWidget {
    Q_OBJECT
public:
    AboutPane(const AppInfo& info, SettingsUpdaterAccess updater, std::function<bool(const QUrl&)> openUrl,
              QWidget* parent = nullptr);

    // One "BrimvaleApp.updaterStatus" notification.
    void handleUpdateStatus(const QVariantMap& userInfo);
    void switchBackToStable();

    // Starts as nullopt, which differs from a state that is an empty string, so callers test it
    // before reading the value.
    const std::optional<QString>& updateState() const { return m_updateState; }
    bool isChecking() const { return m_isChecking; }
    bool isPreparingStableRollback() const { return m_isPreparingStableRollback; }
    const QString& stableRollbackMessage() const { return m_stableRollbackMessage; }
    bool stableRollbackIsError() const { return m_stableRollbackIsError; }

private:
    void checkForUpdates();
    void installNow();
    void finishRollback(const QString& message, bool isError);
    void refresh();

    // Members are initialised in this order, not in the order of the constructor's parameters, so
    // the initialisers of these first two must not read m_info.
    SettingsUpdaterAccess m_updater;
    std::function<bool(const QUrl&)> m_openUrl;
    AppInfo m_info;
    // A raw pointer deletes nothing by itself, so the resolver needs a Qt parent or another owner.
    StableReleaseResolver* m_resolver = nullptr;

    std::optional<QString> m_updateState;
    QString m_updateVersion;
    QString m_updateError;
    bool m_isChecking = false;
    bool m_isPreparingStableRollback = false;
    QString m_stableRollbackMessage;
    bool m_stableRollbackIsError = false;

    QWidget* m_foundRow = nullptr;
    QLabel* m_foundText = nullptr;
    QWidget* m_upToDateRow = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_noFeedCheck = nullptr;
    QLabel* m_noFeedLaunch = nullptr;
    QLabel* m_channelBadge = nullptr;
    QCheckBox* m_automatic = nullptr;
    QCheckBox* m_nightly = nullptr;
    QPushButton* m_rollback = nullptr;
    QWidget* m_rollbackRow = nullptr;
    QLabel* m_rollbackSymbol = nullptr;
    QLabel* m_rollbackText = nullptr;
};
