// The platform interface on a real 386 PC under MS-DOS: string moves, ports, the video BIOS,
// the DOS runtime (heap, console, keys, Ctrl-Break, run-time errors, exit) and the x87.
//
// Interrupt calls keep EBP (some BIOSes change BP) and restore ES = DS, which the compiled
// code relies on for its own string instructions.
#include "pc/dos/dos.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;
constexpr uint8_t kInvalidPointer = 204;
constexpr uint8_t kBreakExitCode = 255;
constexpr uint16_t kStandardOutput = 1;

uint16_t DataSegment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

void WriteBytes(const uint8_t* bytes, uint16_t count) { DosWrite(kStandardOutput, bytes, count); }

void WriteString(const char* text) {
  uint16_t count = 0;
  while (text[count] != '\0') ++count;
  WriteBytes(reinterpret_cast<const uint8_t*>(text), count);
}

// Ctrl-Break is noted by the interrupt 1Bh hook and acted on here, at the console's next use.
void CheckBreak() {
  if (DosBreakFlag == 0) return;
  DosBreakFlag = 0;
  WriteString("^C\r\n");
  DosTerminate(kBreakExitCode);
}

bool KeyAvailable() {
  uint8_t available;
  asm volatile(
      "pushl %%ebp\n\tmovb $0x01, %%ah\n\tint $0x16\n\tpopl %%ebp\n\t"
      "movb $0, %%al\n\tjz 1f\n\tmovb $1, %%al\n1:"
      : "=a"(available)
      :
      : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  return available != 0;
}

}  // namespace

bool DosWrite(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  uint16_t written;
  uint8_t failed;
  asm volatile("movb $0x40, %%ah\n\tint $0x21\n\tsetc %1"
               : "=a"(written), "=qm"(failed)
               : "b"(handle), "c"(count), "d"(bytes)
               : "cc", "memory");
  return failed == 0 && written == count;
}

void FillDwords(uint16_t segment, uint16_t offset, uint32_t value, uint16_t count) {
  asm volatile("movw %w2, %%es\n\tcld\n\trep stosl %%eax, %%es:(%%di)\n\tpushw %%ds\n\tpopw %%es"
               : "+D"(offset), "+c"(count)
               : "r"(segment), "a"(value)
               : "memory");
}

// The source goes through FS, which the far-memory reads then find holding it.
void CopyDwords(uint16_t source_segment, uint16_t source_offset, uint16_t destination_segment,
                uint16_t destination_offset, uint16_t count) {
  asm volatile(
      "movw %w3, %%fs\n\tmovw %w4, %%es\n\tcld\n\trep movsl %%fs:(%%si), %%es:(%%di)\n\tpushw %%ds\n\tpopw %%es"
      : "+S"(source_offset), "+D"(destination_offset), "+c"(count)
      : "r"(source_segment), "r"(destination_segment)
      : "memory");
  DosFsSegment = source_segment;
}

void ConstantAddress(const void* data, uint16_t bytes, uint16_t& segment, uint16_t& offset) {
  (void)bytes;  // the table is already in the data segment, where the loader put it
  segment = DataSegment();
  offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

uint8_t In(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void Out(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

void BiosSetVideoMode(uint8_t mode) {
  uint16_t function = mode;  // AH = 00h
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp\n\tpushw %%ds\n\tpopw %%es\n\tcld"
               : "+a"(function)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

void BiosGetRomFont8x16(uint16_t& segment, uint16_t& offset) {
  uint16_t font_segment, font_offset;
  asm volatile(
      "pushl %%ebp\n\tmovw $0x1130, %%ax\n\tmovb $0x06, %%bh\n\tint $0x10\n\tmovw %%es, %%ax\n\tmovw %%bp, %%dx\n\t"
      "popl %%ebp\n\tpushw %%ds\n\tpopw %%es"
      : "=a"(font_segment), "=d"(font_offset)
      :
      : "ebx", "ecx", "esi", "edi", "cc", "memory");
  segment = font_segment;
  offset = font_offset;
}

uint16_t HeapAllocate(uint16_t bytes, Text place) {
  uint16_t paragraphs = static_cast<uint16_t>((static_cast<uint32_t>(bytes) + 15) / 16);
  uint16_t segment;
  uint8_t failed;
  asm volatile("movb $0x48, %%ah\n\tint $0x21\n\tsetc %1"
               : "=a"(segment), "=qm"(failed), "+b"(paragraphs)
               :
               : "cc", "memory");
  if (failed != 0) RunError(kHeapOverflow, place);
  return segment;
}

void HeapFree(uint16_t segment, uint16_t bytes, Text place) {
  (void)bytes;  // DOS knows the size of its own blocks
  uint8_t failed;
  asm volatile("movw %w1, %%es\n\tmovb $0x49, %%ah\n\tint $0x21\n\tsetc %0\n\tpushw %%ds\n\tpopw %%es"
               : "=qm"(failed)
               : "r"(segment)
               : "eax", "cc", "memory");
  if (failed != 0) RunError(kInvalidPointer, place);
}

uint8_t ReadKey() {
  static bool has_pending_scan_code;
  static uint8_t pending_scan_code;
  CheckBreak();
  if (has_pending_scan_code) {
    has_pending_scan_code = false;
    return pending_scan_code;
  }
  // Wait with function 01h, so that a Ctrl-Break while waiting is acted on without taking
  // the key the BIOS stored for it.
  while (!KeyAvailable()) CheckBreak();
  uint16_t key;
  asm volatile("pushl %%ebp\n\tmovb $0x00, %%ah\n\tint $0x16\n\tpopl %%ebp"
               : "=a"(key)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  const uint8_t character = static_cast<uint8_t>(key);
  if (character == 0) {
    pending_scan_code = static_cast<uint8_t>(key >> 8);
    has_pending_scan_code = true;
  }
  return character;
}

void WriteText(Text text) {
  CheckBreak();
  WriteBytes(text.bytes, text.length);
}

void WriteLineEnd() {
  CheckBreak();
  WriteString("\r\n");
}

void ExitProgram(uint8_t code) { DosTerminate(code); }

void RunError(uint8_t code, Text place) {
  const uint8_t digits[3] = {static_cast<uint8_t>('0' + code / 100), static_cast<uint8_t>('0' + code / 10 % 10),
                             static_cast<uint8_t>('0' + code % 10)};
  WriteString("Runtime error ");
  WriteBytes(digits, 3);
  WriteString(" at ");
  WriteBytes(place.bytes, place.length);
  WriteString(".\r\n");
  DosTerminate(code);
}

double Sine(double radians) {
  double result;
  asm("fsin" : "=t"(result) : "0"(radians));
  return result;
}

double Cosine(double radians) {
  double result;
  asm("fcos" : "=t"(result) : "0"(radians));
  return result;
}

// Truncation (the compiler's conversion), then one step away from zero when the part cut
// off is a half or more; value - truncated is exact, so halves are found exactly.
int32_t RoundHalfAway(double value) {
  int32_t truncated = static_cast<int32_t>(value);
  const double rest = value - truncated;
  if (rest >= 0.5) ++truncated;
  if (rest <= -0.5) --truncated;
  return truncated;
}
