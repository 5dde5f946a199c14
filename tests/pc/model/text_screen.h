// Reading the 80x25 text screen of the emulated PC back, for tests.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"

constexpr uint16_t kTextSegment = 0xB800;

inline uint8_t TextCharacter(int row, int column) {
  return PeekByte(kTextSegment, static_cast<uint16_t>((row * 80 + column) * 2));
}

inline uint8_t TextAttribute(int row, int column) {
  return PeekByte(kTextSegment, static_cast<uint16_t>((row * 80 + column) * 2 + 1));
}

// The characters of one row, trailing blanks removed.
inline std::string TextRow(int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) text += static_cast<char>(TextCharacter(row, column));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The cursor position the CRT controller shows, as row * 80 + column.
inline uint16_t CrtcCursorAddress() {
  Out(0x3D4, 0x0E);
  const uint8_t high = In(0x3D5);
  Out(0x3D4, 0x0F);
  const uint8_t low = In(0x3D5);
  return static_cast<uint16_t>(high << 8 | low);
}
