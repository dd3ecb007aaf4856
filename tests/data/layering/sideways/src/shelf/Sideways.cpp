#include "shelf/Sideways.h"
#include "windows/ShelfGeometry.h"
