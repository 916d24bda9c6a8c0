// Path names as the file system stores them.
#ifndef ZONALIS_DATA_FILE_NAMES_H
#define ZONALIS_DATA_FILE_NAMES_H

#include <wx/string.h>

#include <string>

namespace zonalis {

// The bytes that name `path` on disk, for the C library's and zlib's open
// functions. Empty only for an empty path.
std::string FileSystemName(const wxString& path);

// The reverse, for names that arrive as bytes (command lines).
wxString PathFromFileSystem(const std::string& name);

}  // namespace zonalis

#endif  // ZONALIS_DATA_FILE_NAMES_H
