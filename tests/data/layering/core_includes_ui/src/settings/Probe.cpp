#include "settings/Probe.h"
#include "tools_ui/archive/ZipOptionsView.h"
#include <QString>
