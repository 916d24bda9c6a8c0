// Test main: starts wxWidgets once (GUI tests run under Xvfb), then GoogleTest.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start wxWidgets (is there a display?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  wxLog::SetActiveTarget(new wxLogStderr());
  int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
