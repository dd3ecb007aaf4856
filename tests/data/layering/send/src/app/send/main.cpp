#include "app/IncomingPath.h"
#include "platform/AppPaths.h"
