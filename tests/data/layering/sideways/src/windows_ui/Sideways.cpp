#include "windows_ui/Sideways.h"
#include "hotkeys_ui/HotkeyRecorderField.h"
