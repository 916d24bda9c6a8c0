// Draws land outlines on a drawing context: filled land under a coastline,
// from outlines projected once per zoom and culled to the view.
#ifndef PLOTARA_LAND_PAINTER_H
#define PLOTARA_LAND_PAINTER_H

#include <wx/colour.h>
#include <wx/dc.h>

#include <cstdint>
#include <vector>

#include "land_outlines.h"
#include "plotara/plugin.h"

namespace zonalis {

class LandPainter {
 public:
  void Draw(wxDC& dc, const PlugIn_ViewPort& vp, const LandOutlines& land, const wxColour& fill,
            const wxColour& coast);
  // True when some ring in view reaches so far off the canvas that it is
  // cut to the canvas before drawing (close in, on large rings): the cut
  // edges then depend on where the canvas lies, so a picture of a larger
  // canvas cannot stand in for this one.
  bool CutsRings(const PlugIn_ViewPort& vp, const LandOutlines& land);
  // Number of times the outlines were projected (once per level and zoom).
  int GetProjections() const { return m_projections; }

 private:
  struct ProjectedRing {
    std::vector<double> x, y;         // pixels from (0 E, equator), y down
    std::vector<std::uint8_t> coast;  // per segment, as LandRing::coast
    double west, east, top, bottom;
  };
  void Project(const LandLevel& level, double pixelsPerDegree, double pixelsPerMetre);
  // Projects for the view when needed and lists the copies of the rings in
  // it; false when nothing can be drawn.
  bool Prepare(const PlugIn_ViewPort& vp, const LandOutlines& land);
  struct Visible {
    size_t ring;
    double dx;
  };
  std::vector<Visible> m_visible;
  double m_oy = 0;
  bool Nearby(const Visible& v, double w, double h) const;

  const LandLevel* m_level = nullptr;
  double m_pixelsPerMetre = 0;
  std::vector<ProjectedRing> m_rings;
  int m_projections = 0;
  // Reused from frame to frame.
  std::vector<wxPoint> m_points;
  std::vector<int> m_counts;
  std::vector<double> m_clipA, m_clipB;
};

}  // namespace zonalis

#endif  // PLOTARA_LAND_PAINTER_H
