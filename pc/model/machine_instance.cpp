// The one emulated PC, which the platform calls act on: its core and its devices.
#include "pc/model/machine.h"

MachineCore g_core;
Machine g_machine{g_core};
