#include "shelf/Upward.h"
#include "app/ApplicationBus.h"
#include "model/ShelfManager.h"
