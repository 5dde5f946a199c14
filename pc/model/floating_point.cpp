// The x87 functions the programs use, in double precision.
#include <cmath>

#include "pc/model/machine_time.h"
#include "pc/pc.h"

double Sine(double radians, CallCost cost) {
  Charge(cost);
  return std::sin(radians);
}

double Cosine(double radians, CallCost cost) {
  Charge(cost);
  return std::cos(radians);
}

int32_t RoundHalfAway(double value, CallCost cost) {
  Charge(cost);
  return static_cast<int32_t>(std::lround(value));
}
