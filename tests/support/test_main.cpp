// Test main: starts wxWidgets once (GUI tests run under Xvfb), then GoogleTest.
#include <gtest/gtest.h>
#include <wx/log.h>

#include "support/toolkit_start.h"

int main(int argc, char** argv) {
  using namespace zonalis;
  ::testing::InitGoogleTest(&argc, argv);
  if (!StartToolkit(argc, argv)) return 1;
  wxLog::SetActiveTarget(new wxLogStderr());
  int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
