// Colour text as the configuration store has always held it.
#include "settings/colour_value.h"

#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

namespace zonalis {
namespace {

// The names stored settings may hold: every name the store was ever written
// with, and the colour each reads back as. Where `written` is false the name
// read back as another colour than it was written for, so it is read as
// before but never written again: that colour is written as rgb() instead.
struct NamedColour {
  const char* name;
  std::uint8_t red, green, blue;
  bool written;
};

const NamedColour kNamedColours[] = {
    {"aquamarine", 127, 255, 212, false},
    {"black", 0, 0, 0, true},
    {"blue", 0, 0, 255, true},
    {"blue violet", 138, 43, 226, false},
    {"brown", 165, 42, 42, true},
    {"cadet blue", 95, 158, 160, false},
    {"coral", 255, 127, 80, false},
    {"cornflower blue", 100, 149, 237, false},
    {"cyan", 0, 255, 255, true},
    {"dark green", 0, 100, 0, false},
    {"dark grey", 169, 169, 169, false},
    {"dark olive green", 85, 107, 47, false},
    {"dark orchid", 153, 50, 204, true},
    {"dark slate blue", 72, 61, 139, false},
    {"dark slate grey", 47, 79, 79, true},
    {"dark turquoise", 0, 206, 209, false},
    {"dim grey", 105, 105, 105, false},
    {"firebrick", 178, 34, 34, false},
    {"forest green", 34, 139, 34, false},
    {"gold", 255, 215, 0, false},
    {"goldenrod", 218, 165, 32, false},
    {"green", 0, 128, 0, false},
    {"green yellow", 173, 255, 47, false},
    {"grey", 128, 128, 128, true},
    {"indian red", 205, 92, 92, false},
    {"khaki", 240, 230, 140, false},
    {"light blue", 173, 216, 230, false},
    {"light grey", 211, 211, 211, false},
    {"light magenta", 255, 119, 255, true},
    {"light steel blue", 176, 196, 222, false},
    {"lime green", 50, 205, 50, false},
    {"magenta", 255, 0, 255, true},
    {"maroon", 128, 0, 0, false},
    {"medium aquamarine", 102, 205, 170, false},
    {"medium blue", 0, 0, 205, false},
    {"medium forest green", 107, 142, 35, true},
    {"medium goldenrod", 234, 234, 173, true},
    {"medium grey", 100, 100, 100, true},
    {"medium orchid", 186, 85, 211, false},
    {"medium sea green", 60, 179, 113, false},
    {"medium slate blue", 123, 104, 238, false},
    {"medium spring green", 0, 250, 154, false},
    {"medium turquoise", 72, 209, 204, false},
    {"medium violet red", 199, 21, 133, false},
    {"midnight blue", 25, 25, 112, false},
    {"navy", 0, 0, 128, false},
    {"orange", 255, 165, 0, false},
    {"orange red", 255, 69, 0, false},
    {"orchid", 218, 112, 214, false},
    {"pale green", 152, 251, 152, false},
    {"pink", 255, 192, 203, true},
    {"plum", 221, 160, 221, false},
    {"purple", 128, 0, 128, false},
    {"red", 255, 0, 0, true},
    {"salmon", 250, 128, 114, false},
    {"sea green", 46, 139, 87, false},
    {"sienna", 160, 82, 45, false},
    {"sky blue", 135, 206, 235, false},
    {"slate blue", 106, 90, 205, false},
    {"spring green", 0, 255, 127, true},
    {"steel blue", 70, 130, 180, false},
    {"tan", 210, 180, 140, false},
    {"thistle", 216, 191, 216, true},
    {"turquoise", 64, 224, 208, false},
    {"violet", 238, 130, 238, false},
    {"violet red", 208, 32, 144, false},
    {"wheat", 245, 222, 179, false},
    {"white", 255, 255, 255, true},
    {"yellow", 255, 255, 0, true},
    {"yellow green", 154, 205, 50, false},
};

bool IsBlank(char c) { return c == ' '; }

// Lower case, without blanks, "gray" spelt "grey": the form names compare in.
std::string NameKey(const std::string& text) {
  std::string key;
  for (char c : text) {
    if (IsBlank(c)) continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (std::string::size_type at = key.find("gray"); at != std::string::npos;
       at = key.find("gray", at))
    key.replace(at, 4, "grey");
  return key;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#" and 1 to 4 hex digits a channel, scaled to a byte.
bool ParseHex(const std::string& text, ColourValue* colour) {
  const std::size_t digits = text.size() - 1;
  if (digits == 0 || digits % 3 != 0 || digits > 12) return false;
  const std::size_t width = digits / 3;
  const double top = std::pow(16.0, static_cast<double>(width)) - 1.0;
  std::uint8_t bytes[3];
  for (int channel = 0; channel < 3; ++channel) {
    long value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const int d = HexDigit(text[1 + channel * width + i]);
      if (d < 0) return false;
      value = value * 16 + d;
    }
    bytes[channel] = static_cast<std::uint8_t>(std::lround(value * 255.0 / top));
  }
  *colour = ColourValue{bytes[0], bytes[1], bytes[2], 255};
  return true;
}

std::uint8_t ClipByte(long value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// "(r, g, b)" or "(r, g, b, a)" after "rgb" / "rgba": whole numbers
// (clipped to a byte), an opacity from 0 to 1 with a point, blanks anywhere
// between, nothing but blanks after the closing bracket.
bool ParseFunction(const char* p, bool withAlpha, ColourValue* colour) {
  auto skipBlanks = [&p] {
    while (IsBlank(*p)) ++p;
  };
  if (*p != '(') return false;
  ++p;
  long channels[3];
  for (int i = 0; i < 3; ++i) {
    skipBlanks();
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
      skipBlanks();
    }
    if (!(*p == '+' || *p == '-' || (*p >= '0' && *p <= '9'))) return false;
    char* end = nullptr;
    channels[i] = std::strtol(p, &end, 10);
    if (end == p) return false;
    p = end;
  }
  double alpha = 1.0;
  if (withAlpha) {
    skipBlanks();
    if (*p != ',') return false;
    ++p;
    skipBlanks();
    // Whatever the language of the process, the stored opacity has a point.
    std::string number;
    while ((*p >= '0' && *p <= '9') || *p == '.' || *p == '+' || *p == '-' || *p == 'e' ||
           *p == 'E')
      number += *p++;
    if (number.empty()) return false;
    // strtod would read a comma in some languages; parse the digits alone.
    std::istringstream in(number);
    in.imbue(std::locale::classic());
    if (!(in >> alpha) || in.peek() != std::char_traits<char>::eof()) return false;
  }
  skipBlanks();
  if (*p != ')') return false;
  ++p;
  skipBlanks();
  if (*p != '\0') return false;
  const double scaled = std::isfinite(alpha) ? std::round(alpha * 255.0) : 0.0;
  *colour = ColourValue{ClipByte(channels[0]), ClipByte(channels[1]), ClipByte(channels[2]),
                        ClipByte(scaled < 0     ? 0
                                 : scaled > 255 ? 255
                                                : static_cast<long>(scaled))};
  return true;
}

}  // namespace

bool ColourValue::FromText(const wxString& stored, ColourValue* colour) {
  std::string text = stored.utf8_string();
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  text.erase(0, start);
  if (text.empty()) return false;
  if (text[0] == '#') return ParseHex(text, colour);
  if (text.size() >= 3 && NameKey(text.substr(0, 3)) == "rgb") {
    const bool withAlpha = text.size() > 3 && (text[3] == 'a' || text[3] == 'A');
    return ParseFunction(text.c_str() + (withAlpha ? 4 : 3), withAlpha, colour);
  }
  const std::string key = NameKey(text);
  for (const NamedColour& named : kNamedColours) {
    if (NameKey(named.name) != key) continue;
    *colour = ColourValue{named.red, named.green, named.blue, 255};
    return true;
  }
  return false;
}

wxString ColourValue::ToText() const {
  if (alpha != 255) {
    // Three decimals with a point, whatever the language of the process.
    const long thousandths = std::lround(alpha / 255.0 * 1000.0);
    return wxString::Format("rgba(%d, %d, %d, %ld.%03ld)", red, green, blue, thousandths / 1000,
                            thousandths % 1000);
  }
  for (const NamedColour& named : kNamedColours) {
    if (named.written && named.red == red && named.green == green && named.blue == blue)
      return named.name;
  }
  return wxString::Format("rgb(%d, %d, %d)", red, green, blue);
}

}  // namespace zonalis
