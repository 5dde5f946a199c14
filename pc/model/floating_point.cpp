// The x87 functions the programs use, in double precision.
#include <cmath>

#include "pc/model/cycle_costs.h"
#include "pc/model/machine_time.h"
#include "pc/pc.h"

double Sine(double radians) {
  Charge(CallCost{kSineCycles});
  return std::sin(radians);
}

double Cosine(double radians) {
  Charge(CallCost{kCosineCycles});
  return std::cos(radians);
}

int32_t RoundHalfAway(double value) {
  Charge(CallCost{kRoundHalfAwayCycles});
  return static_cast<int32_t>(std::lround(value));
}
