#include "Relative.h"
#include "../shelf_ui/Thing.h"
