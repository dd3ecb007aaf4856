#pragma once

#include "model/ShelfWindowLocator.h"

// How the shelf manager reaches shelf windows in this program: the tuck manager's registry first, then
// every window whose identifier holds the shelf's UUID.
class AppShelfWindowLocator final : public ShelfWindowLocator {
public:
    void closeWindowsOfShelf(const QUuid& id) override;
    bool isShelfWindowVisible(const QUuid& id) const override;
};
