// The runtime services that programs call through the platform interface: each charges its
// cost and acts on the one machine's DOS.
#include "pc/model/cost_table.h"
#include "pc/model/dos_runtime.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;
constexpr uint8_t kInvalidPointer = 204;
constexpr uint8_t kBreakExitCode = 255;

void WriteBytes(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) DosConsoleByte(g_machine, static_cast<uint8_t>(*p));
}

// DOS acts on a noted Ctrl-Break at its next console call.
void CheckBreak() {
  // A noted break leaves by the throw in ExitProgram, so callers go on only when there was none.
  if (!DosTakeBreak(g_machine.keyboard)) return;
  WriteBytes("^C\r\n");
  ExitProgram(kBreakExitCode);
}

}  // namespace

void ConstantAddress(const void* data, uint16_t bytes, uint16_t& segment, uint16_t& offset) {
  offset = 0;
  if (!DosPlaceConstant(g_machine.dos, g_core.memory, data, bytes, segment)) {
    RunError(kHeapOverflow, Text("ConstantAddress"));
  }
}

uint16_t HeapAllocate(uint16_t bytes, Text place) {
  Charge(CallCost{kHeapAllocateCycles});
  uint16_t segment;
  // RunError ends in a throw, so segment is never returned unset.
  if (!DosHeapAllocate(g_machine.dos, bytes, segment)) RunError(kHeapOverflow, place);
  return segment;
}

void HeapFree(uint16_t segment, uint16_t bytes, Text place) {
  Charge(CallCost{kHeapFreeCycles});
  if (!DosHeapFree(g_machine.dos, segment, bytes)) RunError(kInvalidPointer, place);
}

uint8_t ReadKey() {
  Charge(CallCost{kReadKeyCycles});
  // The cycles just charged are settled first, so the break check sees the machine at the current
  // time.
  Settle();
  CheckBreak();
  uint8_t character;
  // The break check after each wait lets Ctrl-Break end a program whose key never comes. A key
  // without a character gives 0 here, and its scan code on the next call.
  while (!DosTakeKey(g_machine.dos, g_machine.keyboard, character)) {
    IdleUntilNextEvent();
    CheckBreak();
  }
  return character;
}

void WriteText(Text text) {
  Charge(CallCost{kWriteTextCycles});
  // Checked once, ahead of the first byte: a break noted while the text is going out waits for a
  // later check.
  CheckBreak();
  for (int i = 0; i < text.length; ++i) DosConsoleByte(g_machine, text.bytes[i]);
}

void WriteLineEnd() {
  Charge(CallCost{kWriteLineEndCycles});
  CheckBreak();
  DosConsoleByte(g_machine, '\r');
  DosConsoleByte(g_machine, '\n');
}

// The exit's time is the program's last: the cycles before it count.
void ExitProgram(uint8_t code) {
  Charge(CallCost{kExitProgramCycles});
  Settle();
  throw DosProgramExit{code};
}

void RunError(uint8_t code, Text place) {
  // Always three digits, which hold any uint8_t: 203 gives 203 / 100 = 2, 20 % 10 = 0 and 203 % 10
  // = 3.
  char digits[4] = {static_cast<char>('0' + code / 100), static_cast<char>('0' + code / 10 % 10),
                    static_cast<char>('0' + code % 10), '\0'};
  WriteBytes("Runtime error ");
  WriteBytes(digits);
  WriteBytes(" at ");
  for (int i = 0; i < place.length; ++i) DosConsoleByte(g_machine, place.bytes[i]);
  WriteBytes(".\r\n");
  // The error number doubles as the program's exit code.
  ExitProgram(code);
}
