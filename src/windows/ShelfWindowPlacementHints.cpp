/*
 * Defines the static storage for two placement hints, both initially unset.
 */
#include "windows/ShelfWindowPlacementHints.h"

std::optional<QPointF> ShelfWindowPlacementHints::pendingShelfWindowPlacement;
bool ShelfWindowPlacementHints::centerNextShelfWindow = false;
