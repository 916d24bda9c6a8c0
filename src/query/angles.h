// The one π of the project, and the conversions between degrees and radians
// built on it.
#ifndef ZONALIS_QUERY_ANGLES_H
#define ZONALIS_QUERY_ANGLES_H

namespace zonalis {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180 / kPi;
constexpr double kRadiansPerDegree = kPi / 180;
}  // namespace zonalis

#endif  // ZONALIS_QUERY_ANGLES_H
