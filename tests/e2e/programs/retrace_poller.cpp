// A test program for the hosts: it busy-polls the retrace bit, steps DAC entry 0 at every
// retrace, and ends when keyboard port 60h shows a key press, with that scan code as exit code.
#include "host/headless/headless_host.h"
#include "host/run/run_host.h"
#include "host/window/window_host.h"
#include "pc/pc.h"

namespace {

uint8_t Brightness;

void PollUntilKey() {
  for (;;) {
    while ((In(0x3DA) & 0x08) != 0) {
    }
    while ((In(0x3DA) & 0x08) == 0) {
      const uint8_t key = In(0x60);
      if (key != 0 && key < 0x80) ExitProgram(key);
    }
    Brightness = static_cast<uint8_t>((Brightness + 1) & 63);
    Out(0x3C8, 0);
    Out(0x3C9, Brightness);
    Out(0x3C9, Brightness);
    Out(0x3C9, Brightness);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunHost(argc, argv, {"retrace_poller", "POLLER", PollUntilKey}, {RunHeadless, RunWindow});
}
