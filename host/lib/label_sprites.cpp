/*
 * Draws label text once and keeps the result, so that repeated labels cost only a map lookup. Get
 * looks for the text in the cache and calls MakeSprite on a miss, which measures the text, draws
 * it as a coverage mask and works out colour and alpha pixel by pixel. The same pixels go into a
 * byte buffer and a bitmap. The cache holds sprites of one ink and halo pair at a time.
 */
#include "label_sprites.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>

namespace zonalis {

namespace {

constexpr int kHaloReach = 2;
// Enough for every label a view can show several times over; past it the
// cache starts again rather than grow without end.
constexpr size_t kMaxSprites = 512;

PlotaraLabelSprite MakeSprite(const wxString& text, const wxFont& font, const wxColour& ink,
                              const wxColour& halo) {
  PlotaraLabelSprite sprite;
  wxCoord tw = 0, th = 0;
  {
    // A memory context needs a bitmap selected before it can measure, and one pixel is enough.
    wxBitmap probe(1, 1, 24);
    wxMemoryDC dc(probe);
    dc.SetFont(font);
    dc.GetTextExtent(text, &tw, &th);
  }
  const int r = kHaloReach;
  // Room for the halo on both sides: text 40 wide gives a sprite 44 wide.
  const int w = std::max(1, static_cast<int>(tw) + 2 * r);
  const int h = std::max(1, static_cast<int>(th) + 2 * r);
  // The text's coverage: white on black, so a channel reads as alpha.
  wxBitmap mask(w, h, 24);
  {
    // The inner block ends the context, which releases the mask before it is converted to an
    // image.
    wxMemoryDC dc(mask);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.DrawText(text, r, r);
  }
  const wxImage coverage = mask.ConvertToImage();
  const unsigned char* c = coverage.GetData();
  // Three bytes per pixel; the + 1 reads green.
  auto at = [&](int x, int y) { return c[(static_cast<size_t>(y) * w + x) * 3 + 1]; };

  wxImage image(w, h);
  image.InitAlpha();
  sprite.width = w;
  sprite.height = h;
  sprite.inset = r;
  sprite.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int spread = 0;  // the text grown by the halo's reach
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          // Rounds the halo's corners: with r = 2 the limit is 5, so offset (2, 1) counts and (2,
          // 2), at 8, does not.
          if (dx * dx + dy * dy > r * r + 1) continue;
          const int sx = x + dx, sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < w && sy < h) spread = std::max<int>(spread, at(sx, sy));
        }
      const int a = at(x, y);
      // Doubling firms up faint edges, and 7/8 keeps the halo slightly translucent. A spread of
      // 100 gives 175 and full spread 223, while full text coverage still gives 255.
      const int alpha = std::max(a, std::min(255, spread * 2) * 7 / 8);
      unsigned char rgb[3];
      const unsigned char inkRgb[3] = {ink.Red(), ink.Green(), ink.Blue()};
      const unsigned char haloRgb[3] = {halo.Red(), halo.Green(), halo.Blue()};
      // Colour runs from pure halo at a = 0 to pure ink at a = 255. It is not multiplied by alpha.
      for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<unsigned char>((inkRgb[k] * a + haloRgb[k] * (255 - a)) / 255);
      image.SetRGB(x, y, rgb[0], rgb[1], rgb[2]);
      image.SetAlpha(x, y, static_cast<unsigned char>(alpha));
      unsigned char* out = &sprite.rgba[(static_cast<size_t>(y) * w + x) * 4];
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
      out[3] = static_cast<unsigned char>(alpha);
    }
  }
  sprite.bitmap = wxBitmap(image, 32);
  return sprite;
}

}  // namespace

const PlotaraLabelSprite& PlotaraLabelSprites::Get(const wxString& text, const wxFont& font,
                                                   const wxColour& ink, const wxColour& halo) {
  // Runs before the lookup, so a full cache is emptied even when the text is in it. References
  // returned earlier are invalid after that; plain insertions leave them valid.
  if (ink != m_ink || halo != m_halo || m_sprites.size() >= kMaxSprites) {
    m_sprites.clear();
    m_ink = ink;
    m_halo = halo;
  }
  auto found = m_sprites.find(text);
  if (found != m_sprites.end()) return found->second;
  return m_sprites.emplace(text, MakeSprite(text, font, ink, halo)).first->second;
}

}  // namespace zonalis
