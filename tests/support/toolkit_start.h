// Starts wxWidgets for a test or benchmark program (GUI work runs under Xvfb).
#ifndef ZONALIS_TESTS_SUPPORT_TOOLKIT_START_H
#define ZONALIS_TESTS_SUPPORT_TOOLKIT_START_H

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>

namespace zonalis {

// False, with a message, when there is no display to start on. Pair with
// wxEntryCleanup() at the end of main.
inline bool StartToolkit(int& argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "%s: cannot start wxWidgets (run under xvfb-run)\n",
                 argc > 0 ? argv[0] : "zonalis");
    return false;
  }
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  return true;
}

}  // namespace zonalis

#endif  // ZONALIS_TESTS_SUPPORT_TOOLKIT_START_H
