// Program routines for the cost tests, compiled as program code (PC_PROGRAM_CODE): each one
// states what its platform calls cost, as the programs' routines do.
#pragma once

#include <cstdint>

#include "pc/pc.h"

constexpr CallCost kReadCost{7};
constexpr CallCost kInnerReadCost{4};
constexpr CallCost kStoreCost{11};
constexpr CallCost kFillCost{20};
constexpr CallCost kPortReadCost{9};
constexpr CallCost kSineCost{13};
// A read of a loop that leaves due events to its next device access.
constexpr CallCost kLazyReadCost{1000, DueEvents::kAtNextDeviceAccess};

// One PeekByte.
uint8_t ReadOnce(uint16_t segment, uint16_t offset);
// A PeekByte, ReadInner's PeekByte at kInnerReadCost, and another PeekByte.
uint8_t ReadAroundInner(uint16_t segment, uint16_t offset);
// A PokeByte and a PeekByte of the stored byte: the store at kStoreCost, the read at kReadCost.
uint8_t StoreAndRead(uint16_t segment, uint16_t offset, uint8_t value);
// A FillDwords of `count` dwords.
void FillFrom(uint16_t segment, uint16_t count);
uint8_t ReadPort(uint16_t port);
double SineOf(double radians);
// `count` PeekBytes at kLazyReadCost.
void ReadLazily(uint16_t segment, uint32_t count);
