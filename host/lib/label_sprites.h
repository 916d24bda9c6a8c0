// Text with a halo as small translucent pictures, drawn above everything
// else in either mode and kept from frame to frame.
#ifndef PLOTARA_LABEL_SPRITES_H
#define PLOTARA_LABEL_SPRITES_H

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include <map>
#include <vector>

namespace zonalis {

struct PlotaraLabelSprite {
  int width = 0, height = 0;
  int inset = 0;                    // the halo's reach: the text starts this far inside
  std::vector<unsigned char> rgba;  // rows top down, for OpenGL
  wxBitmap bitmap;                  // with alpha, for a drawing context
};

struct PlotaraLabelSprites {
  // The sprite of `text`; made on first use for the current colours.
  const PlotaraLabelSprite& Get(const wxString& text, const wxFont& font, const wxColour& ink,
                                const wxColour& halo);

 private:
  std::map<wxString, PlotaraLabelSprite> m_sprites;
  wxColour m_ink, m_halo;
};

}  // namespace zonalis

#endif  // PLOTARA_LABEL_SPRITES_H
