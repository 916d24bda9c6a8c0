// Geometry of one wind-atlas rose, as data: the renderer only hands these
// lines, the circle and the figures to the drawing primitives.
#ifndef ZONALIS_RENDER_GEOMETRY_WIND_ROSE_H
#define ZONALIS_RENDER_GEOMETRY_WIND_ROSE_H

#include <vector>

#include "data/records.h"
#include "render/geometry/longitude_wrap.h"
#include "render/geometry/symbol_grid.h"

namespace zonalis {

// Pixel constants of a rose.
constexpr double ROSE_INNER_RADIUS = 12;   // circle, and where every petal starts
constexpr double ROSE_SHARE_CAP = 0.35;    // petals stop growing (and open) here
constexpr double ROSE_TICK_LENGTH = 10;    // speed tick
constexpr double ROSE_TICK_PAIR_STEP = 3;  // each further pair sits this much nearer the centre
constexpr double ROSE_KNOTS_PER_TICK = 5;  // one tick per 5 knots above the first 2
constexpr double ROSE_KNOTS_UNTICKED = 2;
constexpr int ROSE_LINE_WIDTH = 2;

struct RoseLine {
  double x1, y1, x2, y2;
};

// What the middle of a rose shows.
enum class RoseFigure { None, Gale, Calm };

struct RosePetal {
  int sector = 0;
  double share = 0;      // the sector's weight over the cell's total
  bool cutOpen = false;  // at or above the cap: a gap holds the percentage
  int labelX = 0;        // centre of the percentage figure (cutOpen only)
  int labelY = 0;
  double labelValue = 0;        // 100 x share
  std::vector<RoseLine> lines;  // one, or two around the gap
  std::vector<RoseLine> ticks;  // speed ticks, in drawing order
};

struct WindRoseGeometry {
  double cx = 0, cy = 0;  // centre pixel
  RoseFigure figure = RoseFigure::None;
  double figureValue = 0;  // percent of gales or calms
  double circleRadius = ROSE_INNER_RADIUS;
  std::vector<RosePetal> petals;  // sectors with observations, in sector order
};

// The centre figure rule: gales win when twice their share beats the calms.
RoseFigure CentreFigure(int galePercent, int calmPercent);

// Builds the rose of a cell centred on pixel (cx, cy), petals scaled by
// size pixels. False (and nothing to draw) for a cell without data.
bool BuildWindRose(const WindCell& cell, int directionCount, double cx, double cy, double size,
                   WindRoseGeometry* out);

// The part of a view port the atlas depends on.
struct AtlasView {
  double latMin = 0, latMax = 0;  // degrees
  double lonMin = 0, lonMax = 0;
  int canvasWidth = 0;  // pixels
  int canvasHeight = 0;
};

// The roses of a whole view, on the arrows' thinned grid: one per position, its cell
// looked up with the longitude in [0, 360) and drawn where the walk put it.
// cellAt(lat, lon) gives the cell or null; project(lat, lon, &x, &y) the pixel.
template <typename CellAt, typename Project>
void BuildWindAtlas(double dataStep, int directionCount, const AtlasView& view, double spacing,
                    double size, CellAt&& cellAt, Project&& project,
                    std::vector<WindRoseGeometry>* out) {
  double d = ThinnedGridStep(dataStep, view.latMax - view.latMin, view.lonMax - view.lonMin,
                             view.canvasWidth, view.canvasHeight, spacing);
  ForEachSymbolPosition(d, view.latMin, view.latMax, view.lonMin, view.lonMax,
                        [&](double lat, double lon) {
                          const auto cell = cellAt(lat, WrapLongitude360(lon));
                          if (!cell || cell->galePercent == WIND_NO_DATA) return;
                          double x = 0, y = 0;
                          project(lat, lon, &x, &y);
                          WindRoseGeometry rose;
                          if (BuildWindRose(*cell, directionCount, x, y, size, &rose))
                            out->push_back(std::move(rose));
                        });
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_WIND_ROSE_H
