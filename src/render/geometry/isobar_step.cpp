#include <iterator>

#include "ui/display_settings.h"

double IsoBarStepDegrees(int isoBarStep) {
  // Indexed by the "Very Coarse" .. "Very Fine" choice.
  static constexpr double kSteps[] = {4.0, 2.0, 1.0, 0.5, 0.25};
  if (isoBarStep < 0 || isoBarStep >= static_cast<int>(std::size(kSteps))) return 4.0;
  return kSteps[isoBarStep];
}
