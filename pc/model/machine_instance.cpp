// The one emulated PC, which the platform calls act on.
#include "pc/model/machine.h"

MachineCore g_core;
Machine g_machine;
