#pragma once

#include "platform/Scheduler.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QFileSystemWatcher;
struct Notification;

// Puts each new screenshot on a shelf while running: new image files in the screenshot folder (the
// setting, else the Desktop), and files named by the screen-capture notification, which nothing posts on
// Linux (its handler stays registered while running). A file is delivered 0.5 s after it is reported and
// at most once in 30 s. Main thread only.
class ScreenshotWatcher final : public QObject {
    Q_OBJECT
public:
    static ScreenshotWatcher& shared();
    ~ScreenshotWatcher() override;

    // Does nothing while running. Files already in the folder now are never delivered by the folder watch.
    void start();
    // Does nothing while stopped. Forgets the folder snapshot and the recent deliveries.
    void stop();
    bool isRunning() const { return m_running; }
    // start() when `on`, else stop().
    void startOrStop(bool on);
    // stop() then start(): the watch moves to the folder the settings name now.
    void restart();

    static QString screenshotNotificationName();
    // The handler of the screen-capture notification. A file outside the watched folder is not taken.
    void screenshotNotificationFired(const Notification& notification);
    // The file a screen-capture notification names: "NSImageURL", else "NSFilePath".
    static std::optional<QUrl> screenshotURL(const QVariantMap& userInfo);

    // The folder watched while running: the setting's folder, else the Desktop.
    QString watchedFolder() const;
    // The event handler of the folder watch: schedules the image files that appeared since the last look.
    void folderChanged();
    // Whether the folder scans count `name` as an image file (by its extension, in any case).
    static bool isImageFileName(const QString& name);

Q_SIGNALS:
    void runningChanged(bool running);

private:
    explicit ScreenshotWatcher(QObject* parent = nullptr);
    void startDirectoryWatch();
    void stopDirectoryWatch();
    void snapshotFolder();
    // The image files of the folder, hidden ones left out; no value when it cannot be listed.
    std::optional<QSet<QUrl>> listImageFiles() const;
    void deliver(const QUrl& url);
    // The rest of a delivery, once the file is known to be on no shelf yet.
    void addToShelf(const QUrl& url);
    bool liesInWatchedFolder(const QUrl& url) const;

    bool m_running = false;
    std::unique_ptr<QFileSystemWatcher> m_dispatchSource;
    QSet<QUrl> m_lastSeenURLs;
    // Each file delivered in the last 30 s, with the call that forgets it.
    QHash<QUrl, Scheduler::CallId> m_recentDelivered;
    QString m_currentWatchedDir;
    QMetaObject::Connection m_notificationObserver;
};
