#include "data/file_names.h"

#include <wx/strconv.h>

namespace zonalis {

// The toolkit's file-name conversion follows the file system's encoding as
// the toolkit found it (a GUI host sets it from G_FILENAME_ENCODING or the
// locale). A console program in the "C" locale has only ASCII there and
// cannot express "ä" at all, whereas the names on disk are UTF-8, as every
// current Unix system and the toolkit's own GUI default keep them; so UTF-8
// answers whatever that conversion cannot. The C library's multibyte encoding
// is never used: it is the locale's, not the file system's.
std::string FileSystemName(const wxString& path) {
  if (path.empty()) return std::string();
  const wxCharBuffer converted = path.mb_str(*wxConvFileName);
  if (converted.length() > 0) return std::string(converted.data(), converted.length());
  const wxScopedCharBuffer utf8 = path.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

wxString PathFromFileSystem(const std::string& name) {
  if (name.empty()) return wxString();
  wxString path(name.c_str(), *wxConvFileName, name.size());
  if (!path.empty()) return path;
  return wxString::FromUTF8(name.c_str(), name.size());
}

}  // namespace zonalis
