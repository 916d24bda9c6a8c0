// Historical cyclone tracks, filtered by the Cyclones page and the month.
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/cyclone_filter.h"
#include "render/geometry/cyclone_markers.h"
#include "render/geometry/track_polylines.h"
#include "settings/view_settings.h"

namespace {

constexpr double kTrackWidth = 1;
constexpr int kTrackOpacity = 255;
// Pieces wholly beyond an edge by more than this are not handed to the
// drawing at all: a zoomed view would otherwise stroke every storm on Earth.
constexpr double kOffCanvasMargin = 4;
// Points nearer than this to the last one kept cannot be told apart on the
// screen (pixels).
constexpr double kMergeDistance = 1;

// Every field the projection may read.
bool SameView(const PlugIn_ViewPort& a, const PlugIn_ViewPort& b) {
  return a.centreLat == b.centreLat && a.centreLon == b.centreLon &&
         a.viewScalePpm == b.viewScalePpm && a.skew == b.skew && a.rotation == b.rotation &&
         a.chartScale == b.chartScale && a.canvasWidth == b.canvasWidth &&
         a.canvasHeight == b.canvasHeight && a.viewRectWidth == b.viewRectWidth &&
         a.viewRectHeight == b.viewRectHeight && a.latMin == b.latMin && a.latMax == b.latMax &&
         a.lonMin == b.lonMin && a.lonMax == b.lonMax && a.bValid == b.bValid &&
         a.projection == b.projection;
}

// The polylines by colour and the track starts of one basin in a view.
void ProjectTracks(const std::vector<Cyclone>& storms, const zonalis::ShownTracks& shown,
                   PlugIn_ViewPort* vp, zonalis::TrackPolylines* lines,
                   std::vector<zonalis::TrackStart>* starts) {
  auto project = [vp](double lat, double lon, double* x, double* y) {
    wxPoint p;
    GetCanvasPixLL(vp, &p, lat, lon);
    *x = p.x;
    *y = p.y;
  };
  std::vector<TrackPiece> pieces;
  // Pieces are joined into polylines by colour and each colour is stroked
  // once, with points closer than a pixel merged: a stroke per piece made a
  // world view of every storm cost ten frames. Colours come from a few
  // hundred (type, intensity) pairs, so the groups stay few.
  *lines = zonalis::TrackPolylines(kMergeDistance);
  starts->clear();
  // Storms wholly north or south of the view are passed over before their
  // points are projected; the margin is several pixels.
  const double lonSpan = vp->lonMax - vp->lonMin;
  const double margin =
      vp->canvasWidth > 0 && lonSpan > 0 ? std::max(1.0, 8 * lonSpan / vp->canvasWidth) : 1e9;
  for (const zonalis::ShownTracks::Storm& storm : shown.storms) {
    if (zonalis::TrackBeyondLatitudes(storms[storm.index], vp->latMin - margin,
                                      vp->latMax + margin))
      continue;
    pieces.clear();
    zonalis::BuildShownTrack(shown.points.data() + storm.begin, storm.end - storm.begin,
                             vp->centreLon, project, &pieces);
    if (pieces.empty()) continue;
    const TrackPiece firstPiece = pieces.front();
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [vp](const TrackPiece& t) {
                                  return PieceOffCanvas(t, vp->canvasWidth, vp->canvasHeight,
                                                        kOffCanvasMargin);
                                }),
                 pieces.end());
    // The first piece begins at the first point shown, already projected
    // on the side of the view the track is drawn on.
    starts->push_back(zonalis::TrackStart{firstPiece.x1, firstPiece.y1, storm.year, !pieces.empty(),
                                          firstPiece.red, firstPiece.green, firstPiece.blue});
    lines->AddStorm(pieces);
  }
}

// A layer the size of the view can stand in for strokes on this context only
// when the context draws in plain pixels of that view.
bool LayerFits(wxDC* dc, int width, int height) {
  if (!dc || !dc->GetGraphicsContext() || width <= 0 || height <= 0) return false;
  if (dc->GetSize() != wxSize(width, height)) return false;
  double sx = 0, sy = 0;
  dc->GetUserScale(&sx, &sy);
  if (sx != 1 || sy != 1 || dc->GetContentScaleFactor() != 1) return false;
  if (dc->GetDeviceOrigin() != wxPoint(0, 0) || dc->GetLogicalOrigin() != wxPoint(0, 0))
    return false;
  return dc->GetGraphicsContext()->GetTransform().IsIdentity();
}

}  // namespace

void ZonalisOverlayEngine::DrawCyclones(PlugIn_ViewPort* vp) {
  if (!vp || !m_view.Current().configuration) return;
  m_render.m_trackStarts.clear();
  bool remade = false;
  unsigned basins = 0;
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (m_view.Current().basins[basin]) {
      basins |= 1u << basin;
      remade = PrepareCycloneBasin(CycloneBasin(basin), vp) || remade;
    }
  zonalis::TrackLayer& layer = m_render.m_trackLayer;
  wxDC* const dc = m_render.m_dc;
  // A still chart redrawn (a cursor, another overlay, the host's own
  // refresh) lays the layer over instead of stroking tens of thousands of
  // pieces again. It is made on the second frame of a view, so a moving
  // chart pays nothing for it.
  if (!remade && basins && LayerFits(dc, vp->canvasWidth, vp->canvasHeight)) {
    if (!layer.valid || layer.basins != basins || layer.width != vp->canvasWidth ||
        layer.height != vp->canvasHeight)
      layer.valid = MakeTrackLayer(basins, vp->canvasWidth, vp->canvasHeight);
    if (layer.valid) {
      dc->GetGraphicsContext()->DrawBitmap(layer.bitmap, 0, 0, layer.width, layer.height);
      return;
    }
  } else if (layer.valid) {
    layer = zonalis::TrackLayer();
  }
  // Later basins lie on top.
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (basins & (1u << basin)) StrokeCycloneBasin(CycloneBasin(basin));
}

bool ZonalisOverlayEngine::MakeTrackLayer(unsigned basins, int width, int height) {
  wxDC* const dc = m_render.m_dc;
  if (!dc || !dc->GetGraphicsContext() || width <= 0 || height <= 0) return false;
  wxImage clear(width, height);
  // Transparent everywhere; the image takes the block over.
  auto* alpha = static_cast<unsigned char*>(std::calloc(size_t(width) * size_t(height), 1));
  if (!alpha) return false;
  clear.SetAlpha(alpha);
  wxBitmap bitmap(clear, 32);
  if (!bitmap.IsOk()) return false;
  {
    wxMemoryDC layerContext(bitmap);
    if (!layerContext.IsOk() || !layerContext.GetGraphicsContext()) return false;
    m_render.m_dc = &layerContext;
    for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
      if (basins & (1u << basin)) StrokeCycloneBasin(CycloneBasin(basin));
    m_render.m_dc = dc;
  }
  zonalis::TrackLayer& layer = m_render.m_trackLayer;
  layer.bitmap = dc->GetGraphicsContext()->CreateBitmap(bitmap);
  layer.basins = basins;
  layer.width = width;
  layer.height = height;
  return !layer.bitmap.IsNull();
}

bool ZonalisOverlayEngine::PrepareCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp) {
  if (!vp) return false;
  const zonalis::ViewSettings& view = m_view.Current();
  if (!view.configuration) return false;
  if (basin < 0 || basin >= CYCLONE_BASIN_COUNT) return false;
  zonalis::BasinTrackCache& cache = m_render.m_trackCache[basin];
  // The filter as the dialogs show it at this redraw.
  const CycloneFilter& filter = view.cycloneFilter;
  const std::vector<Cyclone>& storms = m_cyclones[basin];
  const uint64_t dataKey = zonalis::CycloneDataFingerprint(storms);
  const uint64_t filterKey = zonalis::CycloneFilterFingerprint(filter, m_elNinoYears);
  if (!cache.shownValid || cache.dataFingerprint != dataKey ||
      cache.filterFingerprint != filterKey) {
    zonalis::CollectShownTracks(storms, filter, m_elNinoYears, &cache.shown);
    cache.dataFingerprint = dataKey;
    cache.filterFingerprint = filterKey;
    cache.shownValid = true;
    cache.linesValid = false;
  }
  const bool remake = !cache.linesValid || !SameView(cache.view, *vp);
  if (remake) {
    ProjectTracks(storms, cache.shown, vp, &cache.lines, &cache.starts);
    cache.view = *vp;
    cache.linesValid = true;
  }
  m_render.m_trackStarts.insert(m_render.m_trackStarts.end(), cache.starts.begin(),
                                cache.starts.end());
  return remake;
}

void ZonalisOverlayEngine::StrokeCycloneBasin(CycloneBasin basin) {
  if (basin < 0 || basin >= CYCLONE_BASIN_COUNT) return;
  const zonalis::TrackPolylines& lines = m_render.m_trackCache[basin].lines;
  for (uint32_t key : lines.ColourOrder()) {
    const wxColour colour((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    DrawOverlayPolylines(lines.Lines(key), colour, kTrackOpacity, kTrackWidth);
  }
}
