#include "query/position_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zonalis {

namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// strtod in the C locale's sense would still accept "inf", "nan" and hex;
// a position is plain decimal, so those are refused by the finiteness test
// and by the character check.
bool ParseNumber(const std::string& raw, double* value) {
  const std::string text = Trimmed(raw);
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno == ERANGE || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseLatLon(const std::string& text, LatLon* position) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
  LatLon p;
  if (!ParseNumber(text.substr(0, comma), &p.lat) || !ParseNumber(text.substr(comma + 1), &p.lon))
    return false;
  *position = p;
  return true;
}

bool ParseLatLonList(const std::string& text, size_t minimumCount, std::vector<LatLon>* positions,
                     std::string* error) {
  std::vector<LatLon> out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(';', start);
    const std::string item = text.substr(start, end == std::string::npos ? end : end - start);
    // A trailing semicolon is a slip of the keyboard, not a position.
    if (!(end == std::string::npos && Trimmed(item).empty() && !out.empty())) {
      LatLon p;
      if (!ParseLatLon(item, &p)) {
        *error = "\"" + Trimmed(item) + "\" is not a position LAT,LON in degrees";
        return false;
      }
      if (std::fabs(p.lat) > 90) {
        *error = "latitude " + Trimmed(item.substr(0, item.find(','))) + " is beyond 90 degrees";
        return false;
      }
      out.push_back(p);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (out.size() < minimumCount) {
    *error = "a route needs at least " + std::to_string(minimumCount) + " waypoints, not " +
             std::to_string(out.size());
    return false;
  }
  *positions = std::move(out);
  return true;
}

}  // namespace zonalis
