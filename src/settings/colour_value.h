// A colour as the settings hold it: bytes, and the text the store keeps.
#ifndef ZONALIS_SETTINGS_COLOUR_VALUE_H
#define ZONALIS_SETTINGS_COLOUR_VALUE_H

#include <wx/string.h>

#include <cstdint>

namespace zonalis {

struct ColourValue {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  // Reads the stored text: "#rgb", "#rrggbb" (or 3 and 4 hex digits a
  // channel), "rgb(r, g, b)", "rgba(r, g, b, a)" with a from 0 to 1, or one
  // of the colour names the store has been written with, in any case, with
  // or without blanks. False, leaving *colour alone, for anything else.
  static bool FromText(const wxString& text, ColourValue* colour);
  // The text written to the store: the colour's name where the name reads
  // back as this very colour, "rgb(r, g, b)" otherwise, "rgba(…)" when it
  // is not opaque. FromText(ToText()) gives the colour back.
  wxString ToText() const;
};

inline bool operator==(const ColourValue& a, const ColourValue& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
inline bool operator!=(const ColourValue& a, const ColourValue& b) { return !(a == b); }

}  // namespace zonalis

#endif  // ZONALIS_SETTINGS_COLOUR_VALUE_H
