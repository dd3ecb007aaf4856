#include "shelf_ui/Upward.h"
#include "app_ui/TrayIcon.h"
#include "tools_ui/convert/ConversionOptionsView.h"
#include "windows_ui/ShelfTuckManager.h"
