// Looking up the named machines and video buses.
#include <cstring>

#include "pc/model/emulated_pc.h"

// Searches the constant machine and bus tables from the front. Names must match exactly, case
// included, or the result is nullptr; the lookup by enum value falls back to the first bus
// instead.
const MachinePreset* FindMachinePreset(const char* name) {
  for (const MachinePreset& preset : kMachinePresets) {
    if (std::strcmp(preset.name, name) == 0) return &preset;
  }
  return nullptr;
}

const VideoBusInfo* FindVideoBus(const char* name) {
  for (const VideoBusInfo& bus : kVideoBuses) {
    if (std::strcmp(bus.name, name) == 0) return &bus;
  }
  return nullptr;
}

const VideoBusInfo& VideoBusOf(VideoBus bus) {
  for (const VideoBusInfo& info : kVideoBuses) {
    if (info.bus == bus) return info;
  }
  return kVideoBuses[0];
}
