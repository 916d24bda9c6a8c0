/*
 * Wraps the table look-up as a toolkit colour, handing transparency back separately; a null
 * pointer skips that.
 */
#include "render/colour_maps.h"

#include "render/geometry/colour_map_tables.h"

namespace zonalis {

wxColour ColourForValue(int type, double value, unsigned char* transparency) {
  const MapColour c = MapColourForValue(type, value);
  if (transparency) *transparency = c.transparency;
  return wxColour(c.red, c.green, c.blue, wxALPHA_OPAQUE);
}

}  // namespace zonalis
