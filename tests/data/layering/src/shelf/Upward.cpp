#include "shelf/Upward.h"
#include "app_ui/AppDelegate.h"
#include "windows/ShelfGeometry.h"
