// Where the data files live.
#ifndef ZONALIS_ENGINE_DATA_DIRECTORY_H
#define ZONALIS_ENGINE_DATA_DIRECTORY_H

#include <wx/string.h>

namespace zonalis {

// The data directory under the host's shared data location, ending in "/".
wxString DataDirectory();

}  // namespace zonalis

#endif  // ZONALIS_ENGINE_DATA_DIRECTORY_H
