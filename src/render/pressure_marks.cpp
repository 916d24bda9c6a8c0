// The centres of highs and lows over the sea-level pressure isobars, and the
// small text marks they are written with.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/intl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/overlay_engine.h"
#include "query/units.h"
#include "render/geometry/pressure_centres.h"
#include "render/gl_headers.h"
#include "render/zonalis_isobar_map.h"

namespace zonalis {

namespace {

// Weather-chart colours: highs blue, lows red.
const wxColour kHighColour(0, 40, 190);
const wxColour kLowColour(200, 0, 0);

// Keys of the label caches the marks share with the number labels; the
// prefix keeps a mark from ever taking a number's image.
wxString MarkKey(const wxString& text, const wxColour& colour, int pointSize) {
  // The key carries everything the image depends on, size and colour as well as text, so two marks
  // share an entry only when they look alike. A 12-point mark in the colour of highs (0, 40, 190)
  // gets 0028be before its text.
  return wxString::Format("\x01mark %d %02x%02x%02x ", pointSize, colour.Red(), colour.Green(),
                          colour.Blue()) +
         text;
}

// The text in its colour on transparency: the first line bold and larger.
wxImage MakeTextMark(const wxString& text, const wxColour& colour, int pointSize) {
  // The zero escape character turns escaping off, so a backslash in the text stays an ordinary
  // character.
  const wxArrayString lines = wxSplit(text, '\n', '\0');
  const wxFont first(pointSize, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  const wxFont rest(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  wxMemoryDC mdc;
  std::vector<wxSize> sizes;
  int width = 0, height = 0;
  // The first pass only measures: the bitmap needs the widest line and the sum of the heights
  // before anything can be drawn.
  for (size_t i = 0; i < lines.size(); ++i) {
    mdc.SetFont(i == 0 ? first : rest);
    wxCoord w = 0, h = 0;
    mdc.GetTextExtent(lines[i], &w, &h);
    sizes.push_back(wxSize(w, h));
    width = std::max<int>(width, w);
    height += h;
  }
  // Two pixels of margin on either side and one above and below, which is why drawing starts at y
  // = 1.
  width += 4;
  height += 2;
  wxBitmap bitmap(width, height, 24);
  mdc.SelectObject(bitmap);
  // Black on white makes the darkness of a pixel the measure of how much ink covers it; the loop
  // over the pixels below relies on exactly these two colours.
  mdc.SetBackground(*wxWHITE_BRUSH);
  mdc.Clear();
  mdc.SetTextForeground(*wxBLACK);
  int y = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    mdc.SetFont(i == 0 ? first : rest);
    mdc.DrawText(lines[i], (width - sizes[i].x) / 2, y);
    y += sizes[i].y;
  }
  // The bitmap has to leave the context before its pixels are read.
  mdc.SelectObject(wxNullBitmap);
  wxImage image = bitmap.ConvertToImage();
  // Ink opaque in the mark's colour, paper transparent.
  image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  for (size_t i = 0; i < pixels; ++i, rgb += 3) {
    // White paper (255) gives alpha 0 and full black gives 255; a smoothed edge of grey 128 gives
    // 127. The mean has to be read before the three channels are overwritten with the mark's
    // colour.
    alpha[i] = static_cast<unsigned char>(255 - (rgb[0] + rgb[1] + rgb[2]) / 3);
    rgb[0] = colour.Red();
    rgb[1] = colour.Green();
    rgb[2] = colour.Blue();
  }
  return image;
}

}  // namespace

// Measures by making the mark, in black because colour does not alter the size. The black image
// stays in the cache under its own key, so later calls cost a lookup.
wxSize ZonalisOverlayEngine::TextMarkSize(const wxString& text, int pointSize) {
  const wxImage& image = TextMarkImage(text, *wxBLACK, pointSize);
  return image.IsOk() ? image.GetSize() : wxSize(0, 0);
}

const wxImage& ZonalisOverlayEngine::TextMarkImage(const wxString& text, const wxColour& colour,
                                                   int pointSize) {
  // Indexing adds an empty image for a new key, which is then filled in place. References into a
  // std::map survive later insertions, so the returned one holds until its entry is removed.
  wxImage& image = m_render.m_numberLabels[MarkKey(text, colour, pointSize)];
  if (!image.IsOk()) image = MakeTextMark(text, colour, pointSize);
  return image;
}

void ZonalisOverlayEngine::DrawTextMark(double x, double y, const wxString& text,
                                        const wxColour& colour, int pointSize) {
  // Positions of NAN stand for marks that are off the canvas, and rounding them to an integer
  // would have no defined result.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const wxString key = MarkKey(text, colour, pointSize);
  wxImage& image = m_render.m_numberLabels[key];
  if (!image.IsOk()) image = MakeTextMark(text, colour, pointSize);
  if (!image.IsOk()) return;
  // Centres the mark on the point: at x = 100.4 a mark 31 pixels wide starts at 100 - 15 = 85.
  const int left = static_cast<int>(std::lround(x)) - image.GetWidth() / 2;
  const int top = static_cast<int>(std::lround(y)) - image.GetHeight() / 2;
  // The image is already stored under this key, so the callback is there only to satisfy the
  // signature.
  DrawCachedPicture(left, top, key, [&image] { return image; });
}

// Draws the picture kept under a key with its top left corner at the given pixel. The callback
// runs only while no valid image is stored, so a picture whose content changes needs a new key.
// The bitmap or texture derived from it is cached under the same key.
void ZonalisOverlayEngine::DrawCachedPicture(int left, int top, const wxString& key,
                                             const std::function<wxImage()>& make) {
  wxImage& image = m_render.m_numberLabels[key];
  if (!image.IsOk()) image = make();
  if (!image.IsOk()) return;
  const int w = image.GetWidth(), h = image.GetHeight();

  if (m_render.m_dc) {
    wxBitmap& bitmap = m_render.m_numberLabelBitmaps[key];
    if (!bitmap.IsOk()) bitmap = wxBitmap(image);
    m_render.m_dc->DrawBitmap(bitmap, left, top, true);
    return;
  }

  NumberLabelTexture& texture = m_render.m_numberLabelTextures[key];
  // A failed upload leaves the name at 0, so the next draw tries again.
  if (texture.name == 0 && !UploadLabelTexture(image, &texture)) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Modulating by opaque white leaves the texels' own colour and alpha. The mode must be set here
  // because drawing an overlay map leaves it at GL_BLEND.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture.name);
  glColor4ub(255, 255, 255, 255);
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glBegin(GL_QUADS);
  // Rectangle textures are addressed in texels, not from 0 to 1, so the image's width and height
  // serve as coordinates.
  glTexCoord2i(0, 0);
  glVertex2i(left, top);
  glTexCoord2i(w, 0);
  glVertex2i(left + w, top);
  glTexCoord2i(w, h);
  glVertex2i(left + w, top + h);
  glTexCoord2i(0, h);
  glVertex2i(left, top + h);
  glEnd();
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

void ZonalisOverlayEngine::DrawPressureCentres(ZonalisIsoBarMap& map, PlugIn_ViewPort* vp) {
  if (!vp || map.Type() != SEALEVELPRESSURE_DATA || !IsValidMonth(map.Month())) return;
  if (m_gridState[SEALEVELPRESSURE_DATA] != LoadState::Loaded) return;
  const UnitFamily family = DataTypeUnitFamily(SEALEVELPRESSURE_DATA);
  const double factor = UnitFactor(family, map.Units());
  const double offset = UnitOffset(family, map.Units());
  // The search runs once per map object; the flag is separate from the list so that a field
  // without centres is not searched at every redraw.
  if (!map.m_centresFound) {
    // The spacing is in the map's unit; the field is in millibars.
    const double spacing = factor > 0 ? map.RequestedSpacing() / factor : map.RequestedSpacing();
    map.m_centres = zonalis::FindPressureCentres(&m_seaLevelPressure[map.Month()][0][0],
                                                 zonalis::SeaLevelPressureLayout(), spacing);
    map.m_centresFound = true;
  }
  if (map.m_centres.empty()) return;

  std::vector<double> xs, ys;
  std::vector<wxString> texts;
  xs.reserve(map.m_centres.size());
  ys.reserve(map.m_centres.size());
  for (const zonalis::PressureCentre& c : map.m_centres) {
    wxPoint p;
    GetCanvasPixLL(vp, &p, c.lat, c.lon);
    const bool onCanvas = p.x >= 0 && p.y >= 0 && p.x < vp->viewRectWidth &&
                          p.y < vp->viewRectHeight && c.lat <= vp->latMax + 5 &&
                          c.lat >= vp->latMin - 5;
    // Centres out of view keep their place as NAN, so that one index fits the centres, positions
    // and texts alike.
    xs.push_back(onCanvas ? p.x : NAN);
    ys.push_back(onCanvas ? p.y : NAN);
    char value[64];
    // Offset first, then factor, rounded to a whole number: with offset 0 and factor 1, 1013.6 is
    // written as 1014.
    std::snprintf(value, sizeof value, "%.0f", (c.value + offset) * factor);
    // TRANSLATORS: the letters weather charts put on the centre of a high
    // and of a low pressure area (in French charts "A" and "D").
    texts.push_back((c.high ? _("H") : _("L")) + "\n" + wxString::FromAscii(value));
  }
  // The box of the largest mark: no two marks may touch.
  double markW = 0, markH = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const wxColour& colour = map.m_centres[i].high ? kHighColour : kLowColour;
    (void)colour;
    const wxSize size = TextMarkSize(texts[i]);
    markW = std::max<double>(markW, size.x);
    markH = std::max<double>(markH, size.y);
  }
  // The result holds indices into the parallel lists, not centres.
  const std::vector<int> kept =
      zonalis::ThinPressureCentres(map.m_centres, xs, ys, zonalis::CentreMarkSize{markW, markH});
  for (int i : kept)
    DrawTextMark(xs[i], ys[i], texts[i], map.m_centres[i].high ? kHighColour : kLowColour);
}

}  // namespace zonalis
