// The x87 functions the programs use, in double precision.
#include <cmath>

#include "pc/pc.h"

double Sine(double radians) { return std::sin(radians); }
double Cosine(double radians) { return std::cos(radians); }
int32_t RoundHalfAway(double value) { return static_cast<int32_t>(std::lround(value)); }
