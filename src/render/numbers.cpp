// Values written as small labels on a pixel grid over the chart.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/number_grid.h"
#include "render/geometry/symbol_grid.h"
#include "render/gl_headers.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {

wxString NumberLabelText(double value) {
  if (std::isnan(value)) return _("N/A");
  char text[400];  // "%.0f" of the largest double needs 310
  std::snprintf(text, sizeof text, "%.0f", value);
  return wxString::FromAscii(text);
}

wxColour HostColour(const char* name, const wxColour& fallback) {
  wxColour colour = fallback;
  GetGlobalColor(name, &colour);
  return colour;
}

// A label image's texels as OpenGL takes them: its alpha, or opaque.
std::vector<unsigned char> LabelTexels(const wxImage& image) {
  const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.GetAlpha();
  std::vector<unsigned char> rgba(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    rgba[4 * i + 0] = rgb[3 * i + 0];
    rgba[4 * i + 1] = rgb[3 * i + 1];
    rgba[4 * i + 2] = rgb[3 * i + 2];
    rgba[4 * i + 3] = alpha ? alpha[i] : 255;
  }
  return rgba;
}

// Rows of texels packed one after another, whatever the context was left with.
void UnpackTightRows() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// A rectangle texture of w × h RGBA texels, sampled without filtering;
// 0 when OpenGL gives no texture name.
GLuint NewRectangleTexture(int w, int h, const unsigned char* rgba) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  UnpackTightRows();
  glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
  return name;
}

}  // namespace

void ZonalisOverlayEngine::DrawNumbers(int type, PlugIn_ViewPort* vp) {
  if (!vp || !IsValidDataType(type) || !m_displaySettings) return;
  const ZonalisTypeSettings& settings = (*m_displaySettings)[type];
  if (!settings.Numbers) return;

  // Spacings the dialog would not give (stored ones down to 0) thin to its
  // minimum: a label every pixel or two is unreadable and costs seconds.
  const double spacing =
      zonalis::BoundedSpacing(settings.NumbersSpacing, zonalis::kMinNumberSpacing);
  // In OpenGL the labels go out as one run of quads from the shared label
  // texture, as the wind atlas's figures do: the same texels, one primitive.
  std::vector<NumberLabelPlacement>* const run = m_render.m_dc ? nullptr : &m_render.m_numberRun;
  if (run) run->clear();
  ForEachNumberGridPixel(spacing, vp->viewRectWidth, vp->viewRectHeight, [&](int x, int y) {
    double lat, lon;
    GetCanvasLLPix(vp, wxPoint(x, y), &lat, &lon);
    // In the unit the user chose for the type.
    const double value = LookupDisplayValue(ValueKind::Magnitude, type, lat, lon);
    if (run)
      run->push_back(NumberLabelPlacement{x, y, *wxBLACK, value});
    else
      DrawNumberLabel(x, y, *wxBLACK, value);
  });
  if (run) DrawNumberLabels(*run);
}

wxImage& ZonalisOverlayEngine::GetNumberLabel(double value) {
  // Keyed by the text: two values that print alike share one image, so the
  // cache grows with the distinct labels, not with every value ever drawn.
  const wxString text = NumberLabelText(value);
  auto found = m_render.m_numberLabels.find(text);
  if (found != m_render.m_numberLabels.end()) return found->second;

  const wxColour ink = HostColour("DILG3", *wxBLACK);
  const wxColour paper = HostColour("DILG0", *wxWHITE);

  wxMemoryDC mdc;
  mdc.SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                     wxEmptyString, wxFONTENCODING_DEFAULT));
  wxCoord tw = 0, th = 0;
  mdc.GetTextExtent(text, &tw, &th);

  wxBitmap bitmap(tw + 10, th + 2);
  mdc.SelectObject(bitmap);
  mdc.Clear();
  mdc.SetPen(wxPen(ink, 1, wxPENSTYLE_SOLID));
  mdc.SetBrush(wxBrush(paper, wxBRUSHSTYLE_SOLID));
  mdc.SetTextForeground(ink);
  mdc.SetTextBackground(paper);
  mdc.DrawText(text, 5, 1);
  mdc.SelectObject(wxNullBitmap);

  wxImage& image = m_render.m_numberLabels[text];
  image = bitmap.ConvertToImage();
  // Light pixels transparent, dark ones opaque: the label is its ink only.
  image.InitAlpha();
  const unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  for (size_t i = 0; i < pixels; ++i, rgb += 3)
    alpha[i] = static_cast<unsigned char>(255 - (rgb[0] + rgb[1] + rgb[2]) / 3);
  return image;
}

void ZonalisOverlayEngine::DrawNumberLabel(int x, int y, const wxColour& colour, double value) {
  if (m_render.m_dc) {
    // The label shows in its own colours here; the colour is for OpenGL.
    // Converting the image is most of a label's cost, so it is done once.
    wxBitmap& bitmap = m_render.m_numberLabelBitmaps[NumberLabelText(value)];
    if (!bitmap.IsOk()) {
      const wxImage& image = GetNumberLabel(value);
      if (!image.IsOk()) return;
      bitmap = wxBitmap(image);
    }
    m_render.m_dc->DrawBitmap(bitmap, x - bitmap.GetWidth() / 2, y - bitmap.GetHeight() / 2, true);
    return;
  }

  const NumberLabelTexture* texture = NumberLabelTextureFor(value);
  if (!texture) return;
  const int w = texture->width, h = texture->height;
  const int hw = w / 2, hh = h / 2;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture->name);
  glColor3ub(colour.Red(), colour.Green(), colour.Blue());
  glEnable(GL_TEXTURE_RECTANGLE_ARB);
  glBegin(GL_QUADS);
  glTexCoord2i(0, 0);
  glVertex2i(x - hw, y - hh);
  glTexCoord2i(w, 0);
  glVertex2i(x + hw, y - hh);
  glTexCoord2i(w, h);
  glVertex2i(x + hw, y + hh);
  glTexCoord2i(0, h);
  glVertex2i(x - hw, y + hh);
  glEnd();
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

void ZonalisOverlayEngine::DrawNumberLabels(const std::vector<NumberLabelPlacement>& labels) {
  if (m_render.m_dc) {
    for (const NumberLabelPlacement& l : labels) DrawNumberLabel(l.x, l.y, l.colour, l.value);
    return;
  }
  // The same quads, texel for texel, as DrawNumberLabel's: only where the
  // texels come from differs. A label that finds no room in the atlas is
  // drawn on its own between the runs, so the order of blending holds.
  // Every label is packed before the run starts: nothing may be uploaded
  // between a primitive's begin and end.
  std::vector<const NumberLabelAtlas::Slot*> slots;
  slots.reserve(labels.size());
  for (const NumberLabelPlacement& l : labels) slots.push_back(NumberLabelAtlasSlotFor(l.value));
  bool open = false;
  const auto close = [&open]() {
    if (!open) return;
    glEnd();
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    open = false;
  };
  for (size_t i = 0; i < labels.size(); ++i) {
    const NumberLabelPlacement& l = labels[i];
    const NumberLabelAtlas::Slot* slot = slots[i];
    if (!slot) {
      close();
      DrawNumberLabel(l.x, l.y, l.colour, l.value);
      continue;
    }
    if (!open) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
      glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_render.m_numberLabelAtlas.name);
      glEnable(GL_TEXTURE_RECTANGLE_ARB);
      glBegin(GL_QUADS);
      open = true;
    }
    const int w = slot->width, h = slot->height, hw = w / 2, hh = h / 2;
    const int u = slot->left, v = slot->top;
    glColor3ub(l.colour.Red(), l.colour.Green(), l.colour.Blue());
    glTexCoord2i(u, v);
    glVertex2i(l.x - hw, l.y - hh);
    glTexCoord2i(u + w, v);
    glVertex2i(l.x + hw, l.y - hh);
    glTexCoord2i(u + w, v + h);
    glVertex2i(l.x + hw, l.y + hh);
    glTexCoord2i(u, v + h);
    glVertex2i(l.x - hw, l.y + hh);
  }
  close();
}

const NumberLabelAtlas::Slot* ZonalisOverlayEngine::NumberLabelAtlasSlotFor(double value) {
  NumberLabelAtlas& atlas = m_render.m_numberLabelAtlas;
  const wxString text = NumberLabelText(value);
  auto found = atlas.slots.find(text);
  if (found != atlas.slots.end()) return &found->second;
  const wxImage& image = GetNumberLabel(value);
  if (!image.IsOk()) return nullptr;
  // A texel's gap around every label keeps neighbours out of its edge.
  constexpr int kGap = 1, kSize = NumberLabelAtlas::kSize;
  const int w = image.GetWidth(), h = image.GetHeight();
  if (w + kGap > kSize || h + kGap > kSize) return nullptr;
  if (atlas.shelfLeft + w + kGap > kSize) {
    atlas.shelfTop += atlas.shelfHeight;
    atlas.shelfLeft = 0;
    atlas.shelfHeight = 0;
  }
  if (atlas.shelfTop + h + kGap > kSize) return nullptr;  // full: drawn one by one
  // Errors left by others would be taken for ours below.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  if (atlas.name == 0) {
    const std::vector<unsigned char> clear(static_cast<size_t>(kSize) * kSize * 4, 0);
    const GLuint name = NewRectangleTexture(kSize, kSize, clear.data());
    if (name == 0) return nullptr;
    atlas.name = name;
  }
  const std::vector<unsigned char> rgba = LabelTexels(image);
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, atlas.name);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  UnpackTightRows();
  glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, atlas.shelfLeft, atlas.shelfTop, w, h, GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba.data());
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
  // A label that did not arrive is drawn on its own rather than left blank.
  if (glGetError() != GL_NO_ERROR) return nullptr;
  NumberLabelAtlas::Slot& slot = atlas.slots[text];
  slot = NumberLabelAtlas::Slot{atlas.shelfLeft, atlas.shelfTop, w, h};
  atlas.shelfLeft += w + kGap;
  atlas.shelfHeight = std::max(atlas.shelfHeight, h + kGap);
  return &slot;
}

bool UploadLabelTexture(const wxImage& image, NumberLabelTexture* texture) {
  const int w = image.GetWidth(), h = image.GetHeight();
  const std::vector<unsigned char> rgba = LabelTexels(image);
  const GLuint name = NewRectangleTexture(w, h, rgba.data());
  if (name == 0) return false;
  *texture = NumberLabelTexture{name, w, h};
  return true;
}

const NumberLabelTexture* ZonalisOverlayEngine::NumberLabelTextureFor(double value) {
  // Uploading a label is what a frame of numbers cost (seconds at the
  // dialog's smallest spacing); each distinct text is uploaded once into a
  // texture of its own, kept until the engine goes.
  NumberLabelTexture& texture = m_render.m_numberLabelTextures[NumberLabelText(value)];
  if (texture.name != 0) return &texture;
  const wxImage& image = GetNumberLabel(value);
  if (!image.IsOk()) return nullptr;
  return UploadLabelTexture(image, &texture) ? &texture : nullptr;
}

void ZonalisOverlayEngine::ReleaseNumberLabelTextures() {
  for (auto& entry : m_render.m_numberLabelTextures) {
    GLuint name = entry.second.name;
    if (name != 0) glDeleteTextures(1, &name);
  }
  m_render.m_numberLabelTextures.clear();
  GLuint atlas = m_render.m_numberLabelAtlas.name;
  if (atlas != 0) glDeleteTextures(1, &atlas);
  m_render.m_numberLabelAtlas = NumberLabelAtlas();
}

}  // namespace zonalis
