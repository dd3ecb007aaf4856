#include "gadgets/Gadget.h"
