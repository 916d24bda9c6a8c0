// What drawing keeps: the context of the redraw in progress, and the
// textures, label images and notice made once and reused frame after frame.
// The engine owns one; its destructor hands the textures back.
#ifndef ZONALIS_RENDER_RENDER_STATE_H
#define ZONALIS_RENDER_RENDER_STATE_H

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/string.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "plotara/plugin.h"
#include "render/geometry/colour_legend.h"
#include "render/geometry/cyclone_markers.h"
#include "render/geometry/track_polylines.h"
#include "render/geometry/track_raster.h"
#include "render/geometry/worker_pool.h"
#include "zonalis_types.h"

namespace zonalis {

// One cached colour-overlay texture (0 = not built yet).
struct OverlayTexture {
  unsigned int textureName = 0;
  int lastColumn = 0;
  int height = 0;
  // Set while its build runs: a redraw nested in the build's progress dialog
  // neither starts a second build nor draws the half-made texture.
  bool building = false;
};

// A number label uploaded once as an OpenGL texture of its own.
struct NumberLabelTexture {
  unsigned int name = 0;
  int width = 0;
  int height = 0;
};

// Uploads a label image (its alpha, or opaque) into a rectangle texture of
// its own; false, with texture untouched, when OpenGL gives no texture name.
bool UploadLabelTexture(const wxImage& image, NumberLabelTexture* texture);

// Number labels packed side by side into one rectangle texture, so that a
// run of labels goes out as one primitive: a draw call and a texture switch
// per label were most of what a field of figures cost in OpenGL.
struct NumberLabelAtlas {
  struct Slot {
    int left = 0, top = 0, width = 0, height = 0;
  };
  static constexpr int kSize = 1024;  // texels on a side
  unsigned int name = 0;
  int shelfLeft = 0, shelfTop = 0, shelfHeight = 0;  // the row being filled
  std::map<wxString, Slot> slots;
};

// A label to draw centred on a pixel, in a colour (OpenGL's) and with the
// value's text.
struct NumberLabelPlacement {
  int x = 0, y = 0;
  wxColour colour;
  double value = 0;
};

// One basin's tracks as the last frame drew them. The shown points hold as
// long as the storms and the filter do; the polylines and track starts as
// long as the view does too, so a redraw of an unchanged chart skips the
// filtering and the projection of every point.
struct BasinTrackCache {
  bool shownValid = false;
  uint64_t dataFingerprint = 0;
  uint64_t filterFingerprint = 0;
  ShownTracks shown;
  // The shown points' Mercator northings, made when a north-up Mercator
  // view first needs them.
  std::vector<double> northings;
  bool northingsValid = false;

  bool linesValid = false;
  PlugIn_ViewPort view;
  TrackPolylines lines{1};
  std::vector<TrackStart> starts;
};

// The tracks of every shown basin and the dots where they begin, drawn once
// onto a transparent bitmap for a drawing context to lay over the chart
// while neither the view nor the tracks change. The lines have hard edges
// and give the pixels of stroking them again; the dots' smoothed rims may
// differ by the rounding of one blend step.
struct TrackLayer {
  bool valid = false;
  unsigned basins = 0;  // bit per basin drawn into it
  int width = 0, height = 0;
  wxGraphicsBitmap bitmap;
};

// The same for OpenGL: the tracks and dots drawn into a texture through a
// framebuffer of the viewport's size, laid over with premultiplied blending.
// Smoothed lines leave partial alpha, so a pixel laid over may differ from
// stroking again by the rounding of one blend step.
struct GLTrackLayer {
  bool valid = false;
  unsigned basins = 0;
  int viewport[4] = {0, 0, 0, 0};
  unsigned int framebuffer = 0, texture = 0;
  int width = 0, height = 0;  // of the texture
};

// The track lines of every shown basin drawn by our own rasteriser, kept
// while the view and the tracks stay: hard-edged for a drawing context,
// smoothed for OpenGL. The bitmap holds its inked rows; the texture is the
// canvas, with the inked rows sent to it.
struct TrackRasterCache {
  bool valid = false;
  unsigned basins = 0;
  TrackRaster raster;
  bool dots = false;  // the track start dots are in it too
  // The pixels the bitmap is made over, where the renderer lets it be so
  // (declared first: the bitmap must go before them).
  std::vector<uint32_t> words;
  wxGraphicsBitmap bitmap;
  bool bitmapValid = false;
  wxImage image;  // the inked rows in plain colours, kept for the next frame's
  unsigned int texture = 0;
  int textureWidth = 0, textureHeight = 0;
  bool textureValid = false;
  std::vector<wxRect> inked;  // the parts of the texture this raster sent
};

struct ZonalisRenderState {
  wxDC* m_dc = nullptr;  // context of the redraw in progress; null with OpenGL
  OverlayTexture m_overlayTextures[MONTH_SLOTS][DATA_TYPE_COUNT];
  // Label images by their text, which is all an image depends on.
  std::map<wxString, wxImage> m_numberLabels;
  // The same labels made into bitmaps for drawing contexts, once each.
  std::map<wxString, wxBitmap> m_numberLabelBitmaps;
  // And as OpenGL textures, once each.
  std::map<wxString, NumberLabelTexture> m_numberLabelTextures;
  // And packed together, for labels drawn in runs.
  NumberLabelAtlas m_numberLabelAtlas;
  // The number grid's labels of an OpenGL frame, gathered for one run.
  std::vector<NumberLabelPlacement> m_numberRun;
  // The drawing-context notice box, made once for its (translated) text.
  wxBitmap m_overlayMapNotice;
  wxString m_overlayMapNoticeText;
  // The legends drawn so far, by type, month slot and unit: what each says,
  // where its parts lie in its box, and the key of its picture among the
  // labels (the whole box, made once, drawn as one picture per frame).
  struct LegendBox {
    zonalis::ColourLegend legend;
    zonalis::LegendBoxLayout layout;
    wxString pictureKey;
  };
  std::map<std::tuple<int, int, int>, LegendBox> m_legendBoxes;
  // The main dialog's place on the canvas, kept while neither it nor the
  // chart window moves: finding it asks the display server.
  struct LegendKeepOut {
    bool known = false, shown = false;
    wxRect dialog, frame;
    std::vector<zonalis::LegendRect> rects;
  } m_legendKeepOut;
  // Where each storm drawn this frame begins, gathered over every basin so
  // that its dot and year are placed against all the others.
  std::vector<zonalis::TrackStart> m_trackStarts;
  zonalis::BasinTrackCache m_trackCache[CYCLONE_BASIN_COUNT];
  zonalis::TrackLayer m_trackLayer;
  zonalis::GLTrackLayer m_glTrackLayer;
  zonalis::TrackRasterCache m_trackRaster;
  std::vector<zonalis::TrackRaster::Piece> m_trackRasterPieces;  // reused each frame
  // Threads for the tracks of a frame, made on first use.
  std::unique_ptr<zonalis::WorkerPool> m_workers;
  // Track start dots drawn by OpenGL's triangles even when the lines come
  // from the raster (to compare the two).
  bool m_dotsByOpenGL = false;
  std::vector<std::pair<double, double>> m_dotPolygon;  // a dot's corners, for the raster
  // The corners and colours of the track start dots' triangles in OpenGL.
  std::vector<double> m_dotCorners;
  std::vector<unsigned char> m_dotColours;
  // Whether the host's pixels of the last view asked about are the track
  // projection's own north-up Mercator arithmetic.
  PlugIn_ViewPort m_mercatorView;
  bool m_mercatorChecked = false, m_mercatorAgrees = false;
  // Track points projected through the host one by one, as for any other
  // projection (to compare the two).
  bool m_hostProjection = false;
  // Track lines stroked by the context or OpenGL instead of drawn by our
  // rasteriser (to compare the two).
  bool m_strokeTracks = false;
  // Set while OpenGL lines are drawn into a transparent layer.
  bool m_glLayerTarget = false;
  // The track layer laid over this frame holds the track start dots.
  bool m_dotsInLayer = false;
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_RENDER_STATE_H
