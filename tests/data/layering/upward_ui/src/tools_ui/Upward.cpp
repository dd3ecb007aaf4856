#include "tools_ui/Upward.h"
#include "tools_ui/rename/BatchRenameView.h"
