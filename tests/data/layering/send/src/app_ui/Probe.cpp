#include "app/send/Sender.h"
