/*
 * Reads settings so that an entry whose value never changes can be saved as the exact text it had.
 * Each read parses the text and keeps it in m_read beside the written form of the value it gave. A
 * write turns its value into that same form and compares: if equal, the old text goes back,
 * otherwise the new form does. This needs the same StoredValues object and the same store path for
 * reading and writing.
 */
#include "settings/stored_values.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zonalis {

wxString StoredValues::LongText(long long value) { return wxString::Format("%lld", value); }

wxString StoredValues::DoubleText(double value) {
  // to_chars gives the shortest text that reads back to the same double,
  // independent of the locale's decimal separator.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) return wxString::FromCDouble(value);
  // to_chars writes no terminating zero, so the length comes from result.ptr. 50.0 gives "50" and
  // 0.1 gives "0.1".
  return wxString::FromAscii(text, static_cast<size_t>(result.ptr - text));
}

bool StoredValues::ParseLong(const wxString& text, long long* value) {
  const wxString trimmed = wxString(text).Trim(true).Trim(false);
  if (trimmed.empty()) return false;
  const wxScopedCharBuffer ascii = trimmed.utf8_str();
  const char* begin = ascii.data();
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(begin, &end, 10);
  // Text with no digits stops at its start and "12.5" stops at the point, so both fail.
  if (end == begin || *end != '\0') return false;
  *value = parsed;  // ERANGE leaves the nearest extreme, which is what we want
  return true;
}

bool StoredValues::ParseDouble(const wxString& text, double* value) {
  const wxString trimmed = wxString(text).Trim(true).Trim(false);
  if (trimmed.empty()) return false;
  // Ours is written in the C form; stores written by other versions may use
  // the locale's separator.
  return trimmed.ToCDouble(value) || trimmed.ToDouble(value);
}

wxString StoredValues::FullKey(wxConfigBase* config, const wxString& key) {
  return config->GetPath() + "/" + key;
}

bool StoredValues::ReadText(wxConfigBase* config, const wxString& key, wxString* text) {
  if (!config->HasEntry(key)) return false;
  // "$HOME" in a value is text here, not something to expand.
  const bool expanding = config->IsExpandingEnvVars();
  config->SetExpandEnvVars(false);
  const bool found = config->Read(key, text);
  // The flag belongs to the host's store, so its earlier state is put back whatever the read gave.
  config->SetExpandEnvVars(expanding);
  return found;
}

void StoredValues::Remember(wxConfigBase* config, const wxString& key, const wxString& text,
                            const wxString& canonical) {
  m_read[FullKey(config, key)] = Entry{text, canonical};
}

// The value is clamped but the text is kept whole: "5000000000" read as an int gives 2147483647,
// and saving that number writes "5000000000" again. Unreadable text is remembered with the
// fallback in the same way.
void StoredValues::ReadLong(wxConfigBase* config, const wxString& key, long long* value,
                            long long fallback, long long minimum, long long maximum) {
  *value = fallback;
  wxString text;
  if (!config || !ReadText(config, key, &text)) return;
  long long parsed;
  if (ParseLong(text, &parsed)) *value = std::clamp(parsed, minimum, maximum);
  Remember(config, key, text, LongText(*value));
}

void StoredValues::ReadInt(wxConfigBase* config, const wxString& key, int* value, int fallback,
                           int minimum, int maximum) {
  long long wide = fallback;
  ReadLong(config, key, &wide, fallback, minimum, maximum);
  *value = static_cast<int>(wide);
}

void StoredValues::ReadDouble(wxConfigBase* config, const wxString& key, double* value,
                              double fallback) {
  *value = fallback;
  wxString text;
  if (!config || !ReadText(config, key, &text)) return;
  double parsed;
  if (ParseDouble(text, &parsed)) *value = parsed;
  // Where the locale uses a comma, "1,5" reads as 1.5 and is written back as "1,5" until the value
  // changes.
  Remember(config, key, text, DoubleText(*value));
}

void StoredValues::ReadBool(wxConfigBase* config, const wxString& key, bool* value, bool fallback) {
  *value = fallback;
  wxString text;
  if (!config || !ReadText(config, key, &text)) return;
  long long parsed;
  if (ParseLong(text, &parsed)) *value = parsed != 0;
  // Any non-zero number is true: "7" is remembered as "1", so saving true writes "7" and saving
  // false writes "0".
  Remember(config, key, text, *value ? "1" : "0");
}

void StoredValues::Write(wxConfigBase* config, const wxString& key,
                         const wxString& canonical) const {
  if (!config) return;
  // m_read is not updated by a write, so a value changed and later changed back gets the text last
  // read again.
  const auto found = m_read.find(FullKey(config, key));
  if (found != m_read.end() && found->second.canonical == canonical) {
    config->Write(key, found->second.text);
    return;
  }
  config->Write(key, canonical);
}

void StoredValues::WriteLong(wxConfigBase* config, const wxString& key, long long value) const {
  Write(config, key, LongText(value));
}

void StoredValues::WriteDouble(wxConfigBase* config, const wxString& key, double value) const {
  Write(config, key, DoubleText(value));
}

void StoredValues::WriteBool(wxConfigBase* config, const wxString& key, bool value) const {
  Write(config, key, value ? "1" : "0");
}

}  // namespace zonalis
