// The settings' colour as the toolkit draws and picks it.
#ifndef ZONALIS_RENDER_TOOLKIT_COLOUR_H
#define ZONALIS_RENDER_TOOLKIT_COLOUR_H

#include <wx/colour.h>

#include "settings/colour_value.h"

namespace zonalis {

inline wxColour ToWxColour(const ColourValue& c) {
  return wxColour(c.red, c.green, c.blue, c.alpha);
}

// An invalid toolkit colour has no value; it gives `fallback`.
inline ColourValue FromWxColour(const wxColour& c, const ColourValue& fallback) {
  if (!c.IsOk()) return fallback;
  return ColourValue{c.Red(), c.Green(), c.Blue(), c.Alpha()};
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_TOOLKIT_COLOUR_H
