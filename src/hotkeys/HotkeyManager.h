#pragma once

#include "settings/KeyCombo.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Turns the stored hot-key combinations into the program's global hot keys. Every pass is rebuilt from
// the settings; the first claimant of a combination wins. Main thread only.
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

    static HotkeyManager& shared();

    void setOnShowApp(std::function<void()> action) { m_onShowApp = std::move(action); }
    void setOnNewShelf(std::function<void()> action) { m_onNewShelf = std::move(action); }
    // Which shelves exist; without a query, those of the live shelf manager (none without one).
    void setExistingShelfKeysQuery(ShelfKeysQuery query) { m_existingShelfKeys = std::move(query); }

    // Replaces every registration by those the shared settings describe now.
    void registerAll();
    const QList<Registration>& registrations() const { return m_registrations; }

Q_SIGNALS:
    // After every pass of registerAll().
    void registered();

private:
    explicit HotkeyManager(QObject* parent = nullptr);
    void registerCustom(const KeyCombo& combo, Action action, std::optional<QUuid> shelfID = std::nullopt);

    std::function<void()> m_onShowApp;
    std::function<void()> m_onNewShelf;
    ShelfKeysQuery m_existingShelfKeys;
    QList<Registration> m_registrations;
};
