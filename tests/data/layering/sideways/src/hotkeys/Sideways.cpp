#include "hotkeys/Sideways.h"
#include "inbound/ShelfIntake.h"
