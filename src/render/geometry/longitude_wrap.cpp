#include "render/geometry/longitude_wrap.h"

#include <cmath>

namespace zonalis {

double WrapLongitude360(double lon) {
  // fmod rather than repeated steps of 360, so a wild value costs nothing.
  double wrapped = std::fmod(lon, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  if (wrapped >= 360.0) wrapped = 0;  // a tiny negative rounds up to 360
  return wrapped;
}

}  // namespace zonalis
