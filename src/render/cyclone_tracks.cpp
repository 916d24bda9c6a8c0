// Historical cyclone tracks, filtered by the Cyclones page and the month.
#define GL_GLEXT_PROTOTYPES 1
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/parallel_parts.h"
#include "engine/overlay_engine.h"
#include "render/geometry/cyclone_filter.h"
#include "render/geometry/cyclone_markers.h"
#include "render/geometry/mercator_pixels.h"
#include "render/geometry/track_polylines.h"
#include "render/gl_headers.h"
#include "render/track_bitmap.h"
#include "render/view_keys.h"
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

// The polylines by colour and the track starts of one basin in a view;
// `project` gives the whole pixel of a shown point.
template <typename Project>
void ProjectTracks(const std::vector<Cyclone>& storms, const zonalis::ShownTracks& shown,
                   const PlugIn_ViewPort* vp, Project&& project, zonalis::TrackPolylines* lines,
                   std::vector<zonalis::TrackStart>* starts) {
  std::vector<TrackPiece> pieces;
  // Pieces are joined into polylines by colour and each colour is stroked
  // once, with points closer than a pixel merged: a stroke per piece made a
  // world view of every storm cost ten frames. Colours come from a few
  // hundred (type, intensity) pairs, so the groups stay few.
  lines->Reset(kMergeDistance);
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

// The raster's inked squares, joined along each row of them.
std::vector<wxRect> InkedRuns(const zonalis::TrackRaster& raster) {
  std::vector<wxRect> runs;
  constexpr int kTile = zonalis::TrackRaster::kTile;
  for (int row = 0; row < raster.TileRows(); ++row)
    for (int column = 0; column < raster.TileColumns();) {
      if (!raster.TileInked(column, row)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < raster.TileColumns() && raster.TileInked(column, row)) ++column;
      const int x = first * kTile, y = row * kTile;
      runs.emplace_back(x, y, std::min(raster.Width(), column * kTile) - x,
                        std::min(raster.Height(), y + kTile) - y);
    }
  return runs;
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

// Whether the context's OpenGL has a feature that came with version
// `major`, or before it with the named extension.
bool GLHas(int major, const char* extension) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return false;
  if (std::atoi(version) >= major) return true;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, extension);
}

// Framebuffer objects came with OpenGL 3.0 and, before it, an extension.
bool FramebuffersAvailable() { return GLHas(3, "GL_ARB_framebuffer_object"); }

// A texture the size of the canvas needs sizes other than powers of two.
bool GLTexturesOfAnySize() { return GLHas(2, "GL_ARB_texture_non_power_of_two"); }

}  // namespace

void ZonalisOverlayEngine::DrawCyclones(PlugIn_ViewPort* vp) {
  if (!vp || !m_view.Current().configuration) return;
  m_render.m_trackStarts.clear();
  bool remade = false;
  unsigned basins = 0;
  const bool mercator = !m_render.m_hostProjection && HostAgreesWithMercator(vp);
  std::vector<CycloneBasin> moved;
  // Every point of every storm goes into the fingerprints: a basin a thread.
  // (The settings are read from the dialogs, on this thread only.)
  bool shown[CYCLONE_BASIN_COUNT];
  const bool* const ticked = m_view.Current().basins;
  std::copy(ticked, ticked + CYCLONE_BASIN_COUNT, shown);
  uint64_t dataKeys[CYCLONE_BASIN_COUNT] = {};
  zonalis::WorkerPool& workers = TrackWorkers();
  const int threads = workers.Workers() + 1;
  workers.ForEachPart(CYCLONE_BASIN_COUNT, 1, threads, [&](int, size_t begin, size_t end) {
    for (size_t basin = begin; basin < end; ++basin)
      if (shown[basin]) dataKeys[basin] = zonalis::CycloneDataFingerprint(m_cyclones[basin]);
  });
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (shown[basin] && RefreshShownTracks(CycloneBasin(basin), vp, mercator, dataKeys[basin])) {
      basins |= 1u << basin;
      const zonalis::BasinTrackCache& cache = m_render.m_trackCache[basin];
      if (!cache.linesValid || !SameView(cache.view, *vp)) moved.push_back(CycloneBasin(basin));
    }
  // Projected here, the basins share nothing and go on threads; through the
  // host, one call at a time, as the host expects.
  workers.ForEachPart(moved.size(), 1, mercator ? threads : 1, [&](int, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) ProjectCycloneBasin(moved[i], vp, mercator);
  });
  remade = !moved.empty();
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (basins & (1u << basin))
      m_render.m_trackStarts.insert(m_render.m_trackStarts.end(),
                                    m_render.m_trackCache[basin].starts.begin(),
                                    m_render.m_trackCache[basin].starts.end());
  if (remade) m_render.m_trackRaster.valid = false;
  zonalis::TrackLayer& layer = m_render.m_trackLayer;
  wxDC* const dc = m_render.m_dc;
  m_render.m_dotsInLayer = false;
  // A still chart redrawn (a cursor, another overlay, the host's own
  // refresh) lays the layer over instead of stroking tens of thousands of
  // pieces again. It is made on the second frame of a view, so a moving
  // chart pays nothing for it.
  if (!remade && basins && LayerFits(dc, vp->canvasWidth, vp->canvasHeight)) {
    if (!layer.valid || layer.basins != basins || layer.width != vp->canvasWidth ||
        layer.height != vp->canvasHeight)
      layer.valid = MakeTrackLayer(basins, vp);
    if (layer.valid) {
      dc->GetGraphicsContext()->DrawBitmap(layer.bitmap, 0, 0, layer.width, layer.height);
      m_render.m_dotsInLayer = true;
      return;
    }
  } else if (layer.valid) {
    layer = zonalis::TrackLayer();
  }
  zonalis::GLTrackLayer& glLayer = m_render.m_glTrackLayer;
  if (!dc && !remade && basins) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!glLayer.valid || glLayer.basins != basins ||
        !std::equal(viewport, viewport + 4, glLayer.viewport))
      glLayer.valid = MakeGLTrackLayer(basins, viewport, vp);
    if (glLayer.valid) {
      DrawGLTrackLayer();
      m_render.m_dotsInLayer = true;
      return;
    }
  } else {
    glLayer.valid = false;
  }
  m_render.m_dotsInLayer = DrawTrackLines(basins, vp);
}

bool ZonalisOverlayEngine::RasteriseTracks(unsigned basins, PlugIn_ViewPort* vp, bool smooth) {
  const int width = vp->canvasWidth, height = vp->canvasHeight;
  zonalis::TrackRasterCache& cache = m_render.m_trackRaster;
  const zonalis::TrackRaster::Edges edges =
      smooth ? zonalis::TrackRaster::Edges::kSmooth : zonalis::TrackRaster::Edges::kHard;
  if (cache.valid && cache.basins == basins && cache.raster.Width() == width &&
      cache.raster.Height() == height && cache.raster.EdgesOf() == edges)
    return true;
  cache.valid = cache.bitmapValid = cache.textureValid = false;
  if (width <= 0 || height <= 0) return false;
  cache.raster.Reset(width, height, edges);
  // A context strokes at whole pixels; OpenGL at the points themselves.
  auto at = [smooth](double v) {
    return smooth || !std::isfinite(v) ? v : static_cast<double>(static_cast<long long>(v));
  };
  // The order strokes would take: basin, colour as it first appeared, piece;
  // each colour's share of the list is known beforehand, so the colours are
  // written on threads.
  struct Colour {
    const zonalis::PolylineSet* set;
    uint32_t key;
    size_t first;  // its first piece
  };
  std::vector<Colour> colours;
  size_t count = 0;
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
    if (!(basins & (1u << basin))) continue;
    const zonalis::TrackPolylines& lines = m_render.m_trackCache[basin].lines;
    for (uint32_t key : lines.ColourOrder()) {
      const zonalis::PolylineSet& set = lines.Lines(key);
      colours.push_back({&set, key, count});
      count += set.points.size() - set.Count();
    }
  }
  std::vector<zonalis::TrackRaster::Piece>& pieces = m_render.m_trackRasterPieces;
  pieces.resize(count);
  zonalis::WorkerPool& workers = TrackWorkers();
  const int threads = workers.Workers() + 1;
  workers.ForEachPart(colours.size(), 1, threads, [&](int, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) {
      const zonalis::PolylineSet& set = *colours[c].set;
      const uint32_t key = colours[c].key;
      const unsigned char red = (key >> 16) & 0xFF, green = (key >> 8) & 0xFF, blue = key & 0xFF;
      zonalis::TrackRaster::Piece* out = pieces.data() + colours[c].first;
      for (size_t i = 0; i < set.Count(); ++i)
        for (size_t k = set.Begin(i) + 1; k < set.End(i); ++k) {
          const zonalis::PolylinePoint &a = set.points[k - 1], &b = set.points[k];
          *out++ = {at(a.x), at(a.y), at(b.x), at(b.y), red, green, blue};
        }
    }
  });
  // Bands of rows on a few threads: the chart is moving, and the drawing of
  // a frame is all that is left to do.
  cache.raster.DrawLines(pieces, threads, &workers);
  // The dots follow, as the context would fill and rim them, or as
  // OpenGL fills their polygons: a dot a fill and a stroke cost a moving
  // chart more than its lines, and OpenGL's tens of thousands of small
  // triangles nearly as much.
  cache.dots = !smooth || !m_render.m_dotsByOpenGL;
  if (cache.dots) {
    zonalis::TrackMarkerStyle style;
    const zonalis::TrackMarkers markers = PlaceCycloneMarkers(vp, &style);
    std::vector<std::pair<double, double>>& corners = m_render.m_dotPolygon;
    corners.clear();
    const std::vector<std::pair<double, double>>& rim = zonalis::TrackDotRim();
    for (size_t i = 0; i + 1 < rim.size(); ++i)
      corners.emplace_back(style.dotRadius * rim[i].first, style.dotRadius * rim[i].second);
    for (const zonalis::TrackDot& dot : markers.dots) {
      const zonalis::TrackStart& s = m_render.m_trackStarts[dot.track];
      if (!std::isfinite(dot.x) || !std::isfinite(dot.y)) continue;
      if (smooth)
        cache.raster.DrawPolygon(dot.x, dot.y, corners, s.red, s.green, s.blue);
      else
        cache.raster.DrawDot(double(std::lround(dot.x)), double(std::lround(dot.y)),
                             double(std::lround(style.dotRadius)) + 0.5, s.red, s.green, s.blue);
    }
  }
  cache.basins = basins;
  cache.valid = true;
  return true;
}

bool ZonalisOverlayEngine::DrawTrackLines(unsigned basins, PlugIn_ViewPort* vp) {
  const int width = vp ? vp->canvasWidth : 0, height = vp ? vp->canvasHeight : 0;
  wxDC* const dc = m_render.m_dc;
  zonalis::TrackRasterCache& cache = m_render.m_trackRaster;
  const bool ours = !m_render.m_strokeTracks;
  if (ours && dc && LayerFits(dc, width, height) && RasteriseTracks(basins, vp, false)) {
    const zonalis::TrackRaster& raster = cache.raster;
    if (raster.Empty()) return cache.dots;
    const int top = raster.Top(), rows = raster.Bottom() - raster.Top() + 1;
    const uint8_t* const from = raster.Pixels().data() + size_t(top) * width * 4;
    if (!cache.bitmapValid) {
      // Straight into the renderer's own pixels where it lets us.
      cache.bitmap = zonalis::SurfaceBitmap(dc->GetGraphicsContext(), from, width, rows,
                                            &cache.words, &TrackWorkers());
      cache.bitmapValid = !cache.bitmap.IsNull();
    }
    if (!cache.bitmapValid) {
      // The image takes plain colours; only the dots' rims are partly
      // covered. Kept while its size holds (a pan keeps the inked rows).
      wxImage& image = cache.image;
      if (!image.IsOk() || image.GetWidth() != width || image.GetHeight() != rows) {
        image = wxImage(width, rows, false);
        if (image.IsOk()) image.InitAlpha();
      }
      if (image.IsOk() && image.HasAlpha()) {
        unsigned char* const rgb = image.GetData();
        unsigned char* const alpha = image.GetAlpha();
        const size_t count = size_t(width) * size_t(rows);
        TrackWorkers().ForEachPart(
            count, 4096, TrackWorkers().Workers() + 1, [&](int, size_t begin, size_t end) {
              zonalis::UnpremultiplyPixels(from + 4 * begin, end - begin, rgb + 3 * begin, alpha + begin);
            });
        cache.bitmap = dc->GetGraphicsContext()->CreateBitmapFromImage(image);
        cache.bitmapValid = !cache.bitmap.IsNull();
      }
    }
    if (cache.bitmapValid) {
      dc->GetGraphicsContext()->DrawBitmap(cache.bitmap, 0, top, width, rows);
      return cache.dots;
    }
  } else if (ours && !dc && GLTexturesOfAnySize() && RasteriseTracks(basins, vp, true)) {
    const zonalis::TrackRaster& raster = cache.raster;
    if (raster.Empty()) return cache.dots;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!cache.texture) {
      GLuint name = 0;
      glGenTextures(1, &name);
      cache.texture = name;
    }
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    if (!cache.textureValid) {
      // The texture is made once for the canvas; a frame sends only the
      // rows it inked.
      if (cache.textureWidth != width || cache.textureHeight != height) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        cache.textureWidth = width;
        cache.textureHeight = height;
      }
      // Only the inked squares, as runs along each row of them: the rest of
      // the texture is never laid over.
      glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      cache.inked = InkedRuns(raster);
      for (const wxRect& r : cache.inked)
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        raster.Pixels().data() + (size_t(r.y) * width + r.x) * 4);
      glPopClientAttrib();
      cache.textureValid = glGetError() == GL_NO_ERROR;
      if (!cache.textureValid) cache.textureWidth = cache.textureHeight = 0;
    }
    if (cache.textureValid) {
      // Laid over in the host's matrices, where the strokes would have gone;
      // premultiplied, which also gathers coverage right in a clear layer.
      glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
      glDisable(GL_TEXTURE_RECTANGLE_ARB);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glBegin(GL_QUADS);
      for (const wxRect& r : cache.inked) {
        const double s0 = double(r.x) / width, s1 = double(r.x + r.width) / width;
        const double t0 = double(r.y) / height, t1 = double(r.y + r.height) / height;
        glTexCoord2d(s0, t0);
        glVertex2i(r.x, r.y);
        glTexCoord2d(s1, t0);
        glVertex2i(r.x + r.width, r.y);
        glTexCoord2d(s1, t1);
        glVertex2i(r.x + r.width, r.y + r.height);
        glTexCoord2d(s0, t1);
        glVertex2i(r.x, r.y + r.height);
      }
      glEnd();
      glPopAttrib();
    }
    glBindTexture(GL_TEXTURE_2D, bound);
    if (cache.textureValid) return cache.dots;
  }
  // Later basins lie on top.
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin)
    if (basins & (1u << basin)) StrokeCycloneBasin(CycloneBasin(basin));
  return false;
}

bool ZonalisOverlayEngine::MakeTrackLayer(unsigned basins, PlugIn_ViewPort* vp) {
  const int width = vp->canvasWidth, height = vp->canvasHeight;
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
    if (!DrawTrackLines(basins, vp)) {
      zonalis::TrackMarkerStyle style;
      DrawTrackDots(PlaceCycloneMarkers(vp, &style));
    }
    m_render.m_dc = dc;
  }
  zonalis::TrackLayer& layer = m_render.m_trackLayer;
  layer.bitmap = dc->GetGraphicsContext()->CreateBitmap(bitmap);
  layer.basins = basins;
  layer.width = width;
  layer.height = height;
  return !layer.bitmap.IsNull();
}

bool ZonalisOverlayEngine::MakeGLTrackLayer(unsigned basins, const int viewport[4],
                                            PlugIn_ViewPort* vp) {
  const int width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0 || !FramebuffersAvailable()) return false;
  zonalis::GLTrackLayer& layer = m_render.m_glTrackLayer;
  GLint drawBinding = 0, readBinding = 0, texture2d = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
  if (!layer.texture || layer.width != width || layer.height != height) {
    if (!layer.texture) {
      GLuint name = 0;
      glGenTextures(1, &name);
      layer.texture = name;
    }
    glBindTexture(GL_TEXTURE_2D, layer.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    layer.width = width;
    layer.height = height;
  }
  if (!layer.framebuffer) {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    layer.framebuffer = name;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, layer.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer.texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The host's matrices map the chart onto its viewport; the same
    // viewport at the layer's corner puts every pixel where it will be
    // laid back.
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT |
                 GL_CURRENT_BIT | GL_LINE_BIT | GL_HINT_BIT);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m_render.m_glLayerTarget = true;
    if (!DrawTrackLines(basins, vp)) {
      zonalis::TrackMarkerStyle style;
      DrawTrackDots(PlaceCycloneMarkers(vp, &style));
    }
    m_render.m_glLayerTarget = false;
    glPopAttrib();
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawBinding);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readBinding);
  glBindTexture(GL_TEXTURE_2D, texture2d);
  if (!complete) return false;
  layer.basins = basins;
  std::copy(viewport, viewport + 4, layer.viewport);
  return true;
}

void ZonalisOverlayEngine::DrawGLTrackLayer() {
  const zonalis::GLTrackLayer& layer = m_render.m_glTrackLayer;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, layer.texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The whole viewport, texel for pixel.
  glBegin(GL_QUADS);
  glTexCoord2i(0, 0);
  glVertex2i(-1, -1);
  glTexCoord2i(1, 0);
  glVertex2i(1, -1);
  glTexCoord2i(1, 1);
  glVertex2i(1, 1);
  glTexCoord2i(0, 1);
  glVertex2i(-1, 1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void ZonalisOverlayEngine::ReleaseGLTrackLayer() {
  zonalis::GLTrackLayer& layer = m_render.m_glTrackLayer;
  if (layer.framebuffer) {
    GLuint name = layer.framebuffer;
    glDeleteFramebuffers(1, &name);
  }
  if (layer.texture) {
    GLuint name = layer.texture;
    glDeleteTextures(1, &name);
  }
  layer = zonalis::GLTrackLayer();
  zonalis::TrackRasterCache& raster = m_render.m_trackRaster;
  if (raster.texture) {
    GLuint name = raster.texture;
    glDeleteTextures(1, &name);
  }
  raster.texture = 0;
  raster.textureValid = false;
  raster.textureWidth = raster.textureHeight = 0;
}

bool ZonalisOverlayEngine::PrepareCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp) {
  const bool mercator = vp && !m_render.m_hostProjection && HostAgreesWithMercator(vp);
  const int index = static_cast<int>(basin);
  if (index < 0 || index >= CYCLONE_BASIN_COUNT ||
      !RefreshShownTracks(basin, vp, mercator, zonalis::CycloneDataFingerprint(m_cyclones[index])))
    return false;
  zonalis::BasinTrackCache& cache = m_render.m_trackCache[index];
  const bool remake = !cache.linesValid || !SameView(cache.view, *vp);
  if (remake) ProjectCycloneBasin(basin, vp, mercator);
  m_render.m_trackStarts.insert(m_render.m_trackStarts.end(), cache.starts.begin(),
                                cache.starts.end());
  return remake;
}

bool ZonalisOverlayEngine::RefreshShownTracks(CycloneBasin basin, PlugIn_ViewPort* vp,
                                              bool mercator, uint64_t dataKey) {
  if (!vp) return false;
  const zonalis::ViewSettings& view = m_view.Current();
  if (!view.configuration) return false;
  const int index = static_cast<int>(basin);
  if (index < 0 || index >= CYCLONE_BASIN_COUNT) return false;
  zonalis::BasinTrackCache& cache = m_render.m_trackCache[index];
  // The filter as the dialogs show it at this redraw.
  const CycloneFilter& filter = view.cycloneFilter;
  const std::vector<Cyclone>& storms = m_cyclones[index];
  const uint64_t filterKey = zonalis::CycloneFilterFingerprint(filter, m_elNinoYears);
  if (!cache.shownValid || cache.dataFingerprint != dataKey ||
      cache.filterFingerprint != filterKey) {
    zonalis::CollectShownTracks(storms, filter, m_elNinoYears, &cache.shown);
    cache.dataFingerprint = dataKey;
    cache.filterFingerprint = filterKey;
    cache.shownValid = true;
    cache.northingsValid = false;
    cache.linesValid = false;
  }
  if (mercator && !cache.northingsValid) {
    cache.northings.resize(cache.shown.points.size());
    for (size_t i = 0; i < cache.shown.points.size(); ++i)
      cache.northings[i] = zonalis::MercatorNorthing(cache.shown.points[i].lat);
    cache.northingsValid = true;
  }
  return true;
}

void ZonalisOverlayEngine::ProjectCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp,
                                               bool mercator) {
  const int index = static_cast<int>(basin);
  zonalis::BasinTrackCache& cache = m_render.m_trackCache[index];
  const std::vector<Cyclone>& storms = m_cyclones[index];
  if (mercator && cache.northingsValid) {
    const zonalis::MercatorView view = MercatorViewOf(*vp);
    const double centreNorthing = zonalis::MercatorNorthing(vp->centreLat);
    const zonalis::ShownPoint* const first = cache.shown.points.data();
    const double* const northings = cache.northings.data();
    auto project = [&](const zonalis::ShownPoint& point, double* x, double* y) {
      zonalis::MercatorPixel(view, centreNorthing, northings[&point - first], point.lon, x, y);
    };
    ProjectTracks(storms, cache.shown, vp, project, &cache.lines, &cache.starts);
  } else {
    auto project = [vp](double lat, double lon, double* x, double* y) {
      wxPoint p;
      GetCanvasPixLL(vp, &p, lat, lon);
      *x = p.x;
      *y = p.y;
    };
    ProjectTracks(storms, cache.shown, vp, project, &cache.lines, &cache.starts);
  }
  cache.view = *vp;
  cache.linesValid = true;
}

zonalis::WorkerPool& ZonalisOverlayEngine::TrackWorkers() {
  if (!m_render.m_workers)
    m_render.m_workers = std::make_unique<zonalis::WorkerPool>(zonalis::LoadWorkerThreads(0));
  return *m_render.m_workers;
}

bool ZonalisOverlayEngine::HostAgreesWithMercator(PlugIn_ViewPort* vp) {
  if (!IsNorthUpMercator(*vp)) {
    m_render.m_mercatorChecked = m_render.m_mercatorAgrees = false;
    return false;
  }
  if (!m_render.m_mercatorChecked || !SameView(m_render.m_mercatorView, *vp)) {
    m_render.m_mercatorAgrees = zonalis::MercatorAgreement(
        MercatorViewOf(*vp), [vp](double lat, double lon, int* x, int* y) {
          wxPoint p;
          GetCanvasPixLL(vp, &p, lat, lon);
          *x = p.x;
          *y = p.y;
        });
    m_render.m_mercatorView = *vp;
    m_render.m_mercatorChecked = true;
  }
  return m_render.m_mercatorAgrees;
}

void ZonalisOverlayEngine::DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp) {
  PrepareCycloneBasin(basin, vp);
  StrokeCycloneBasin(basin);
}

void ZonalisOverlayEngine::StrokeCycloneBasin(CycloneBasin basin) {
  const int index = static_cast<int>(basin);
  if (index < 0 || index >= CYCLONE_BASIN_COUNT) return;
  const zonalis::TrackPolylines& lines = m_render.m_trackCache[index].lines;
  for (uint32_t key : lines.ColourOrder()) {
    const wxColour colour((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    DrawOverlayPolylines(lines.Lines(key), colour, kTrackOpacity, kTrackWidth);
  }
}

}  // namespace zonalis
