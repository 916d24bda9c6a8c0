// Direction arrows and wind barbs for wind and current, on a grid thinned
// to the wanted spacing.
#include <cmath>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/arrow_geometry.h"
#include "render/geometry/symbol_grid.h"
#include "render/toolkit_colour.h"
#include "settings/display_settings.h"

namespace zonalis {

void ZonalisOverlayEngine::DrawDirectionArrows(int type, PlugIn_ViewPort* vp) {
  if (!vp || !m_displaySettings || (type != WIND_DATA && type != CURRENT_DATA)) return;
  const ZonalisTypeSettings& settings = (*m_displaySettings)[type];
  if (!settings.DirectionArrows || !IsValidMonth(m_selectedMonth)) return;

  int columns = 0;
  if (type == WIND_DATA && m_windRecords[m_selectedMonth])
    columns = m_windRecords[m_selectedMonth]->cols;
  if (type == CURRENT_DATA && m_currentRecords[m_selectedMonth])
    columns = m_currentRecords[m_selectedMonth]->cols;
  if (columns <= 0) return;

  const double step = ThinnedGridStep(
      360.0 / columns, vp->latMax - vp->latMin, vp->lonMax - vp->lonMin, vp->canvasWidth,
      vp->canvasHeight,
      zonalis::BoundedSpacing(settings.DirectionArrowsSpacing, zonalis::kMinSymbolSpacing));
  const ArrowStyle style = ArrowStyleFromSetting(settings.DirectionArrowsLengthType);
  const double size = settings.DirectionArrowsSize;

  // Every line of every arrow, then one drawing call: the lines share their
  // colour and width, and on a drawing context one stroke is far cheaper.
  std::vector<OverlaySegment> segments;
  ForEachSymbolPosition(step, vp->latMin, vp->latMax, vp->lonMin, vp->lonMax,
                        [&](double lat, double lon) {
                          const double u = LookupValue(ValueKind::U, type, lat, lon);
                          const double v = LookupValue(ValueKind::V, type, lat, lon);
                          if (std::isnan(u) || std::isnan(v)) return;
                          wxPoint p;
                          GetCanvasPixLL(vp, &p, lat, lon);
                          AppendArrowSegments(type, style, u, v, size, p.x, p.y, &segments);
                        });
  DrawOverlayLines(segments, zonalis::ToWxColour(settings.DirectionArrowsColor),
                   settings.DirectionArrowsOpacity, settings.DirectionArrowsWidth);
}

}  // namespace zonalis
