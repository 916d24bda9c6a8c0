// What a colour map's legend shows and where its parts go: the bar's colour
// stops, round tick values in the unit the user reads, the title and the
// unit name, and the stacking of several legends in the lower-left corner.
// No drawing here; the renderers measure text and paint what this gives.
#ifndef ZONALIS_RENDER_GEOMETRY_COLOUR_LEGEND_H
#define ZONALIS_RENDER_GEOMETRY_COLOUR_LEGEND_H

#include <wx/string.h>

#include <vector>

#include "render/geometry/colour_map_tables.h"

namespace zonalis {

// Position along the bar: 0 at its left end (the table's first value), 1
// at its right end (the last value).
struct LegendStop {
  double position;
  MapColour colour;
};

struct LegendTick {
  double displayValue;  // in the user's unit: the round figure shown
  double baseValue;     // the same value in the table's unit
  double position;      // 0..1 along the bar
  MapColour colour;     // what the map paints at that value
  wxString label;       // displayValue with just the decimals its step needs
};

struct ColourLegend {
  bool valid = false;  // false for a type without a table
  wxString title;      // display name and month, translated
  wxString unitName;   // translated
  // One stop per table entry: the map blends linearly between entries, so
  // a bar drawn as linear gradients between the stops is the map itself.
  std::vector<LegendStop> stops;
  std::vector<LegendTick> ticks;  // five to eight, ascending
  double tickStep = 0;            // in the user's unit
  bool translucent = false;       // some entry is not opaque: show a checkerboard
};

// The legend of data type `type` for month slot `month` (0..11, 12 for the
// whole year; ignored for sea depth) with the type's `Units` setting
// `units`. A unit outside the type's family reads as the base unit, as the
// conversion of shown values does.
ColourLegend BuildColourLegend(int type, int month, int units);

// Round ticks over [low, high] (display unit): the roundest step among 1, 2,
// 5 and 2.5 times a power of ten, in that order of preference, that puts
// five to eight of its multiples into the range; failing that, the step
// whose count comes nearest. Empty for a range that is not finite or not
// positive.
std::vector<double> RoundTicks(double low, double high, double* step);

// Text of a tick value with as many decimals as the step needs; never "-0".
wxString FormatTickValue(double value, double step);

// Pixel layout of one legend box. The renderer measures the title, unit
// and tick label texts and passes their sizes; everything else is fixed.
struct LegendMetrics {
  int padding = 6;     // inside the box, on every side
  int barWidth = 180;  // colour bar
  int barHeight = 12;
  int tickLength = 4;   // tick marks below the bar
  int lineGap = 3;      // between title, bar, labels
  int checkerCell = 4;  // checkerboard square under a translucent bar
};

struct LegendTextSize {
  int width = 0;
  int height = 0;
};

struct LegendRect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Intersects(const LegendRect& o) const {
    return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom();
  }
};

// Positions relative to the box's top-left corner.
struct LegendBoxLayout {
  int width = 0, height = 0;
  int titleX = 0, titleY = 0;
  LegendRect bar;
  int unitX = 0, unitY = 0;  // unit name, right of the bar
  std::vector<int> tickX;    // x of each tick mark (and label centre)
  int tickTop = 0, tickBottom = 0;
  std::vector<int> labelX;  // left edge of each label
  int labelY = 0;
};

// `labels` holds the measured size of each tick label, in tick order.
LegendBoxLayout LayoutLegendBox(const ColourLegend& legend, const LegendTextSize& title,
                                const LegendTextSize& unit,
                                const std::vector<LegendTextSize>& labels,
                                const LegendMetrics& metrics = LegendMetrics());

// Where the boxes go: stacked upwards from the lower-left corner of the
// canvas, above the host's chart bar, in the order given (the first at the
// bottom). A box that would cover one of `keepOut` (the plug-in dialogs'
// usual places, in canvas pixels) moves right past it; a column that runs
// out of height starts a new one to its right. A box that fits nowhere is
// left out (placed false), never drawn over the chart bar or a dialog.
struct LegendPlacement {
  bool placed = false;
  LegendRect rect;
};

std::vector<LegendPlacement> StackLegends(const std::vector<LegendTextSize>& boxes, int canvasWidth,
                                          int canvasHeight, int chartbarHeight,
                                          const std::vector<LegendRect>& keepOut, int margin = 8,
                                          int gap = 6);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_COLOUR_LEGEND_H
