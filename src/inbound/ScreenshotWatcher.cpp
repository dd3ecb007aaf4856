/*
 * Takes reports of new files from two sources, a folder watch that compares listings and a
 * notification handler, and passes both to deliver() after a short delay. deliver() drops repeats
 * and has a job off the main thread check whether a shelf already holds the file; addToShelf()
 * then picks the shelf, back on the main thread. m_lastSeenURLs decides what is new in the folder,
 * and m_recentDelivered holds repeats back across both sources. The running flag and the setting
 * are read in deliver() and again in addToShelf(), because either can change while a file waits
 * between them.
 */
#include "inbound/ScreenshotWatcher.h"

#include "inbound/ShelfIntake.h"
#include "model/ShelfManager.h"
#include "platform/AppPaths.h"
#include "platform/EventBus.h"
#include "platform/InTurn.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>

namespace {
// Both sources wait this long, and the file's existence is checked only afterwards, so one that is
// gone again within the half second is dropped.
constexpr int kDeliveryDelayMs = 500;
constexpr int kRecentDeliveryMs = 30'000;

// Used both to find the shelf and to name a new one, so after the user renames that shelf the next
// screenshot makes another.
const QString kShelfName = QStringLiteral("Screenshots");
const QString kShelfIcon = QStringLiteral("photo");

// One spelling per file, so that both sources and the snapshot compare equal.
QUrl fileURL(const QString& path) {
    // cleanPath() works on the text alone: "/a//b/../c.png" becomes "/a/c.png", but links are not
    // followed.
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}
} // namespace

ScreenshotWatcher& ScreenshotWatcher::shared() {
    // Never destroyed: it lives as long as the process.
    static ScreenshotWatcher* watcher = new ScreenshotWatcher;
    return *watcher;
}

ScreenshotWatcher::ScreenshotWatcher(QObject* parent)
    : QObject(parent) {
}

ScreenshotWatcher::~ScreenshotWatcher() {
    EventBus::removeObserver(m_notificationObserver);
}

QString ScreenshotWatcher::screenshotNotificationName() {
    return QStringLiteral("com.apple.screencapture.completed");
}

void ScreenshotWatcher::start() {
    if (m_running)
        return;
    m_running = true;
    m_notificationObserver = EventBus::shared().addObserver(
        screenshotNotificationName(), this,
        [this](const Notification& notification) { screenshotNotificationFired(notification); });
    // The watcher reports changes through the event loop, so the snapshot below is in place before
    // folderChanged() can first run. Without it, every image already in the folder would count as
    // new.
    startDirectoryWatch();
    snapshotFolder();
    Q_EMIT runningChanged(true);
}

void ScreenshotWatcher::startOrStop(bool on) {
    if (on)
        start();
    else
        stop();
}

void ScreenshotWatcher::restart() {
    stop();
    start();
}

void ScreenshotWatcher::stop() {
    if (!m_running)
        return;
    // Calls still waiting out the 0.5 s are not cancelled here; deliver() turns them away while
    // this flag is false.
    m_running = false;
    EventBus::removeObserver(m_notificationObserver);
    m_notificationObserver = {};
    stopDirectoryWatch();
    m_lastSeenURLs.clear();
    // A file reported again after a restart is considered afresh, with its own 30 s.
    for (const Scheduler::CallId call : std::as_const(m_recentDelivered))
        Scheduler::shared().cancel(call);
    m_recentDelivered.clear();
    Q_EMIT runningChanged(false);
}

// Reads the setting at each call, while the QFileSystemWatcher stays on the folder it was given.
// After the setting changes, listings already use the new folder but change signals still come
// from the old one, hence restart().
QString ScreenshotWatcher::watchedFolder() const {
    const QUrl folder = AppSettings::shared().screenshotFolder();
    if (folder.isLocalFile() && !folder.toLocalFile().isEmpty())
        return QDir::cleanPath(folder.toLocalFile());
    return AppPaths::screenshots();
}

bool ScreenshotWatcher::isImageFileName(const QString& name) {
    static const QSet<QString> extensions = {QStringLiteral("png"),  QStringLiteral("jpg"),
                                             QStringLiteral("jpeg"), QStringLiteral("tiff"),
                                             QStringLiteral("gif"),  QStringLiteral("heic")};
    // Only the part after the last dot counts: "shot.PNG" passes as "png", while "shot.png.part"
    // gives "part" and is refused.
    return extensions.contains(QFileInfo(name).suffix().toLower());
}

void ScreenshotWatcher::startDirectoryWatch() {
    stopDirectoryWatch();
    const QString folder = watchedFolder();
    auto watch = std::make_unique<QFileSystemWatcher>();
    // A folder that cannot be watched leaves the notification path working; nothing retries.
    if (!watch->addPath(folder))
        return;
    m_currentWatchedDir = folder;
    connect(watch.get(), &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    // Kept only once the folder is really watched; after a failure the member stays null, as
    // stopDirectoryWatch() left it.
    m_dispatchSource = std::move(watch);
}

void ScreenshotWatcher::stopDirectoryWatch() {
    m_dispatchSource.reset();
}

std::optional<QSet<QUrl>> ScreenshotWatcher::listImageFiles() const {
    const QString folder = watchedFolder();
    QDir dir(folder);
    // No value is not the same as an empty set: folderChanged() would store an empty set as its
    // snapshot, and once the folder could be read again every image in it would look new.
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QSet<QUrl> images;
    for (const QString& name : names) {
        // The listing asks for hidden entries too, so names with a leading dot are dropped here.
        if (!name.startsWith(QLatin1Char('.')) && isImageFileName(name))
            images.insert(fileURL(folder + QLatin1Char('/') + name));
    }
    return images;
}

void ScreenshotWatcher::snapshotFolder() {
    if (auto images = listImageFiles())
        m_lastSeenURLs = std::move(*images);
}

void ScreenshotWatcher::folderChanged() {
    const std::optional<QSet<QUrl>> current = listImageFiles();
    if (!current)
        return;
    // With a.png seen before and a.png and b.png there now, only b.png is left. The snapshot is
    // then replaced, not added to, so a file that was removed and later returns under the same
    // name counts as new again.
    QSet<QUrl> appeared = *current;
    appeared.subtract(m_lastSeenURLs);
    m_lastSeenURLs = *current;
    if (appeared.isEmpty())
        return;
    Scheduler::shared().after(kDeliveryDelayMs, this, [this, appeared] {
        for (const QUrl& url : appeared) {
            if (QFileInfo::exists(url.toLocalFile()))
                deliver(url);
        }
    });
}

std::optional<QUrl> ScreenshotWatcher::screenshotURL(const QVariantMap& userInfo) {
    for (const QString& key : {QStringLiteral("NSImageURL"), QStringLiteral("NSFilePath")}) {
        const QVariant value = userInfo.value(key);
        if (value.typeId() == QMetaType::QUrl)
            return value.toUrl();
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        if (text.isEmpty())
            continue;
        if (text.startsWith(QLatin1String("file://"))) {
            const QUrl url(text, QUrl::StrictMode);
            if (!url.isValid())
                return std::nullopt;
            return url;
        }
        return QUrl::fromLocalFile(text);
    }
    return std::nullopt;
}

bool ScreenshotWatcher::liesInWatchedFolder(const QUrl& url) const {
    if (!url.isLocalFile())
        return false;
    // Through links and "..": where the file really is, against where the folder really is.
    const QString folder = QFileInfo(watchedFolder()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The added slash keeps a sibling out: "/home/u/Desktop2/a.png" does not lie in
    // "/home/u/Desktop". Files in subfolders do pass, at any depth. canonicalFilePath() is empty
    // for a path that does not exist, so a missing file or folder gives false.
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

void ScreenshotWatcher::screenshotNotificationFired(const Notification& notification) {
    const std::optional<QUrl> url = screenshotURL(notification.userInfo);
    if (!url || !url->isLocalFile())
        return;
    // Brought to the same spelling as the folder scan's URLs, so that m_recentDelivered recognises
    // a file reported by both sources.
    const QUrl file = fileURL(url->toLocalFile());
    Scheduler::shared().after(kDeliveryDelayMs, this, [this, file] {
        // Only a file in the watched folder: a notification cannot put an arbitrary file on a shelf.
        if (QFileInfo::exists(file.toLocalFile()) && liesInWatchedFolder(file))
            deliver(file);
    });
}

void ScreenshotWatcher::deliver(const QUrl& url) {
    // A delivery that was still waiting when the watcher stopped: a restart forgets everything, so
    // this one must not leave the file remembered either.
    if (!m_running || m_recentDelivered.contains(url))
        return;
    // Marked before the setting and the manager are looked at, so a file turned away by either is
    // also ignored for the next 30 s.
    m_recentDelivered.insert(url, Scheduler::shared().after(kRecentDeliveryMs, this,
                                                            [this, url] { m_recentDelivered.remove(url); }));

    if (!AppSettings::shared().screenshotEnabled())
        return;
    ShelfManager* manager = ShelfManager::shared();
    if (!manager)
        return;
    // Looking for the file resolves the bookmark of every file on every shelf: off the main thread, and
    // in the order the files came.
    runInTurn([self = QPointer<ScreenshotWatcher>(this), shelves = manager->shelves(), url] {
        if (ShelfIntake::isOnAnyShelf(shelves, url))
            return;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self, url] {
                    if (self)
                        self->addToShelf(url);
                },
                Qt::QueuedConnection);
        }
    });
}

void ScreenshotWatcher::addToShelf(const QUrl& url) {
    // Stopped or switched off meanwhile: nothing is added.
    if (!m_running || !AppSettings::shared().screenshotEnabled())
        return;
    ShelfManager* manager = ShelfManager::shared();
    if (!manager)
        return;
    const AppSettings& settings = AppSettings::shared();
    // A chosen shelf that no longer exists is passed over, and the choice goes on as if none had
    // been set.
    if (const auto chosen = settings.screenshotShelfID();
        chosen && ShelfIntake::hasShelf(manager->shelves(), *chosen)) {
        manager->addFiles({url}, *chosen);
        return;
    }
    if (settings.screenshotUseTempShelf()) {
        if (const auto existing = ShelfIntake::firstShelfNamed(manager->shelves(), kShelfName)) {
            manager->addFiles({url}, *existing);
            return;
        }
        const QUuid created = ShelfIntake::appendNewShelf(*manager, kShelfName, kShelfIcon);
        manager->addFiles({url}, created);
        // The window is asked for only when the shelf has just been made; adding to an existing
        // shelf opens nothing.
        ShelfIntake::postOpenSpecificShelf(created);
        return;
    }
    // The last resort is the first shelf in the list; with no shelves at all the file is left out.
    if (!manager->shelves().isEmpty())
        manager->addFiles({url}, manager->shelves().first().id);
}
