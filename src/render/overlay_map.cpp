// Colour-overlay maps: one whole-globe Mercator texture per month and data
// type, built on first use and stretched over the view at every redraw.
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/progdlg.h>
#include <wx/time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/overlay_texture_geometry.h"
#include "render/gl_headers.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {

// Builds faster than this never show a progress dialog.
constexpr long kProgressDelayMs = 1000;
constexpr int kProgressColumns = 40;
constexpr long kProgressStyle = wxPD_ELAPSED_TIME | wxPD_SMOOTH | wxPD_REMAINING_TIME;

// The quads assume a north-up Mercator view; anything else would put the
// colours in the wrong places, so such views get no map.
bool IsNorthUpMercator(const PlugIn_ViewPort& vp) {
  return vp.projection == 0 && vp.rotation == 0 && vp.skew == 0;
}

}  // namespace

void ZonalisOverlayEngine::DrawOverlayMap(int type, PlugIn_ViewPort* vp) {
  if (!vp || !IsValidDataType(type) || !m_displaySettings) return;
  const ZonalisTypeSettings& settings = (*m_displaySettings)[type];
  if (!settings.OverlayMap) return;
  const int slot = type == SEADEPTH_DATA ? 0 : m_selectedMonth;
  if (!IsValidMonth(slot)) return;

  if (m_render.m_dc) {
    DrawOverlayMapNotice(vp);
    return;
  }

  OverlayTexture& record = m_render.m_overlayTextures[slot][type];
  if (record.building) return;
  if (record.textureName == 0) BuildOverlayTexture(record, type, slot);
  DrawOverlayTexture(record, vp, settings.OverlayTransparency / 100.0);
}

namespace {

// The notice box: pink, the text 10 px in from its left edge and centred
// vertically, one pixel taller than the text.
wxBitmap MakeOverlayMapNotice(const wxString& text) {
  wxBitmap canvas(1000, 1000);
  wxMemoryDC mdc(canvas);
  mdc.Clear();
  mdc.SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                     wxEmptyString, wxFONTENCODING_DEFAULT));
  mdc.SetPen(*wxTRANSPARENT_PEN);
  mdc.SetBrush(wxBrush(wxColour(243, 47, 229, 255), wxBRUSHSTYLE_SOLID));

  wxCoord w = 0, h = 0;
  mdc.GetMultiLineTextExtent(text, &w, &h);
  const int bw = std::min(w + 20, 1000), bh = std::min(h + 2, 1000);
  mdc.DrawRectangle(0, 0, bw, bh);
  mdc.DrawLabel(text, wxRect(10, 0, bw, bh), wxALIGN_CENTER_VERTICAL);
  mdc.SelectObject(wxNullBitmap);
  return canvas.GetSubBitmap(wxRect(0, 0, bw, bh));
}

}  // namespace

void ZonalisOverlayEngine::DrawOverlayMapNotice(PlugIn_ViewPort* vp) {
  if (!m_render.m_dc || !vp) return;
  // Drawn for every type with a map at every redraw; the box only changes
  // with the text (a language switch), so it is made once per text.
  const wxString text = _("Zonalis overlay map unsupported unless OpenGL is enabled");
  if (!m_render.m_overlayMapNotice.IsOk() || text != m_render.m_overlayMapNoticeText) {
    m_render.m_overlayMapNotice = MakeOverlayMapNotice(text);
    m_render.m_overlayMapNoticeText = text;
  }
  const wxBitmap& box = m_render.m_overlayMapNotice;
  m_render.m_dc->DrawBitmap(box, (vp->canvasWidth - box.GetWidth()) / 2,
                            vp->canvasHeight - box.GetHeight() - GetChartbarHeight(), false);
}

void ZonalisOverlayEngine::BuildOverlayTexture(OverlayTexture& record, int type, int slot) {
  if (!IsValidDataType(type) || !IsValidMonth(slot)) return;
  const WindRecord* wind = m_windRecords[slot].get();
  const double density = OverlayTextureDensity(type, wind ? wind->cols : 0);
  const OverlayTextureSize size = OverlayTextureSizeFor(density);

  record.building = true;
  const wxLongLong started = wxGetLocalTimeMillis();
  std::unique_ptr<wxProgressDialog> progress;

  // The samples name the slot's month: the user may change the selected one
  // while the progress dialog lets events through, and one texture must
  // never mix two months.
  std::vector<uint8_t> texels;
  std::unique_ptr<RowLookup> rows;
  FillOverlayTexels(
      type, density, size,
      [&](double lat, const double* lons, int count, double* out) {
        if (!rows)
          rows = std::make_unique<RowLookup>(*this, ValueKind::Magnitude, type, lons, count,
                                              slot);
        rows->Row(lat, out);
      },
      [&](int x) {
        if (x % kProgressColumns != 0) return;
        if (progress) {
          progress->Update(x, wxEmptyString);
        } else if (wxGetLocalTimeMillis() - started > kProgressDelayMs && x < size.width / 2) {
          progress =
              std::make_unique<wxProgressDialog>(_("Building Overlay map"), _("Zonalis"),
                                                 size.width + 1, DialogWindow(), kProgressStyle);
        }
      },
      &texels);
  progress.reset();

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, size.width);
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, size.width, size.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, texels.data());
  glPopClientAttrib();

  record.textureName = name;
  record.lastColumn = size.width - 1;
  record.height = size.height;
  record.building = false;
}

void ZonalisOverlayEngine::DrawOverlayTexture(const OverlayTexture& record, PlugIn_ViewPort* vp,
                                              double transparency) {
  if (record.textureName == 0 || !vp || !IsNorthUpMercator(*vp)) return;

  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, record.textureName);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glDisable(GL_MULTISAMPLE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The texels hold the inverted colour: GL_BLEND with the default black
  // environment colour gives primary * (1 - texel), the map's own colour.
  glColor4d(1, 1, 1, 1 - transparency);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);

  const int width = vp->canvasWidth, height = vp->canvasHeight;
  double lat0, lon0, lat1, lon1;
  GetCanvasLLPix(vp, wxPoint(0, 0), &lat0, &lon0);
  GetCanvasLLPix(vp, wxPoint(width, height), &lat1, &lon1);
  const OverlayTexelRect r =
      OverlayTexelRectFor(record.lastColumn, record.height, lat0, lon0, lat1, lon1);

  auto corner = [](double tx, double ty, double sx, double sy) {
    glTexCoord2d(tx, ty);
    glVertex2d(sx, sy);
  };
  // A quad per copy of the world in view (two where the view crosses 0):
  // corner longitudes alone cannot place a view a whole turn wide, whose
  // two edges wrap to almost the same column.
  glBegin(GL_QUADS);
  for (const OverlayQuadColumns& q : OverlayQuadColumnsFor(record.lastColumn, lon0, lon1, width)) {
    corner(q.tx0, r.y0, q.sx0, 0);
    corner(q.tx1, r.y0, q.sx1, 0);
    corner(q.tx1, r.y1, q.sx1, height);
    corner(q.tx0, r.y1, q.sx0, height);
  }
  glEnd();

  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

void ZonalisOverlayEngine::ReleaseOverlayTexture(OverlayTexture& record) {
  if (record.textureName == 0) return;
  GLuint name = record.textureName;
  glDeleteTextures(1, &name);
  record.textureName = 0;
}

void ZonalisOverlayEngine::ReleaseOverlayTextures() {
  for (auto& month : m_render.m_overlayTextures)
    for (OverlayTexture& record : month) ReleaseOverlayTexture(record);
  ReleaseNumberLabelTextures();
  ReleaseGLTrackLayer();
}

}  // namespace zonalis
