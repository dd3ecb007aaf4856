#include "tools/archive/Sideways.h"
#include "tools/convert/MediaProbe.h"
