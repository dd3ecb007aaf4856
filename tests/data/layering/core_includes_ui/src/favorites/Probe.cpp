#include "favorites/Probe.h"
#include "shelf_ui/ShelfWindowView.h"
#include "tools/archive/ArchiveBuilder.h"
