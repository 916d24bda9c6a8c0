// The El Nino index table, a small text file read without the compressed
// reader.
#include <wx/intl.h>
#include <wx/log.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/data_store.h"
#include "data/file_names.h"
#include "data/loaders.h"

namespace zonalis {

namespace {
// Lines are taken in pieces of at most this many characters, each piece
// parsed on its own, as the table has always been read.
constexpr int kLineBuffer = 128;

// The numbers are parsed without the C locale's help, so a decimal comma
// locale set by the host cannot change what the table says.
bool ParseLeadingDouble(const char* token, double& value) {
  const char* p = token;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Only a digit, or a point before a digit, begins a number ("inf" and
  // "nan" do not).
  if (!(std::isdigit(static_cast<unsigned char>(p[0])) ||
        (p[0] == '.' && std::isdigit(static_cast<unsigned char>(p[1])))))
    return false;
  const auto result = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (result.ec != std::errc()) return false;
  if (negative) value = -value;
  return true;
}

bool ParseLeadingInt(const char* token, int& value) {
  const char* p = token;
  if (*p == '+') ++p;
  const auto result = std::from_chars(p, p + std::strlen(p), value, 10);
  return result.ec == std::errc();
}
}  // namespace

void ReadElNinoYears(std::FILE* file, ElNinoTable& table) {
  char line[kLineBuffer];
  if (!std::fgets(line, sizeof line, file)) return;  // the header
  while (std::fgets(line, sizeof line, file)) {
    // The line end belongs to no token, so a blank line has none.
    line[std::strcspn(line, "\r\n")] = '\0';
    char* save = nullptr;
    const char* token = strtok_r(line, " ", &save);
    if (!token) continue;
    int year;
    if (!ParseLeadingInt(token, year)) continue;
    std::array<double, 12> values;
    for (double& value : values) {
      token = strtok_r(nullptr, " ", &save);
      if (!token || !ParseLeadingDouble(token, value))
        value = std::numeric_limits<double>::quiet_NaN();
    }
    table[year] = values;
  }
}

bool ZonalisDataStore::LoadElNinoYears(const wxString& path) {
  std::FILE* file = std::fopen(zonalis::FileSystemName(path).c_str(), "r");
  m_elNinoLoaded = file != nullptr;
  if (!file) {
    wxLogMessage("%s", wxString("zonalis_pi: ") + _("failed to open file: ") + path);
    return false;
  }
  ReadElNinoYears(file, m_elNinoYears);
  std::fclose(file);
  return true;
}

}  // namespace zonalis
