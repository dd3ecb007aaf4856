/*
 * Rebuilds the hot keys from the settings in one pass, giving each accepted combination an
 * identifier that leads both to its system grab and to the action to run. A pressed key comes back
 * through its identifier and either calls a stored callback, tucks the target shelf or brings a
 * shelf forward, waiting for its window if there is none yet. Grabber, window hooks and callbacks
 * are installed from outside and tested before each use. Suspending drops the system grabs but
 * keeps the table; the last resume runs a whole new pass.
 */
#include "hotkeys/HotkeyManager.h"

#include "model/ShelfManager.h"
#include "platform/AppNotifications.h"
#include "platform/EventBus.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"

#include <QPointer>

namespace {
// Built with the same key function as the settings use, so the result can be compared with the
// keys of the stored shelf combinations.
QSet<QString> liveShelfKeys() {
    QSet<QString> keys;
    if (const ShelfManager* manager = ShelfManager::shared()) {
        for (const Shelf& shelf : manager->shelves())
            keys.insert(AppSettings::shelfKey(shelf.id));
    }
    return keys;
}

QVariantMap fromHotkey(const QUuid& id) {
    return {{QStringLiteral("id"), QVariant::fromValue(id)}, {QStringLiteral("fromHotkey"), true}};
}
} // namespace

HotkeyManager& HotkeyManager::shared() {
    // Never deleted, so it can still be called while other static objects are destroyed at exit.
    static HotkeyManager* manager = new HotkeyManager;
    return *manager;
}

HotkeyManager::HotkeyManager(QObject* parent)
    : QObject(parent) {
}

void HotkeyManager::setGrabber(Grabber grabber) {
    // Grabs made through the old grabber must be dropped while it is still at hand. The new one
    // gets nothing until the next registerAll().
    if (m_grabber.ungrabAll)
        m_grabber.ungrabAll();
    m_grabber = std::move(grabber);
}

void HotkeyManager::registerAll() {
    if (m_grabber.ungrabAll)
        m_grabber.ungrabAll();
    m_registrations.clear();
    m_actions.clear();
    const AppSettings& settings = AppSettings::shared();
    const QSet<QString> existing = m_existingShelfKeys ? m_existingShelfKeys() : liveShelfKeys();
    QSet<KeyCombo> taken;

    const std::pair<std::optional<KeyCombo>, Action> globals[] = {
        {settings.customShowAllCombo(), Action::showAll},
        {settings.customNewShelfCombo(), Action::newShelf},
        {settings.customTuckLeftCombo(), Action::tuckLeft},
        {settings.customTuckRightCombo(), Action::tuckRight},
    };
    for (const auto& [combo, action] : globals) {
        if (!combo || taken.contains(*combo))
            continue;
        // Claimed before the grab is tried: if the system refuses it, a later action with the same
        // combination is not tried either.
        taken.insert(*combo);
        registerCustom(*combo, action);
    }

    // QMap iterates in ascending key order, which decides between shelves bound to one combination.
    const QMap<QString, KeyCombo> shelfCombos = settings.customShelfCombos();
    for (auto it = shelfCombos.begin(); it != shelfCombos.end(); ++it) {
        // A shelf that no longer exists is passed over before it claims its combination, so a
        // later shelf in the order can still get it.
        if (!existing.contains(it.key()) || taken.contains(it.value()))
            continue;
        taken.insert(it.value());
        const QUuid id = QUuid::fromString(it.key());
        if (id.isNull())
            continue;
        registerCustom(it.value(), Action::shelf, id);
    }
    Q_EMIT registered();
}

void HotkeyManager::registerCustom(const KeyCombo& combo, Action action, std::optional<QUuid> shelfID) {
    // Identifiers count up from 1000; a refused grab leaves no gap.
    const quint32 identifier = 1000 + quint32(m_registrations.size());
    // While grabs are suspended the combination is recorded without asking the system; the pass
    // made by the last resume asks then, and leaves out what is refused.
    if (!grabsSuspended() && m_grabber.grab && !m_grabber.grab(identifier, combo))
        return;
    m_registrations.append(Registration{identifier, combo, action, shelfID});
    m_actions.insert(identifier, actionFor(action, shelfID));
}

std::function<void()> HotkeyManager::actionFor(Action action, std::optional<QUuid> shelfID) {
    // Copies of the action can outlive the manager, hence the guarded pointer tested in each
    // lambda.
    const QPointer<HotkeyManager> self(this);
    switch (action) {
    case Action::showAll:
        return [self] {
            if (self && self->m_onShowApp)
                self->m_onShowApp();
        };
    case Action::newShelf:
        return [self] {
            if (self && self->m_onNewShelf)
                self->m_onNewShelf();
        };
    case Action::tuckLeft:
        return [self] {
            if (self)
                self->tuckActiveShelf(TuckEdge::left);
        };
    case Action::tuckRight:
        return [self] {
            if (self)
                self->tuckActiveShelf(TuckEdge::right);
        };
    case Action::shelf:
        // The id must be present here; registerAll() passes one with each shelf action.
        return [self, id = *shelfID] {
            if (self)
                self->handleShelfHotKey(id);
        };
    }
    return {};
}

void HotkeyManager::handleHotKey(quint32 identifier) {
    // A copy: the action may register everything again.
    const std::function<void()> action = m_actions.value(identifier);
    if (action)
        action();
}

void HotkeyManager::suspendGrabs() {
    if (m_suspended++ == 0 && m_grabber.ungrabAll)
        m_grabber.ungrabAll();
}

void HotkeyManager::resumeGrabs() {
    if (m_suspended == 0)
        return;
    // With two suspends, the first resume brings the count from 2 to 1 and does nothing more; the
    // second reaches 0 and grabs again from the current settings.
    if (--m_suspended == 0)
        registerAll();
}

void HotkeyManager::handleShelfHotKey(const QUuid& id) {
    ShelfManager* manager = ShelfManager::shared();
    if (manager && manager->userHiddenShelfIDs().contains(id)) {
        if (m_windows.rehideAfterHotkeyCycle)
            m_windows.rehideAfterHotkeyCycle(id);
        manager->unhideShelf(id);
        if (hasWindow(id) && m_windows.orderFront)
            m_windows.orderFront(id);
    }
    if (hasWindow(id)) {
        flyShelfFromHotkey(id);
        return;
    }
    // No window yet: ask for the shelf to be opened, then poll for its window.
    EventBus::shared().post(AppNotifications::openSpecificShelf, fromHotkey(id));
    waitForShelfWindow(id, windowWaitTries);
}

// Checks at once, then after each step: 20 tries of 50 ms give up after about a second. The shelf
// is made active and the highlight posted even then.
void HotkeyManager::waitForShelfWindow(const QUuid& id, int triesLeft) {
    if (hasWindow(id) || triesLeft < 1) {
        flyShelfFromHotkey(id);
        return;
    }
    Scheduler::shared().after(windowWaitStepMs, this,
                              [this, id, triesLeft] { waitForShelfWindow(id, triesLeft - 1); });
}

void HotkeyManager::flyShelfFromHotkey(const QUuid& id) {
    // Made active before the highlight goes out, so the tuck keys already act on this shelf when
    // listeners react.
    if (m_windows.makeActive)
        m_windows.makeActive(id);
    EventBus::shared().post(AppNotifications::highlightShelf, fromHotkey(id));
}

void HotkeyManager::tuckActiveShelf(TuckEdge edge) {
    if (!m_windows.targetShelfForHotkey)
        return;
    const std::optional<QUuid> target = m_windows.targetShelfForHotkey();
    if (target && m_windows.setTuckEdge)
        m_windows.setTuckEdge(edge, *target);
}
