/*
 * Draws the tray icon with its file count and warning mark, and opens shelf windows for the
 * restore, for show-all and for single requests. show() arranges for scheduleRestore, which acts
 * once and starts the restore. Restore and show-all each have a queue, a set that keeps duplicates
 * out, and a step that opens a few windows per turn of the event loop; stopRestoring empties both.
 * Drawing runs from repaint through TrayIconEngine to render, which takes its geometry from
 * layout.
 */
#include "app_ui/TrayIcon.h"

#include "app_ui/NewShelf.h"
#include "app_ui/ShelfWindowGroup.h"
#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/ColorSchemeWatcher.h"
#include "platform/Scheduler.h"
#include "platform/SystemColors.h"
#include "platform_ui/SymbolImage.h"
#include "platform_ui/X11Window.h"
#include "settings/AppSettings.h"
#include "settings/InputMonitoring.h"
#include "windows_ui/ShelfTuckManager.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {
// Only reported to those who ask which sizes exist; the engine draws any other size as well.
const int iconSizes[] = {16, 22, 24, 32, 48, 64};
const QColor warningOrange(255, 149, 0);
} // namespace

TrayIcon::TrayIcon(ShelfManager& manager, ShelfWindowGroup& group, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_group(group)
    , m_tray(new QSystemTrayIcon(this)) {
    m_tray->setToolTip(QStringLiteral("Brimvale"));
    // The grant is asked again at every launch step and restore: the icon is drawn anew only when the
    // warning mark comes or goes.
    connect(&AppSettings::shared(), &AppSettings::inputMonitoringGrantedChanged, this, [this] {
        // Compares the mark needed now with the one painted. Granted with no mark gives false
        // against false and nothing happens; losing the grant gives true against false and
        // repaints.
        if (!AppSettings::shared().inputMonitoringGranted() != m_paintedWarning)
            repaint();
    });
    connect(&ColorSchemeWatcher::shared(), &ColorSchemeWatcher::changed, this, &TrayIcon::repaint);
    repaint();

    EventBus& center = EventBus::shared();
    center.addObserver(AppNotifications::restoreAllShelves, this,
                       [this](const Notification&) { restoreAllShelves(); });
    center.addObserver(AppNotifications::showAllShelves, this,
                       [this](const Notification&) { showAllShelves(); });
    center.addObserver(AppNotifications::openSpecificShelf, this,
                       [this](const Notification& n) { handleOpenShelfNotification(n); });
    center.addObserver(AppNotifications::createNewShelf, this,
                       [this](const Notification&) { createNewShelf(); });
    connect(&m_manager, &ShelfManager::quitting, this, &TrayIcon::stopRestoring);
}

TrayIcon::~TrayIcon() = default;

// Returns whether there is a tray, but schedules the restore in either case, so shelves come back
// without one too. With an icon window, its painting, restoreIfShown and the time limit compete,
// and scheduleRestore accepts the first.
bool TrayIcon::show() {
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (hasTray) {
        m_tray->show();
        // An icon the program draws itself (XEmbed) is a window of its own: its first painting in the
        // tray starts the restore. An icon the desktop draws (StatusNotifierItem) has none and no place
        // to wait for.
        const QWidgetList tops = QApplication::topLevelWidgets();
        // The class is private to Qt, so it can only be recognised by name. If none is found, the
        // restore starts on the next turn.
        const auto own = std::find_if(tops.cbegin(), tops.cend(),
                                      [](const QWidget* w) { return w->inherits("QSystemTrayIconSys"); });
        m_iconWindow = own != tops.cend() ? *own : nullptr;
        if (m_iconWindow) {
            m_iconWindow->installEventFilter(this);
            // A tray that takes the icon in without asking for a picture is not waited for long.
            Scheduler::shared().after(iconWaitLimitMs, this, [this] { scheduleRestore(); });
        } else {
            Scheduler::shared().after(0, this, [this] { scheduleRestore(); });
        }
    } else {
        Scheduler::shared().after(0, this, [this] { scheduleRestore(); });
    }
    return hasTray;
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // The icon's window is painted only once the tray has taken it in and shown it: for a restore that
    // did not find it shown earlier.
    if (watched == m_iconWindow && event->type() == QEvent::Paint && !m_didScheduleRestore) {
        // Once this painting has reached the screen.
        Scheduler::shared().after(0, this, [this] { scheduleRestore(); });
    }
    // The event is only observed and passed on, so the icon still paints itself.
    return QObject::eventFilter(watched, event);
}

// An unchanged count returns early, because a repaint throws away every size already drawn.
void TrayIcon::setTotalFiles(qint64 totalFiles) {
    if (totalFiles == m_totalFiles)
        return;
    m_totalFiles = totalFiles;
    repaint();
}

namespace {
// Draws the icon at each size the first time it is asked for: a tray that draws it itself asks for one.
class TrayIconEngine final : public QIconEngine {
public:
    TrayIconEngine(qint64 totalFiles, bool warning)
        : m_totalFiles(totalFiles)
        , m_warning(warning) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // A painter without a device falls back to a ratio of 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int size = std::min(rect.width(), rect.height());
        if (size <= 0)
            return;
        // The largest square centred in the rectangle: 30 by 22 gives a square of 22, moved 4 to
        // the right.
        const QRect square(rect.x() + (rect.width() - size) / 2, rect.y() + (rect.height() - size) / 2, size,
                           size);
        painter->drawPixmap(square, drawn(size, dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int edge = std::min(size.width(), size.height());
        return edge > 0 ? drawn(edge, 1.0) : QPixmap();
    }

    // QIcon asks with `size` already in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        // Goes back to logical pixels, which render multiplies by the ratio again: 44 at scale 2
        // becomes 22 and is drawn 44 pixels wide. The lower bound keeps the divisor above zero.
        const int edge = qRound(std::min(size.width(), size.height()) / std::max(scale, 0.01));
        return edge > 0 ? drawn(edge, scale) : QPixmap();
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int edge = std::min(size.width(), size.height());
        return QSize(edge, edge);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : iconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    // The copy has the same count and warning but starts with nothing drawn.
    QIconEngine* clone() const override { return new TrayIconEngine(m_totalFiles, m_warning); }
    QString key() const override { return QStringLiteral("BrimvaleTray"); }

private:
    // Count and warning are fixed for an engine's life, so size and ratio suffice as key, such as
    // 22@2. The colour scheme is not in the key either; repaint makes a new engine when it
    // changes.
    QPixmap drawn(int size, qreal dpr) {
        const QString key = QString::number(size) + QLatin1Char('@') + QString::number(dpr);
        auto it = m_drawn.constFind(key);
        if (it == m_drawn.cend())
            it =
                m_drawn.insert(key, QPixmap::fromImage(TrayIcon::render(m_totalFiles, m_warning, size, dpr)));
        return *it;
    }

    qint64 m_totalFiles;
    bool m_warning;
    QHash<QString, QPixmap> m_drawn;
};
} // namespace

// A new engine is what discards the old pictures, so each change of count, warning or scheme has
// to come through here. QIcon owns the engine. The signal comes last, when m_icon is already the
// new one.
void TrayIcon::repaint() {
    const bool warning = !AppSettings::shared().inputMonitoringGranted();
    m_paintedWarning = warning;
    m_icon = QIcon(new TrayIconEngine(m_totalFiles, warning));
    m_tray->setIcon(m_icon);
    Q_EMIT iconChanged();
}

namespace {
// Shared by layout and render so the text is drawn in the font it was measured with. Each of them
// sets the pixel size itself.
QFont badgeFont() {
    QFont font;
    font.setBold(true);
    font.setStyleHint(QFont::Monospace);
    return font;
}
} // namespace

// Works out places only, in logical pixels, and paints nothing. A count below 1 leaves the badge
// empty, which render takes as no badge.
TrayIcon::Layout TrayIcon::layout(qint64 totalFiles, int size) {
    const qreal s = size;
    // The symbol leaves room at the top right for the warning mark.
    const qreal symbolSize = s * 0.82;
    Layout placed;
    placed.symbol = QRectF(0, s - symbolSize, symbolSize, symbolSize);
    if (totalFiles < 1)
        return placed;
    const QString text = QString::number(totalFiles);
    QFont font = badgeFont();
    // Every digit is shown: the text shrinks to fit the icon's width.
    font.setPixelSize(std::max(4, qRound(s * 0.42)));
    const qreal padX = std::max<qreal>(1, s * 0.08);
    QFontMetricsF metrics(font);
    // Starts at 9 pixels for an icon of 22 and takes off one at a time until text and padding fit.
    // It stops at 4 even if the number is still too wide.
    while (metrics.horizontalAdvance(text) + 2 * padX > s && font.pixelSize() > 4) {
        font.setPixelSize(font.pixelSize() - 1);
        metrics = QFontMetricsF(font);
    }
    const qreal height = std::min(s, metrics.height() + 2);
    // At least as wide as high, so a single digit gets a round badge, and never wider than the
    // icon.
    const qreal width = std::min(s, std::max(height, metrics.horizontalAdvance(text) + 2 * padX));
    placed.badge = QRectF(s - width, s - height, width, height);
    placed.fontPixels = font.pixelSize();
    // A badge that would hide most of the symbol takes the bottom row, and the symbol the room above it.
    const QRectF covered = placed.symbol.intersected(placed.badge);
    // At size 16 the symbol is 13.12 wide, half its area being about 86. A badge 16 wide and 9
    // high would cover 13.12 * 9, about 118, so the symbol shrinks to 7 by 7, centred above the
    // badge.
    if (covered.width() * covered.height() > 0.5 * symbolSize * symbolSize) {
        const qreal above = std::max<qreal>(1, s - height);
        placed.symbol = QRectF((s - above) / 2, 0, above, above);
    }
    return placed;
}

// The image has size times ratio pixels, 33 for 22 at 1.5, and carries the ratio, so all painting
// below is in logical pixels. Order matters: the mark lies over the symbol and the badge over
// both.
QImage TrayIcon::render(qint64 totalFiles, bool warning, int size, qreal devicePixelRatio) {
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    const bool dark = SystemColors::isDark();
    const QColor primary = SystemColors::label(dark);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const Layout placed = layout(totalFiles, size);
    painter.drawPixmap(placed.symbol.topLeft(), SymbolImage::pixmap(QStringLiteral("tray.fill"),
                                                                    QSize(qRound(placed.symbol.width()),
                                                                          qRound(placed.symbol.height())),
                                                                    primary, devicePixelRatio));
    if (warning) {
        // Half the icon but at least 6, placed in the top right corner: at size 22 it is 11 wide
        // and starts at x 11.
        const qreal markSize = std::max<qreal>(6, s * 0.5);
        painter.drawPixmap(QPointF(s - markSize, 0),
                           SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                               QSize(qRound(markSize), qRound(markSize)), warningOrange,
                                               devicePixelRatio));
    }
    if (!placed.badge.isEmpty()) {
        QFont font = badgeFont();
        font.setPixelSize(placed.fontPixels);
        const QRectF badge = placed.badge;
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        // Opaque underneath so the digits stay readable over the symbol.
        painter.fillPath(capsule, dark ? QColor(40, 40, 40) : QColor(245, 245, 245));
        QColor tint = primary;
        tint.setAlphaF(0.12f);
        painter.fillPath(capsule, tint);
        painter.setFont(font);
        painter.setPen(primary);
        painter.drawText(badge, Qt::AlignCenter, QString::number(totalFiles));
    }
    // Painting has to end before the image is handed out, as an image must not go away under an
    // active painter.
    painter.end();
    return image;
}

void TrayIcon::restoreIfShown() {
    // A window not made yet has no native handle (0), which is never on screen.
    if (!m_didScheduleRestore && m_iconWindow && X11Window::isViewable(m_iconWindow->effectiveWinId()))
        scheduleRestore();
}

// Several triggers can arrive, and only the first gets past the flag. The second restore catches
// shelves still without a window; those that have one by then are passed over.
void TrayIcon::scheduleRestore() {
    if (m_didScheduleRestore)
        return;
    m_didScheduleRestore = true;
    InputMonitoring::refreshGranted();
    restoreAllShelves();
    Scheduler::shared().after(restoreAgainDelayMs, this, [this] { restoreAllShelves(); });
}

// An id can be recorded as open though its shelf is no longer in the list, so both the list and
// the user's hidden shelves are checked.
bool TrayIcon::shouldRestoreShelf(const QUuid& shelfID) const {
    const QList<Shelf>& shelves = m_manager.shelves();
    const bool exists =
        std::any_of(shelves.begin(), shelves.end(), [&](const Shelf& shelf) { return shelf.id == shelfID; });
    return exists && !m_manager.userHiddenShelfIDs().contains(shelfID);
}

QWidget* TrayIcon::findShelfWindow(const QUuid& shelfID) const {
    return m_group.window(shelfID);
}

// Can be called again while a restore is running: shelves already queued or with a window are not
// added.
void TrayIcon::restoreAllShelves() {
    if (m_quitting)
        return;
    QSet<QUuid> toRestore;
    for (const QUuid& id : m_manager.openShelfIDs()) {
        if (shouldRestoreShelf(id))
            toRestore.insert(id);
    }
    for (const QUuid& id : std::as_const(toRestore)) {
        if (!m_restoreQueued.contains(id) && !findShelfWindow(id)) {
            m_restoreQueue.append(id);
            m_restoreQueued.insert(id);
        }
    }
    // A nonzero call means a step is pending and will take the new ids too; otherwise the first
    // step runs at once.
    if (!m_restoreStepCall)
        restoreStep();
}

// Opens at most restoreWindowsPerStep windows and leaves the rest to the next turn, so the event
// loop can handle other work in between. Shelves passed over do not count towards the limit.
void TrayIcon::restoreStep() {
    m_restoreStepCall = 0;
    int opened = 0;
    while (!m_restoreQueue.isEmpty() && opened < restoreWindowsPerStep) {
        const QUuid id = m_restoreQueue.takeFirst();
        // Leaves the set together with the queue, so the shelf can be queued again later.
        m_restoreQueued.remove(id);
        // Things change between the turns: a shelf may have been hidden, removed or opened meanwhile.
        if (!m_manager.openShelfIDs().contains(id) || !shouldRestoreShelf(id) || findShelfWindow(id))
            continue;
        openShelfWindow(id);
        ++opened;
    }
    if (!m_restoreQueue.isEmpty())
        m_restoreStepCall = Scheduler::shared().after(0, this, [this] { restoreStep(); });
}

// The flag is set first and not reset, so later restore and show-all requests return at once.
// Pending steps are cancelled and their handles zeroed, and both queues are emptied with their
// sets.
void TrayIcon::stopRestoring() {
    m_quitting = true;
    if (m_restoreStepCall)
        Scheduler::shared().cancel(std::exchange(m_restoreStepCall, 0));
    m_restoreQueue.clear();
    m_restoreQueued.clear();
    if (m_showAllStepCall)
        Scheduler::shared().cancel(std::exchange(m_showAllStepCall, 0));
    m_showAllQueue.clear();
    m_showAllQueued.clear();
}

void TrayIcon::openShelfWindow(const QUuid& shelfID) {
    if (QWidget* window = findShelfWindow(shelfID)) {
        window->show();
        window->raise();
        // The group can return a window that the tuck manager does not have, and only one it knows
        // is made active.
        if (ShelfTuckManager::shared().windowForShelf(shelfID))
            ShelfTuckManager::shared().setActiveShelfID(shelfID);
    } else {
        m_group.open(shelfID);
    }
    m_manager.unhideShelf(shelfID);
}

// Unlike the restore, this takes every shelf, hidden or not recorded as open. Those with a window
// are queued too, because they are to be shown and raised.
void TrayIcon::showAllShelves() {
    if (m_quitting)
        return;
    for (const Shelf& shelf : m_manager.shelves()) {
        if (!m_showAllQueued.contains(shelf.id)) {
            m_showAllQueue.append(shelf.id);
            m_showAllQueued.insert(shelf.id);
        }
    }
    if (!m_showAllStepCall)
        showAllStep();
}

void TrayIcon::showAllStep() {
    m_showAllStepCall = 0;
    // Gathered once per step, so each queued id is a set lookup instead of a walk through the
    // list.
    QSet<QUuid> existing;
    if (!m_showAllQueue.isEmpty()) {
        for (const Shelf& shelf : m_manager.shelves())
            existing.insert(shelf.id);
    }
    int shown = 0;
    while (!m_showAllQueue.isEmpty() && shown < restoreWindowsPerStep) {
        const QUuid id = m_showAllQueue.takeFirst();
        m_showAllQueued.remove(id);
        // A shelf removed meanwhile gets no window.
        if (!existing.contains(id))
            continue;
        openShelfWindow(id);
        ++shown;
    }
    if (!m_showAllQueue.isEmpty())
        m_showAllStepCall = Scheduler::shared().after(0, this, [this] { showAllStep(); });
}

// A notification that carries no shelf id is ignored.
void TrayIcon::handleOpenShelfNotification(const Notification& notification) {
    if (const std::optional<QUuid> id = notification.uuid())
        openShelfWindow(*id);
}

// Drops a request that comes within newShelfIntervalMs of the last accepted one, the limit itself
// included. A dropped request does not restart the interval, since the time is stored only on
// acceptance, and the first request has nothing to be compared with.
void TrayIcon::createNewShelf() {
    // A monotonic clock: a change of the wall clock must neither block nor double the request.
    const qint64 now = Scheduler::shared().monotonicMs();
    if (m_lastAddShelfMs && now - *m_lastAddShelfMs <= newShelfIntervalMs)
        return;
    m_lastAddShelfMs = now;
    // The wall clock time is only handed to the manager; the check above does not use it.
    m_manager.setLastAddShelfDate(Scheduler::shared().now());
    const Shelf shelf = makeNewShelf();
    m_manager.appendShelf(shelf);
    m_manager.markShelfOpen(shelf.id);
    openShelfWindow(shelf.id);
}
