// The colours that the two scenes show, as 6-bit DAC triples, for checks on the DAC and on
// captured pictures.
#pragma once

#include <ostream>

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb& other) const { return red == other.red && green == other.green && blue == other.blue; }
  bool operator!=(const Rgb& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Entries 65..127 belong to neither scene: no pixel of a scene uses them.
inline bool IsSceneEntry(int index) { return index <= 64 || index >= 128; }

// Title: black 0 and 64, green ramp 1..63, yellow ramp 128..255 written as 64..127.
inline Rgb ShownTitleColor(int index) {
  if (index >= 1 && index <= 63) return {0, index, 0};
  if (index >= 128) return {index / 2 - 64, index / 2 - 64, 0};
  return {0, 0, 0};
}

// Greetings as restored from SavedPalette (entries 0..254): yellow ramp, green ramp.
inline Rgb ShownGreetingsColor(int index) {
  if (index >= 1 && index <= 63) return {index, index, 0};
  if (index >= 128) return {0, index / 2 - 64, 0};
  return {0, 0, 0};
}
