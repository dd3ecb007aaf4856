/*
 * Defines the two shared hints, both starting out as unset.
 */
#include "windows_ui/ShelfWindowPlacementHints.h"

std::optional<QPointF> ShelfWindowPlacementHints::pendingShelfWindowPlacement;
bool ShelfWindowPlacementHints::centerNextShelfWindow = false;
