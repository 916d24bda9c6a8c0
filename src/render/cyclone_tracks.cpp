// Historical cyclone tracks, filtered by the Cyclones page and the month.
#include <wx/colour.h>

#include <unordered_map>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/cyclone_filter.h"
#include "ui/config_dialog.h"
#include "ui/main_dialog.h"

namespace {

constexpr double kTrackWidth = 1;
constexpr int kTrackOpacity = 255;
// Pieces wholly beyond an edge by more than this are not handed to the
// drawing at all: a zoomed view would otherwise stroke every storm on Earth.
constexpr double kOffCanvasMargin = 4;

// The filter as the controls show it at this redraw.
CycloneFilter ReadCycloneFilter(const ZonalisDialog& dialog, const ZonalisConfigDialog& config) {
  CycloneFilter f;
  f.month = dialog.m_monthSlider->GetValue();
  f.start = config.m_startDate->GetValue();
  f.end = config.m_endDate->GetValue();
  f.elNino = config.m_elNino->GetValue();
  f.laNina = config.m_laNina->GetValue();
  f.neutral = config.m_neutral->GetValue();
  f.notAvailable = config.m_notAvailable->GetValue();
  f.tropical = config.m_tropical->GetValue();
  f.subTropical = config.m_subTropical->GetValue();
  f.extraTropical = config.m_extraTropical->GetValue();
  f.remanent = config.m_remanent->GetValue();
  f.minWindSpeed = config.m_minWindSpeed->GetValue();
  f.maxPressure = config.m_maxPressure->GetValue();
  return f;
}

}  // namespace

void ZonalisOverlayEngine::DrawCyclones(PlugIn_ViewPort* vp) {
  if (!vp || !m_dialog || !m_dialog->m_configDialog) return;
  // Later basins lie on top.
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
    wxCheckBox* box = m_dialog->m_configDialog->BasinCheckBox(basin);
    if (box && box->GetValue()) DrawCycloneBasin(CycloneBasin(basin), vp);
  }
}

void ZonalisOverlayEngine::DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp) {
  if (!vp || !m_dialog || !m_dialog->m_configDialog) return;
  if (basin < 0 || basin >= CYCLONE_BASIN_COUNT) return;
  const CycloneFilter filter = ReadCycloneFilter(*m_dialog, *m_dialog->m_configDialog);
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
