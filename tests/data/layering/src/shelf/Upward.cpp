#include "shelf/Upward.h"
#include "app/AppDelegate.h"
#include "windows/ShelfGeometry.h"
