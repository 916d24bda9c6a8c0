// Land outlines at two scales, decoded from the compact file that
// tools/make_land_outlines.py writes from Natural Earth's land layer.
//
// Rings are kept pre-projected (longitude in degrees, Mercator northing in
// metres), so that a change of zoom costs a multiplication per point and
// never a logarithm.
#ifndef PLOTARA_LAND_OUTLINES_H
#define PLOTARA_LAND_OUTLINES_H

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zonalis {

struct LandRing {
  std::vector<double> lon;       // degrees; runs on past 180 where the ring crosses it
  std::vector<double> northing;  // Mercator northing, metres
  std::vector<double> lat;       // degrees, for tests of what is land
  // Per segment i (point i to point i + 1, the last one closing the ring):
  // 1 where it is coastline, 0 where Natural Earth cut the land (the
  // antimeridian, the pole, a cut through Antarctica): filled, not stroked.
  std::vector<std::uint8_t> coast;
  double west = 0, east = 0;    // longitude bounds, degrees
  double south = 0, north = 0;  // northing bounds, metres
};

struct LandLevel {
  long denominator = 0;  // 110000000 for 1:110m
  std::vector<LandRing> rings;
  std::size_t points = 0;
};

class LandOutlines {
 public:
  // Decodes a whole file held in memory. False with `*error` saying what is
  // wrong; the outlines are then empty.
  bool Decode(const unsigned char* data, std::size_t size, wxString* error);
  // Reads and decodes a file.
  bool Load(const wxString& path, wxString* error);

  bool Empty() const { return m_levels.empty(); }
  const std::vector<LandLevel>& Levels() const { return m_levels; }
  // The finest level whose detail still matters at this many pixels per
  // degree of longitude: 1:110m at small scales, 1:50m closer in.
  const LandLevel* LevelFor(double pixelsPerDegree) const;
  // Even-odd test of a position against one level's rings.
  static bool Contains(const LandLevel& level, double lat, double lon);

 private:
  std::vector<LandLevel> m_levels;
};

// The outlines built into the host library.
const unsigned char* EmbeddedLandData();
std::size_t EmbeddedLandSize();

}  // namespace zonalis

#endif  // PLOTARA_LAND_OUTLINES_H
