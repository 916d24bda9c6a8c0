// Highs and lows of a sea-level pressure field: the places a weather chart
// marks "H" and "L". Found once on the data grid (per month and isobar
// spacing; the caller keeps them), then thinned per frame so that no two
// marks overlap at the view's scale.
#ifndef ZONALIS_RENDER_GEOMETRY_PRESSURE_CENTRES_H
#define ZONALIS_RENDER_GEOMETRY_PRESSURE_CENTRES_H

#include <cstdint>
#include <vector>

namespace zonalis {

// Where the cells of a stored int16 grid sit and what they hold: row r lies
// at latitude lat0 + r * latStep, column c at longitude lon0 + c * lonStep,
// the columns go once round the Earth, and a stored s means
// s * factor + offset (missingCode reads as no value).
struct PressureGridLayout {
  int rows;
  int columns;
  double lat0;
  double latStep;
  double lon0;
  double lonStep;
  double factor;
  double offset;
  int16_t missingCode;
};

// The store's m_seaLevelPressure month grid: 90 x 180 cells of 2 degrees,
// centres at 89N..89S and 1.5E, 3.5E, ..., hundredths of a millibar above
// 1000.
const PressureGridLayout& SeaLevelPressureLayout();

struct PressureCentre {
  double lat;         // degrees
  double lon;         // degrees, -180..180
  double value;       // the cell's pressure, millibars
  bool high;          // true "H", false "L"
  double prominence;  // how far it stands out from its surroundings, millibars
};

// Radius in degrees of the neighbourhood a centre must dominate.
constexpr double kCentreRadius = 10;

// Centres of one month's grid. A cell is a high when no value within about
// kCentreRadius degrees (the radius held in kilometres, so more columns
// towards the poles) is above it, and the field at the neighbourhood's edge
// lies below it by `spacing` on average and by at least half of it in six
// of eight directions, never failing in two opposite ones; a low the same
// the other way. `spacing` is the
// isobar spacing in millibars (the display spacing divided by the unit's
// factor); below 0.1 mbar it counts as 0.1, so noise never makes centres.
// A ridge or a trough is not a centre: at both ends of its crest the field
// stays level. Equal values tie to the first cell in grid order, so a
// plateau makes at most one centre. Positions are refined between cells by
// a parabola through the neighbours. Ordered by prominence, largest first.
std::vector<PressureCentre> FindPressureCentres(const int16_t* grid,
                                                const PressureGridLayout& layout, double spacing);

// Pixel box of one mark (the letter and its value below it), centred on
// the centre's pixel.
struct CentreMarkSize {
  double width;
  double height;
};

// Which centres to draw: given the pixel of each centre (x[i], y[i], NaN for
// one that does not project), keep the most prominent first and drop any
// whose mark would overlap one already kept. Returns indices into the
// input, in the input's order.
std::vector<int> ThinPressureCentres(const std::vector<PressureCentre>& centres,
                                     const std::vector<double>& x, const std::vector<double>& y,
                                     const CentreMarkSize& mark);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_PRESSURE_CENTRES_H
