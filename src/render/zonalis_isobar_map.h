// An isobar map of one data type and month of the loaded statistics, and the
// drawing of its lines and value labels on a drawing context or with OpenGL.
#ifndef ZONALIS_RENDER_ZONALIS_ISOBAR_MAP_H
#define ZONALIS_RENDER_ZONALIS_ISOBAR_MAP_H

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <vector>

#include "plotara/plugin.h"
#include "render/geometry/isobar_map.h"
#include "render/geometry/polyline_join.h"
#include "render/geometry/pressure_centres.h"

namespace zonalis {

class ZonalisDataStore;

// A value label: the image for a drawing context and the same pixels as an
// RGBA buffer (rows from the top) for OpenGL.
struct IsoBarLabel {
  wxImage image;
  std::vector<unsigned char> rgba;
};


// Strokes screen segments with the context's pen, chained where they meet.
void StrokeJoinedSegments(wxGraphicsContext* gc, const std::vector<PixelSegment>& pieces);
// Strokes polylines with the context's pen, in paths of a bounded size.
void StrokePolylines(wxGraphicsContext* gc, const PolylineSet& lines);


class ZonalisIsoBarMap : public IsoBarMap {
 public:
  // The map samples the month selected at construction (sea depth has none)
  // and stops itself, to be replaced, if the selection moves during a build.
  ZonalisIsoBarMap(const wxString& name, double spacing, double step,
                   const ZonalisDataStore* engine, int type, int units);

  // Magnitude of the type at the position, in the type's display unit.
  double ValueAt(double lat, double lon) override;
  // The values on a one-degree grid (the map's own when coarser). They are
  // kept: the build asks for the same points again, and at one degree they
  // are every corner of its grid.
  void EstimateRange(double* low, double* high) override;
  // Frees the values kept from the estimate once the build is done.
  void ReleaseEstimate();

  int Type() const { return m_type; }
  int Units() const { return m_units; }
  int Month() const { return m_month; }
  const wxColour& Colour() const { return m_colour; }

  // Null dc: OpenGL. mercator: the host was found to give the pixels of the
  // plug-in's own Mercator arithmetic for this view.
  void Plot(wxDC* dc, PlugIn_ViewPort* vp, bool mercator = false);
  static void DrawSegment(wxDC* dc, PlugIn_ViewPort* vp, double lat1, double lon1, double lat2,
                          double lon2);
  void DrawLabel(wxDC* dc, PlugIn_ViewPort* vp, double value, double lat, double lon);
  // Label `index` at the pixel, if no label claimed a place too near it.
  void DrawLabelAt(wxDC* dc, int index, int x, int y);
  // The value as a whole number, black on transparent, at most 120 x 25.
  static IsoBarLabel MakeLabel(double value);

  // The highs and lows of the map's month at its spacing, found when first
  // drawn and kept as long as the map: the same month, spacing and data.
  bool m_centresFound = false;
  std::vector<zonalis::PressureCentre> m_centres;

 private:
  // The pieces in view and the place of every segment's label, in the
  // order they are tried, for the view drawn last.
  struct LabelSpot {
    int index, x, y;
  };
  struct PlotCache {
    bool valid = false;
    PlugIn_ViewPort view{};
    bool mercator = false;
    std::vector<wxPoint> begins, ends;
    std::vector<LabelSpot> labels;
    zonalis::PolylineSet joined;  // the pieces chained, for drawing contexts
    bool joinedValid = false;
  };
  void ProjectView(PlugIn_ViewPort* vp, bool mercator);
  // Northings of every segment's ends and middle, cell after cell, made
  // when first needed.
  const std::vector<double>& Northings();
  PlotCache m_plot;
  std::vector<double> m_northings;
  size_t m_keptFor = 0;  // the segment count m_plot and m_northings were made for

  void SampleRow(double lat, size_t count, double* out) override;
  void SamplePoints(const double* lats, const double* lons, size_t count, double* out) override;
  const IsoBarLabel& Label(int index);

  const ZonalisDataStore* m_engine;  // not owned
  int m_type;
  int m_units;
  int m_month;
  // The conversion into the unit the map is built for, fixed with it.
  double m_unitOffset = 0;
  double m_unitFactor = 1;
  wxColour m_colour;
  // Made when first drawn: a map of a finely spaced quantity can have
  // thousands of values of which a view shows a few.
  std::vector<IsoBarLabel> m_labelImages;
  std::vector<bool> m_labelMade;
  std::vector<double> m_labelValues;
  // ValueAt on the estimate's grid: row i at SOUTH_LIMIT + i * step,
  // column j at -180 + j * step.
  std::vector<double> m_estimate;
  double m_estimateStep = 0;
  long m_estimateRows = 0, m_estimateCols = 0;
  // The longitudes of a row of the map's own grid.
  std::vector<double> m_rowLons;
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_ZONALIS_ISOBAR_MAP_H
