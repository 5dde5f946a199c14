// Program code that must not build (this folder's CMakeLists.txt compiles it with one of the
// cases below defined): a routine's platform calls take the cost that it states, so a call
// that no statement prices, a statement that prices no call and two statements for one call
// are errors, not a silent change of emulated time. STATED is the case that builds.
#include "pc/pc.h"

constexpr CallCost kReadCost{7};

uint8_t ReadOnce(uint16_t segment, uint16_t offset) {
#if !defined(UNSTATED)
  PC_ROUTINE_COST(PeekByte, kReadCost);
#endif
#if defined(STATED_TWICE)
  PC_ROUTINE_COST(PeekByte, kReadCost);
#endif
  return PeekByte(segment, offset);
}

void StoreOnce(uint16_t segment, uint16_t offset) {
  PC_ROUTINE_COST(PokeByte, kReadCost);
#if defined(STATED_UNUSED)
  PC_ROUTINE_COST(PeekByte, kReadCost);
#endif
  PokeByte(segment, offset, 0);
}
