#include "platform/Upward.h"
#include "settings/AppSettings.h"
