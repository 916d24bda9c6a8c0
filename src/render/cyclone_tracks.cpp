// Historical cyclone tracks, filtered by the Cyclones page and the month.
#include <wx/colour.h>

#include <unordered_map>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/cyclone_filter.h"
#include "settings/view_settings.h"

namespace {

constexpr double kTrackWidth = 1;
constexpr int kTrackOpacity = 255;
// Pieces wholly beyond an edge by more than this are not handed to the
// drawing at all: a zoomed view would otherwise stroke every storm on Earth.
constexpr double kOffCanvasMargin = 4;

}  // namespace

void ZonalisOverlayEngine::DrawCyclones(PlugIn_ViewPort* vp) {
  if (!vp || !m_view.Current().configuration) return;
  // Later basins lie on top.
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (m_view.Current().basins[basin]) DrawCycloneBasin(CycloneBasin(basin), vp);
}

void ZonalisOverlayEngine::DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp) {
  if (!vp) return;
  const zonalis::ViewSettings& view = m_view.Current();
  if (!view.configuration) return;
  if (basin < 0 || basin >= CYCLONE_BASIN_COUNT) return;
  // The filter as the dialogs show it at this redraw.
  const CycloneFilter filter = view.cycloneFilter;
  auto project = [vp](double lat, double lon, double* x, double* y) {
    wxPoint p;
    GetCanvasPixLL(vp, &p, lat, lon);
    *x = p.x;
    *y = p.y;
  };
  CycloneMonthCache cache;
  std::vector<TrackPiece> pieces;
  // Pieces are gathered by colour and each colour is stroked once: a stroke
  // per piece made a world view of every storm cost ten frames. Colours come
  // from a few hundred (type, intensity) pairs, so the groups stay few.
  std::unordered_map<uint32_t, std::vector<OverlaySegment>> byColour;
  std::vector<uint32_t> colourOrder;
  for (const Cyclone& storm : m_cyclones[basin]) {
    pieces.clear();
    BuildCycloneTrack(storm, filter, m_elNinoYears, vp->centreLon, project, &cache, &pieces);
    for (const TrackPiece& t : pieces) {
      if (PieceOffCanvas(t, vp->canvasWidth, vp->canvasHeight, kOffCanvasMargin)) continue;
      const uint32_t key = (uint32_t(t.red) << 16) | (uint32_t(t.green) << 8) | uint32_t(t.blue);
      auto [it, added] = byColour.try_emplace(key);
      if (added) colourOrder.push_back(key);
      it->second.push_back(OverlaySegment{t.x1, t.y1, t.x2, t.y2});
    }
  }
  for (uint32_t key : colourOrder) {
    const wxColour colour((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    DrawOverlayLines(byColour[key], colour, kTrackOpacity, kTrackWidth);
  }
}
