#pragma once

#include "model/TuckEdge.h"
#include "settings/KeyCombo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Turns the stored hot-key combinations into the program's global hot keys and runs the action of a
// pressed one. Every pass is rebuilt from the settings; the first claimant of a combination wins.
// Main thread only.
class HotkeyManager final : public QObject {
    Q_OBJECT
public:
    enum class Action { showAll, newShelf, tuckLeft, tuckRight, shelf };
    struct Registration {
        quint32 identifier;
        KeyCombo combo;
        Action action;
        std::optional<QUuid> shelfID;
        friend bool operator==(const Registration&, const Registration&) = default;
    };
    // The upper-case UUID strings of the shelves that exist.
    using ShelfKeysQuery = std::function<QSet<QString>()>;
    // The system's side: grab one combination under an identifier (false: refused), drop every grab.
    struct Grabber {
        std::function<bool(quint32 identifier, const KeyCombo& combo)> grab;
        std::function<void()> ungrabAll;
    };
    // What the per-shelf and tuck keys need of the shelf windows. A hook left unset does nothing
    // (a query unset answers "no window" or "no shelf").
    struct ShelfWindowHooks {
        std::function<bool(const QUuid&)> hasWindow;
        std::function<void(const QUuid&)> orderFront;
        // Makes the shelf the one the tuck keys act on, when its window is registered.
        std::function<void(const QUuid&)> makeActive;
        std::function<void(const QUuid&)> rehideAfterHotkeyCycle;
        std::function<std::optional<QUuid>()> targetShelfForHotkey;
        std::function<void(std::optional<TuckEdge>, const QUuid&)> setTuckEdge;
    };

    static constexpr int windowWaitStepMs = 50;
    static constexpr int windowWaitTries = 20;

    static HotkeyManager& shared();

    void setOnShowApp(std::function<void()> action) { m_onShowApp = std::move(action); }
    void setOnNewShelf(std::function<void()> action) { m_onNewShelf = std::move(action); }
    // Which shelves exist; without a query, those of the live shelf manager (none without one).
    void setExistingShelfKeysQuery(ShelfKeysQuery query) { m_existingShelfKeys = std::move(query); }
    // Without a grabber every registration is taken as accepted (nothing reaches the system).
    void setGrabber(Grabber grabber);
    void setShelfWindowHooks(ShelfWindowHooks hooks) { m_windows = std::move(hooks); }

    // Replaces every registration by those the shared settings describe now.
    void registerAll();
    const QList<Registration>& registrations() const { return m_registrations; }

    // Runs the action registered under the identifier; an unknown one does nothing.
    void handleHotKey(quint32 identifier);

    // While a recorder records, the system keeps no grab, so it sees every combination. Counted: each
    // suspend needs its resume, after which everything is grabbed again.
    void suspendGrabs();
    void resumeGrabs();
    bool grabsSuspended() const { return m_suspended > 0; }

Q_SIGNALS:
    // After every pass of registerAll().
    void registered();

private:
    explicit HotkeyManager(QObject* parent = nullptr);
    void registerCustom(const KeyCombo& combo, Action action, std::optional<QUuid> shelfID = std::nullopt);
    std::function<void()> actionFor(Action action, std::optional<QUuid> shelfID);
    void handleShelfHotKey(const QUuid& id);
    void flyShelfFromHotkey(const QUuid& id);
    void waitForShelfWindow(const QUuid& id, int triesLeft);
    void tuckActiveShelf(TuckEdge edge);
    bool hasWindow(const QUuid& id) const { return m_windows.hasWindow && m_windows.hasWindow(id); }

    std::function<void()> m_onShowApp;
    std::function<void()> m_onNewShelf;
    ShelfKeysQuery m_existingShelfKeys;
    Grabber m_grabber;
    ShelfWindowHooks m_windows;
    QList<Registration> m_registrations;
    QHash<quint32, std::function<void()>> m_actions;
    int m_suspended = 0;
};
