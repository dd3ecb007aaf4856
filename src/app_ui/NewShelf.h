#pragma once

#include "model/Shelf.h"

// The shelf that every "new shelf" action of the shell creates: "New Shelf", the standard blue, the
// "tray" icon, its storage folder made.
Shelf makeNewShelf();
