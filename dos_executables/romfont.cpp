// ROMFONT.EXE [FILE]: writes the 4096 bytes of the 8x16 font that interrupt 10h function
// 1130h (BH = 06h) points at to FILE (ROMFONT.BIN when none is given). Exit code 0, or 1
// with a message when the file cannot be written.
#include "pc/dos/dos.h"
#include "pc/pc.h"

namespace {

constexpr uint16_t kFontBytes = 4096;
constexpr uint16_t kCommandTail = 0x80;  // PSP: length byte, then the text after the name

uint8_t Font[kFontBytes];
char FileName[128] = "ROMFONT.BIN";

// The first word of the command tail, if any, as the file name.
void TakeFileName() {
  const uint8_t length = PeekByte(DosPspSegment, kCommandTail);
  uint16_t at = 0;
  while (at < length && PeekByte(DosPspSegment, static_cast<uint16_t>(kCommandTail + 1 + at)) == ' ') ++at;
  uint16_t n = 0;
  while (at < length && n + 1u < sizeof FileName) {
    const uint8_t c = PeekByte(DosPspSegment, static_cast<uint16_t>(kCommandTail + 1 + at));
    if (c == ' ' || c == '\r') break;
    FileName[n++] = static_cast<char>(c);
    ++at;
  }
  if (n != 0) FileName[n] = '\0';
}

// DOS function 3Ch (create, truncating); the handle, or 0 on failure.
uint16_t CreateFile(const char* name) {
  uint16_t result;
  uint8_t failed;
  asm volatile("movb $0x3C, %%ah\n\tint $0x21\n\tsetc %1"
               : "=a"(result), "=qm"(failed)
               : "c"(0), "d"(name)
               : "cc", "memory");
  return failed != 0 ? 0 : result;
}

bool CloseFile(uint16_t handle) {
  uint8_t failed;
  asm volatile("movb $0x3E, %%ah\n\tint $0x21\n\tsetc %0" : "=qm"(failed) : "b"(handle) : "eax", "cc", "memory");
  return failed == 0;
}

[[noreturn]] void Fail() {
  WriteText(Text("ROMFONT: cannot write the font file"));
  WriteLineEnd();
  ExitProgram(1);
}

}  // namespace

extern "C" void DosProgramEntry() {
  TakeFileName();
  uint16_t segment, offset;
  BiosGetRomFont8x16(segment, offset);
  for (uint16_t i = 0; i < kFontBytes; ++i) Font[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
  const uint16_t handle = CreateFile(FileName);
  if (handle == 0) Fail();
  const bool written = DosWrite(handle, Font, kFontBytes);
  if (!CloseFile(handle) || !written) Fail();
  ExitProgram(0);
}
