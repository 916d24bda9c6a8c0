// Historical cyclone tracks, filtered by the Cyclones page and the month.
#include <wx/colour.h>

#include <algorithm>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/cyclone_filter.h"
#include "render/geometry/cyclone_markers.h"
#include "render/geometry/track_polylines.h"
#include "settings/view_settings.h"

namespace zonalis {

namespace {

constexpr double kTrackWidth = 1;
constexpr int kTrackOpacity = 255;
// Pieces wholly beyond an edge by more than this are not handed to the
// drawing at all: a zoomed view would otherwise stroke every storm on Earth.
constexpr double kOffCanvasMargin = 4;
// Points nearer than this to the last one kept cannot be told apart on the
// screen (pixels).
constexpr double kMergeDistance = 1;

}  // namespace

void ZonalisOverlayEngine::DrawCyclones(PlugIn_ViewPort* vp) {
  if (!vp || !m_view.Current().configuration) return;
  m_render.m_trackStarts.clear();
  // Later basins lie on top.
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (m_view.Current().basins[basin]) DrawCycloneBasin(CycloneBasin(basin), vp);
}

void ZonalisOverlayEngine::DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp) {
  if (!vp) return;
  const zonalis::ViewSettings& view = m_view.Current();
  if (!view.configuration) return;
  const int index = static_cast<int>(basin);
  if (index < 0 || index >= CYCLONE_BASIN_COUNT) return;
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
  // Pieces are joined into polylines by colour and each colour is stroked
  // once, with points closer than a pixel merged: a stroke per piece made a
  // world view of every storm cost ten frames. Colours come from a few
  // hundred (type, intensity) pairs, so the groups stay few.
  zonalis::TrackPolylines tracks(kMergeDistance);
  // Storms wholly north or south of the view are passed over before their
  // points are filtered and projected; the margin is several pixels.
  const double lonSpan = vp->lonMax - vp->lonMin;
  const double margin =
      vp->canvasWidth > 0 && lonSpan > 0 ? std::max(1.0, 8 * lonSpan / vp->canvasWidth) : 1e9;
  for (const Cyclone& storm : m_cyclones[index]) {
    if (zonalis::TrackBeyondLatitudes(storm, vp->latMin - margin, vp->latMax + margin)) continue;
    pieces.clear();
    BuildCycloneTrack(storm, filter, m_elNinoYears, vp->centreLon, project, &cache, &pieces);
    if (pieces.empty()) continue;
    const TrackPiece firstPiece = pieces.front();
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [vp](const TrackPiece& t) {
                                  return PieceOffCanvas(t, vp->canvasWidth, vp->canvasHeight,
                                                        kOffCanvasMargin);
                                }),
                 pieces.end());
    const CycloneState* first = nullptr;
    int year = 0;
    // The first piece begins at the first point shown, already projected
    // on the side of the view the track is drawn on.
    if (zonalis::FirstShownPoint(storm, filter, m_elNinoYears, &cache, &first, &year))
      m_render.m_trackStarts.push_back(zonalis::TrackStart{firstPiece.x1, firstPiece.y1, year,
                                                           !pieces.empty(), firstPiece.red,
                                                           firstPiece.green, firstPiece.blue});
    tracks.AddStorm(pieces);
  }
  for (uint32_t key : tracks.ColourOrder()) {
    const wxColour colour((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    DrawOverlayPolylines(tracks.Lines(key), colour, kTrackOpacity, kTrackWidth);
  }
}

}  // namespace zonalis
