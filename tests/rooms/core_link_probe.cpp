// A program made of the window-free core and the settings model alone.
// scripts/check-rooms reads the libraries it was linked with: none of them
// may be a window library.
// It is linked without --as-needed, so every library on its link line shows.
#include <cmath>
#include <cstdio>
#include <memory>

#include "data/data_store.h"
#include "query/position_text.h"
#include "query/units.h"
#include "render/geometry/isobar_map.h"
#include "settings/colour_value.h"
#include "settings/display_settings.h"

int main(int argc, char** argv) {
  using namespace zonalis;
  // Touch the loaders, the look-ups, the units and the settings so that the
  // program has real references into both libraries, not an empty main.
  auto store = std::make_unique<ZonalisDataStore>();
  const bool loaded = argc > 1 && store->LoadAll(wxString::FromUTF8(argv[1]));
  const double value = store->LookupValue(ValueKind::Magnitude, WIND_DATA, 10, 10, nullptr);
  std::printf("%d %s %g\n", loaded ? 1 : 0, DataTypeDisplayName(WIND_DATA).utf8_str().data(),
              std::isnan(value) ? 0.0 : value);
  ZonalisDisplaySettings settings;
  settings.LoadDisplaySettings(nullptr);
  std::printf("%s\n", settings[WIND_DATA].DirectionArrowsColor.ToText().utf8_str().data());
  return 0;
}
