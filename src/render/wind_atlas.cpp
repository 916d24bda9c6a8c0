// Wind-atlas roses over the chart, on the arrows' thinned grid.
#include <wx/colour.h>

#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/symbol_grid.h"
#include "render/geometry/wind_rose.h"
#include "settings/view_settings.h"

namespace zonalis {

namespace {

const wxColour kCalmFigure(0, 0, 180);

}  // namespace

void ZonalisOverlayEngine::DrawWindAtlas(PlugIn_ViewPort* vp) {
  if (!vp) return;
  const zonalis::ViewSettings& shown = m_view.Current();
  if (!shown.configuration || !shown.atlas.shown) return;
  const zonalis::AtlasSettings atlas = shown.atlas;
  if (!IsValidMonth(m_selectedMonth)) return;
  const WindRecord* record = m_windRecords[m_selectedMonth].get();
  if (!record || record->cols <= 0) return;

  const double size = atlas.size;
  const double spacing = zonalis::BoundedSpacing(atlas.spacing, zonalis::kMinSymbolSpacing);
  const int opacity = atlas.opacity;

  AtlasView view{vp->latMin, vp->latMax, vp->lonMin, vp->lonMax, vp->canvasWidth, vp->canvasHeight};
  std::vector<WindRoseGeometry> roses;
  BuildWindAtlas(
      360.0 / record->cols, record->directionCount, view, spacing, size,
      [record](double lat, double lon) { return record->CellAt(lat, lon); },
      [vp](double lat, double lon, double* x, double* y) {
        wxPoint p;
        GetCanvasPixLL(vp, &p, lat, lon);
        *x = p.x;
        *y = p.y;
      },
      &roses);

  // Every line and circle of every rose is black and of one width: they go
  // out as one stroke each, and the figures on top as one run of labels,
  // instead of thousands of strokes and draw calls a frame.
  std::vector<OverlaySegment> lines;
  std::vector<OverlayCircle> circles;
  circles.reserve(roses.size());
  for (const WindRoseGeometry& rose : roses) {
    circles.push_back(OverlayCircle{rose.cx, rose.cy, rose.circleRadius});
    for (const RosePetal& petal : rose.petals) {
      for (const RoseLine& l : petal.lines) lines.push_back(OverlaySegment{l.x1, l.y1, l.x2, l.y2});
      for (const RoseLine& l : petal.ticks) lines.push_back(OverlaySegment{l.x1, l.y1, l.x2, l.y2});
    }
  }
  const wxColour& black = *wxBLACK;
  DrawOverlayCircles(circles, black, opacity, ROSE_LINE_WIDTH);
  DrawOverlayLines(lines, black, opacity, ROSE_LINE_WIDTH);
  std::vector<NumberLabelPlacement> figures;
  for (const WindRoseGeometry& rose : roses) {
    const int cx = int(rose.cx), cy = int(rose.cy);
    if (rose.figure == RoseFigure::Gale)
      figures.push_back(NumberLabelPlacement{cx, cy, *wxRED, rose.figureValue});
    if (rose.figure == RoseFigure::Calm)
      figures.push_back(NumberLabelPlacement{cx, cy, kCalmFigure, rose.figureValue});
    for (const RosePetal& petal : rose.petals)
      if (petal.cutOpen)
        figures.push_back(
            NumberLabelPlacement{petal.labelX, petal.labelY, black, petal.labelValue});
  }
  DrawNumberLabels(figures);
}

}  // namespace zonalis
