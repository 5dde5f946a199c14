// A test program that only polls: the retrace bit and keyboard port 60h, changing nothing on
// the screen, until a key press shows on the port; the scan code is its exit code. It shows
// what a window run costs the host while a program busy-waits on the hardware.
#include "host/headless/headless_host.h"
#include "host/run/run_host.h"
#include "host/window/window_host.h"
#include "pc/pc.h"

namespace {

void PollPortsUntilKey() {
  for (;;) {
    while ((In(0x3DA) & 0x08) == 0) {
    }
    while ((In(0x3DA) & 0x08) != 0) {
    }
    const uint8_t key = In(0x60);
    if (key != 0 && key < 0x80) ExitProgram(key);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunHost(argc, argv, {"port_poller", "POLLER", PollPortsUntilKey}, {RunHeadless, RunWindow});
}
