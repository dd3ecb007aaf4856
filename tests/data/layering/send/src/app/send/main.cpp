#include "platform/AppPaths.h"
#include "platform/IncomingPath.h"
