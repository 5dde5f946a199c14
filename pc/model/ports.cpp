// The I/O port map: the keyboard controller and the VGA.
#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/vga.h"
#include "pc/pc.h"

// A port access waits for the ISA bus as DOSBox's IO delay does, after the routine's cycles.
uint8_t In(uint16_t port, CallCost cost) {
  Charge(CallCost{cost.cycles + g_core.clock.port_read_cycles});
  Settle();
  switch (port) {
    case 0x60: {
      const uint8_t value = KeyboardIn(g_machine.keyboard, port);
      if (g_machine.host != nullptr) g_machine.host->OnKeyboardPortRead(g_core.clock.now_ns, value);
      return value;
    }
    case 0x64: return KeyboardIn(g_machine.keyboard, port);
    default:
      if (port >= 0x3C0 && port <= 0x3DF) return VgaIn(g_machine.vga, g_core.clock.now_ns, port);
      return 0xFF;  // nothing answers: the bus floats high
  }
}

void Out(uint16_t port, uint8_t value, CallCost cost) {
  Charge(CallCost{cost.cycles + g_core.clock.port_write_cycles});
  Settle();
  if (port >= 0x3C0 && port <= 0x3DF) VgaOut(g_machine.vga, g_core.memory, g_core.clock.now_ns, port, value);
}
