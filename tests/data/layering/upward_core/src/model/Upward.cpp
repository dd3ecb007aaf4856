#include "model/Upward.h"
#include "hotkeys/HotkeyManager.h"
#include "settings/AppSettings.h"
