// Power-on, the program's run, and what the hosts may ask.
#include "pc/model/machine.h"

#include "pc/model/dos_runtime.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"

namespace {

// The display keeps showing what the program left: one more refresh hands that to the host.
// When the beam had already passed some lines of the frame in progress before the program's
// last stores, that refresh still shows them as they were: one more shows the screen whole.
void ShowScreenAfterExit() {
  const int refreshes = g_machine.vga.lines_predate_store ? 2 : 1;
  try {
    for (int i = 0; i < refreshes; ++i) {
      if (g_machine.vga.next_refresh_ns > g_machine.time_limit_ns) return;
      AdvanceClockTo(g_machine.vga.next_refresh_ns);
    }
  } catch (const ProgramStopped&) {
    // The host ended the run at that refresh; the program had already exited.
  }
}

}  // namespace

MachineConfig MachineConfigFor(const MachinePreset& preset) {
  MachineConfig config;
  config.cycles_per_ms = preset.cycles_per_ms;
  config.video_bus = preset.bus;
  return config;
}

MachineConfig ChooseMachine(const char* preset_name, uint32_t cycles_per_ms, const char* video_bus_name) {
  const MachinePreset* preset = FindMachinePreset(preset_name);
  MachineConfig config = MachineConfigFor(preset != nullptr ? *preset : kDefaultMachine);
  if (cycles_per_ms != 0) config.cycles_per_ms = cycles_per_ms;
  if (const VideoBusInfo* bus = FindVideoBus(video_bus_name)) config.video_bus = bus->bus;
  return config;
}

void ResetDevices(Machine& machine) {
  machine.vga = VgaState{};
  machine.keyboard = KeyboardState{};
  machine.video_bios = VideoBiosState{};
  machine.dos = DosState{};
  machine.host = nullptr;
  machine.time_limit_ns = UINT64_MAX;
}

void PowerOn(const MachineConfig& config, MachineHost* host) {
  // Every device as it comes up; the host and the time limit come in with the program's
  // start: the power-on and the prompt are over before the program's time begins, whatever
  // they cost.
  Machine& machine = g_machine;
  machine.clock = ClockState{};
  ResetDevices(machine);
  SetMachineSpeed(config.cycles_per_ms, VideoBusOf(config.video_bus).store_ps, config.speed_percent);
  ResetMemory(machine.memory, config.rom_font_8x16 != nullptr ? config.rom_font_8x16 : kBuiltInRomFont.bytes,
              kBuiltInRomFont8x8.bytes);
  machine.video_bios.rom_font = &machine.memory[LinearAddress(kVideoBiosSegment, kRomFont8x16Offset)];
  VideoBiosSetMode(machine, 0x03);
  DosReset(machine.dos, config.conventional_memory_kb);
  DosShowPrompt(machine, config.command);
  // The prompt was there before the program started: its time is not the program's.
  Settle(machine);
  machine.clock.now_ns = 0;
  machine.clock.cycle_remainder = 0;
  machine.clock.video_remainder_ps = 0;
  machine.host = host;
  machine.time_limit_ns = config.time_limit_ns;
  ClockSchedule(machine.clock, EventSource::kTimeLimit, config.time_limit_ns);
  VgaRestartFrame(machine.vga, machine.clock);
}

RunResult RunProgram(void (*program_main)()) {
  try {
    DosStartProgram(g_machine.dos, g_machine.video_bios, g_core.memory);
    program_main();
    ExitProgram(0);  // a program that returns from its main sequence ends with code 0
  } catch (const DosProgramExit& exit) {
    const uint64_t exit_ns = g_core.clock.now_ns;
    ShowScreenAfterExit();
    return {RunEnd::kExited, exit.code, exit_ns};
  } catch (const ProgramStopped& stop) {
    return {stop.end, stop.status, g_core.clock.now_ns};
  }
}

void StopMachine(int status) { throw ProgramStopped{RunEnd::kStopped, status}; }

uint64_t MachineTimeNs() { return g_core.clock.now_ns; }

uint64_t ExactMachineTimeNs() { return NowNs(); }

uint64_t NextRefreshTimeNs() { return g_machine.vga.next_refresh_ns; }

// The one machine's devices, for the hosts and tests that name no state.

const VgaTiming& CurrentTiming() { return CurrentTiming(g_machine.vga); }

uint64_t FramePeriodNs() { return FramePeriodNs(g_machine.vga); }

void VgaRenderPicture(Frame& frame) { VgaRenderPicture(g_machine.vga, g_core.memory, g_core.clock.now_ns, frame); }

uint64_t KeyboardNextEventNs() { return KeyboardNextEventNs(g_machine.keyboard); }

bool BiosKeyAvailable() { return BiosKeyAvailable(g_machine.keyboard); }

uint16_t BiosTakeKey() { return BiosTakeKey(g_machine.keyboard); }

void BiosFlushKeys() { BiosFlushKeys(g_machine.keyboard); }

void VideoBiosTeletype(uint8_t character, uint8_t colour) { VideoBiosTeletype(g_machine, character, colour); }

void VideoBiosSetCursor(uint8_t row, uint8_t column) { VideoBiosSetCursor(g_machine, row, column); }
