// The one emulated PC, which the platform calls act on.
#include "pc/model/machine.h"

Machine g_machine;
