// Colour scale look-up for the overlay maps.
#ifndef ZONALIS_RENDER_COLOUR_MAPS_H
#define ZONALIS_RENDER_COLOUR_MAPS_H

#include <wx/colour.h>

namespace zonalis {

// The colour (always with full alpha) of a base-unit value of a data type;
// its transparency (0 opaque .. 255 invisible) goes to *transparency. NaN
// gives black, fully transparent.
wxColour ColourForValue(int type, double value, unsigned char* transparency);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_COLOUR_MAPS_H
