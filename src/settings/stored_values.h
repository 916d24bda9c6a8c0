// Settings read from and written back to the host's configuration store so
// that they survive a save: integers read whole (the toolkit's int reads
// wrap anything past 32 bits) and clamped to their field, doubles written
// so that they read back exactly, and an entry the user never changed
// written back as the very text it was read from.
#ifndef ZONALIS_SETTINGS_STORED_VALUES_H
#define ZONALIS_SETTINGS_STORED_VALUES_H

#include <wx/config.h>
#include <wx/string.h>

#include <climits>
#include <map>

namespace zonalis {

class StoredValues {
 public:
  // Each Read sets *value to the stored value, or to `fallback` when the
  // entry is absent or cannot be read as its type, and remembers the text
  // it found. Keys are relative to the store's current path.
  void ReadInt(wxConfigBase* config, const wxString& key, int* value, int fallback,
               int minimum = INT_MIN, int maximum = INT_MAX);
  void ReadLong(wxConfigBase* config, const wxString& key, long long* value, long long fallback,
                long long minimum = LLONG_MIN, long long maximum = LLONG_MAX);
  void ReadDouble(wxConfigBase* config, const wxString& key, double* value, double fallback);
  void ReadBool(wxConfigBase* config, const wxString& key, bool* value, bool fallback);

  // Writes the value; when it is the value its entry was read as, the text
  // read is written back unchanged.
  void WriteLong(wxConfigBase* config, const wxString& key, long long value) const;
  void WriteDouble(wxConfigBase* config, const wxString& key, double value) const;
  void WriteBool(wxConfigBase* config, const wxString& key, bool value) const;

  // Text forms written for each type (exposed for tests).
  static wxString LongText(long long value);
  static wxString DoubleText(double value);  // shortest text that reads back exactly
  // Whole-string parses; false for anything else. Out-of-range integers
  // saturate.
  static bool ParseLong(const wxString& text, long long* value);
  static bool ParseDouble(const wxString& text, double* value);

 private:
  struct Entry {
    wxString text;       // as stored
    wxString canonical;  // the value it was read as, in the written form
  };
  // The stored text, or false when the entry is absent.
  static bool ReadText(wxConfigBase* config, const wxString& key, wxString* text);
  void Remember(wxConfigBase* config, const wxString& key, const wxString& text,
                const wxString& canonical);
  void Write(wxConfigBase* config, const wxString& key, const wxString& canonical) const;
  static wxString FullKey(wxConfigBase* config, const wxString& key);

  std::map<wxString, Entry> m_read;
};

}  // namespace zonalis

#endif  // ZONALIS_SETTINGS_STORED_VALUES_H
