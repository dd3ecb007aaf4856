#include "platform_ui/Upward.h"
#include "platform/X.h"
#include "settings_ui/SettingsView.h"
