// Power-on, the port map, the event dispatch and the program's run.
#include "pc/model/machine.h"

#include "pc/model/clock.h"
#include "pc/model/dos_runtime.h"
#include "pc/model/keyboard.h"
#include "pc/model/memory.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"

namespace {

struct ProgramStopped {
  RunEnd end;
  int status;
};

MachineHost* g_host = nullptr;
uint64_t g_time_limit_ns = UINT64_MAX;

// The display keeps showing what the program left: one more refresh hands that to the host.
// When the beam had already passed some lines of the frame in progress before the program's
// last stores, that refresh still shows them as they were: one more shows the screen whole.
void ShowScreenAfterExit() {
  const int refreshes = g_vga.lines_predate_store ? 2 : 1;
  try {
    for (int i = 0; i < refreshes; ++i) {
      if (g_vga.next_refresh_ns > g_time_limit_ns) return;
      AdvanceClockTo(g_vga.next_refresh_ns);
    }
  } catch (const ProgramStopped&) {
    // The host ended the run at that refresh; the program had already exited.
  }
}

}  // namespace

// A port access waits for the ISA bus as DOSBox's IO delay does, after the routine's cycles.
uint8_t In(uint16_t port, CallCost cost) {
  SpendCycles(cost.cycles + g_clock.port_read_cycles);
  SettleCycles();
  switch (port) {
    case 0x60: {
      const uint8_t value = KeyboardIn(port);
      if (g_host != nullptr) g_host->OnKeyboardPortRead(g_clock.now_ns, value);
      return value;
    }
    case 0x64:
      return KeyboardIn(port);
    default:
      if (port >= 0x3C0 && port <= 0x3DF) return VgaIn(port);
      return 0xFF;  // nothing answers: the bus floats high
  }
}

void Out(uint16_t port, uint8_t value, CallCost cost) {
  SpendCycles(cost.cycles + g_clock.port_write_cycles);
  SettleCycles();
  if (port >= 0x3C0 && port <= 0x3DF) VgaOut(port, value);
}

uint64_t NextMachineEventNs() {
  uint64_t next = g_vga.next_refresh_ns;
  const uint64_t keyboard = KeyboardNextEventNs();
  if (keyboard < next) next = keyboard;
  if (g_time_limit_ns < next) next = g_time_limit_ns;
  return next;
}

void RunDueMachineEvents() {
  const uint64_t now = g_clock.now_ns;
  RunDueKeyboardEvents(now);
  if (g_vga.next_refresh_ns <= now) {
    const Frame& frame = VgaRefresh();
    if (g_host != nullptr) g_host->OnRefresh(frame);
    RunDueKeyboardEvents(g_clock.now_ns);  // keys the host gave at this refresh
  }
  if (g_time_limit_ns <= now) throw ProgramStopped{RunEnd::kTimeLimit, 0};
}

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

void PowerOn(const MachineConfig& config, MachineHost* host) {
  // The host and the time limit come in with the program's start: the power-on and the prompt
  // are over before the program's time begins, whatever they cost.
  g_host = nullptr;
  g_time_limit_ns = UINT64_MAX;
  g_clock = ClockState{};
  SetMachineSpeed(config.cycles_per_ms, VideoBusOf(config.video_bus).store_ps, config.speed_percent);
  g_vga = VgaState{};
  g_keyboard = KeyboardState{};
  g_video_bios = VideoBiosState{};
  ResetMemory(config.rom_font_8x16 != nullptr ? config.rom_font_8x16 : kBuiltInRomFont.bytes,
              kBuiltInRomFont8x8.bytes);
  g_video_bios.rom_font = &g_memory[LinearAddress(kVideoBiosSegment, kRomFont8x16Offset)];
  VideoBiosSetMode(0x03);
  DosReset(config.conventional_memory_kb);
  DosShowPrompt(config.command);
  // The prompt was there before the program started: its time is not the program's.
  SettleCycles();
  g_clock.now_ns = 0;
  g_clock.cycle_remainder = 0;
  g_clock.video_remainder_ps = 0;
  g_host = host;
  g_time_limit_ns = config.time_limit_ns;
  VgaRestartFrame();  // also schedules the time limit
}

RunResult RunProgram(void (*program_main)()) {
  try {
    DosStartProgram();
    program_main();
    ExitProgram(0);  // a program that returns from its main sequence ends with code 0
  } catch (const DosProgramExit& exit) {
    const uint64_t exit_ns = g_clock.now_ns;
    ShowScreenAfterExit();
    return {RunEnd::kExited, exit.code, exit_ns};
  } catch (const ProgramStopped& stop) {
    return {stop.end, stop.status, g_clock.now_ns};
  }
}

void NotifyHostConsoleOutput(uint8_t character) {
  if (g_host != nullptr) g_host->OnConsoleOutput(character);
}

void StopMachine(int status) { throw ProgramStopped{RunEnd::kStopped, status}; }
