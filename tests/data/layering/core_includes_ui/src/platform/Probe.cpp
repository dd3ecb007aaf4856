#include "platform/Probe.h"
#include "platform_ui/SymbolImage.h"
