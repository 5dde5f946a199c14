// The x87 functions the programs use, in double precision.
#include <cmath>

#include "pc/model/clock.h"
#include "pc/model/cycle_costs.h"
#include "pc/pc.h"

double Sine(double radians) {
  SpendCycles(kSineCycles);
  return std::sin(radians);
}

double Cosine(double radians) {
  SpendCycles(kCosineCycles);
  return std::cos(radians);
}

int32_t RoundHalfAway(double value) {
  SpendCycles(kRoundHalfAwayCycles);
  return static_cast<int32_t>(std::lround(value));
}
