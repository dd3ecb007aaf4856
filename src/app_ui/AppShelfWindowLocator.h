#pragma once

#include "model/ShelfWindowLocator.h"

class ShelfWindowGroup;

// How the shelf manager reaches shelf windows in this program: the tuck manager's registry first, then
// the window group's record of the windows it made.
class AppShelfWindowLocator final : public ShelfWindowLocator {
public:
    void setWindowGroup(const ShelfWindowGroup* group) { m_group = group; }

    void closeWindowsOfShelf(const QUuid& id) override;
    bool isShelfWindowVisible(const QUuid& id) const override;

private:
    const ShelfWindowGroup* m_group = nullptr;
};
