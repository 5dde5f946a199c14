// The one emulated PC, which the platform calls act on: its core and its devices.
#include "pc/model/machine.h"

Machine g_machine;
MachineCore g_core;
