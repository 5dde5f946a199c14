// Program routines for the cost tests (routine_costs.h).
#include "tests/pc/model/routine_costs.h"

namespace {

// Supplies routines whose platform calls are charged at a cost stated in the routine itself; a
// statement covers the calls in its own body and does not reach into a function called from there.
uint8_t ReadInner(uint16_t segment, uint16_t offset) {
  PC_ROUTINE_COST(PeekByte, kInnerReadCost);
  return PeekByte(segment, offset);
}

}  // namespace

uint8_t ReadOnce(uint16_t segment, uint16_t offset) {
  PC_ROUTINE_COST(PeekByte, kReadCost);
  return PeekByte(segment, offset);
}

uint8_t ReadAroundInner(uint16_t segment, uint16_t offset) {
  // Covers both reads below but not ReadInner's, so the total is 2 * 7 + 4 = 18 cycles.
  PC_ROUTINE_COST(PeekByte, kReadCost);
  const uint8_t first = PeekByte(segment, offset);
  const uint8_t inner = ReadInner(segment, offset);
  return static_cast<uint8_t>(first + inner + PeekByte(segment, offset));
}

uint8_t StoreAndRead(uint16_t segment, uint16_t offset, uint8_t value) {
  PC_ROUTINE_COST(PokeByte, kStoreCost);
  PC_ROUTINE_COST(PeekByte, kReadCost);
  PokeByte(segment, offset, value);
  return PeekByte(segment, offset);
}

void FillFrom(uint16_t segment, uint16_t count) {
  PC_ROUTINE_COST(FillDwords, kFillCost);
  FillDwords(segment, 0, 0x01020304, count);
}

uint8_t ReadPort(uint16_t port) {
  PC_ROUTINE_COST(In, kPortReadCost);
  return In(port);
}

double SineOf(double radians) {
  PC_ROUTINE_COST(Sine, kSineCost);
  return Sine(radians);
}

void ReadLazily(uint16_t segment, uint32_t count) {
  PC_ROUTINE_COST(PeekByte, kLazyReadCost);
  // Offsets wrap to 0 after 65536 reads.
  for (uint32_t i = 0; i < count; ++i) (void)PeekByte(segment, static_cast<uint16_t>(i));
}
