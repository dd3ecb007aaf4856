#include "platform/AppPaths.h"
