// The one longitude wrap of the drawing's geometry.
#ifndef ZONALIS_RENDER_GEOMETRY_LONGITUDE_WRAP_H
#define ZONALIS_RENDER_GEOMETRY_LONGITUDE_WRAP_H

namespace zonalis {

// Longitude brought into [0, 360), the range the grids and the textures
// are laid out in; NaN and infinities give NaN.
double WrapLongitude360(double lon);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_LONGITUDE_WRAP_H
