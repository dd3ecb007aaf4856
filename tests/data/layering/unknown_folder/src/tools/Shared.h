#include "tools/archive/ArchiveBuilder.h"
