// zonalis-viewer as a program: snapshots in both drawing modes, scripted
// actions, answered dialogs and the errors a script can run into. It loads
// the tiny test plug-in built beside it.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdio>
#include <string>

#include "mercator.h"
#include "plotara_host.h"

namespace {

// This path and the plug-in's go into a shell command without quotes, so the build directory must
// hold no spaces or shell characters.
const std::string kViewer = ZONALIS_BINARY_DIR "/host/zonalis-viewer";
const std::string kTiny = ZONALIS_BINARY_DIR "/host/libplotara_tiny_pi.so";
// The leading space lets this follow a plug-in path directly. The numbers must agree with the
// MakeViewPort calls in the tests, or the pixels they compute would point at other places in the
// picture.
const std::string kView = " --size 320x240 --centre 5,15 --zoom 4";

struct ViewerRun {
  // Stays -1 when the program could not be started or did not exit normally. That also counts as
  // non-zero, so tests that expect a failure check the message too.
  int status = -1;
  std::string out;  // standard output and error together
};

// The shell splits the arguments, so a value with a space needs its own single quotes, as in
// 'tick:Red square'.
ViewerRun Viewer(const std::string& args) {
  ViewerRun run;
  const std::string command = kViewer + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  // A line longer than 511 characters arrives in pieces, which the appending joins again.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  // Waits for the program to end and gives a wait status, not the exit code: on Linux, exit 1
  // comes back as 256 until WEXITSTATUS unpacks it.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Returns a path under the test directory with nothing left there from an earlier run, so a
// picture loaded after a run was written by that run.
std::string Snapshot(const std::string& name) {
  const char* root = std::getenv("ZONALIS_TEST_TMP");
  const std::string dir = std::string(root ? root : "/tmp") + "/viewer";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const std::string path = dir + "/" + name;
  // The result is ignored because a missing file is the usual case. On POSIX this removes an empty
  // directory as well.
  std::remove(path.c_str());
  return path;
}

// Compares each channel by itself, limit included: red with tolerance 10 accepts 245,10,10 but not
// 244,0,0. The point must lie inside the image.
bool Near(const wxImage& image, wxPoint p, const wxColour& c, int tolerance) {
  return std::abs(image.GetRed(p.x, p.y) - c.Red()) <= tolerance &&
         std::abs(image.GetGreen(p.x, p.y) - c.Green()) <= tolerance &&
         std::abs(image.GetBlue(p.x, p.y) - c.Blue()) <= tolerance;
}

}  // namespace

TEST(Viewer, SnapshotShowsChartAndPluginOverlayInBothModes) {
  const PlugIn_ViewPort vp = plotara::MakeViewPort(5, 15, plotara::ScaleFromZoom(4), 320, 240);
  const wxPoint square = plotara::PixelFromLatLon(vp, 10, 20);
  const wxPoint sea = plotara::PixelFromLatLon(vp, 7.5, 12.5);
  // Same latitude as the sea point and 2.5 degrees further west, so only the graticule line
  // explains a different colour here.
  const wxPoint meridian = plotara::PixelFromLatLon(vp, 7.5, 10);
  for (const char* mode : {"--no-gl", "--gl"}) {
    SCOPED_TRACE(mode);
    // The mode is part of the name, giving chart--no-gl.png and chart--gl.png, so neither mode can
    // pass on the other's picture.
    const std::string png = Snapshot(std::string("chart") + mode + ".png");
    const ViewerRun run = Viewer("--plugin " + kTiny + kView + " " + mode +
                                 " --act tool --act 'tick:Red square' --snapshot " + png);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("snapshot written to"), std::string::npos) << run.out;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    // Must hold before the pixel checks, since the points were computed for a 320x240 view.
    ASSERT_EQ(image.GetSize(), wxSize(320, 240));
    EXPECT_TRUE(Near(image, square, *wxRED, 10));
    EXPECT_TRUE(Near(image, sea, PlotaraSeaColour(), 2));
    EXPECT_TRUE(Near(image, meridian, PlotaraGraticuleColour(), 30));
  }
}

TEST(Viewer, ModalDialogsAreAnsweredAndPrinted) {
  const PlugIn_ViewPort vp = plotara::MakeViewPort(5, 15, plotara::ScaleFromZoom(4), 320, 240);
  const wxPoint square = plotara::PixelFromLatLon(vp, 10, 20);
  for (const char* answer : {"yes", "no"}) {
    SCOPED_TRACE(answer);
    const std::string png = Snapshot(std::string("ask-") + answer + ".png");
    const ViewerRun run =
        Viewer("--plugin " + kTiny + kView + " --act tool --act press:Ask --answer " + answer +
               " --snapshot " + png);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Tiny Question"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Draw the square?"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("answer: ") + answer), std::string::npos) << run.out;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    // Compares two truths: "yes" needs a red pixel and "no" needs any other colour, so the answer
    // must really reach the plug-in's drawing.
    EXPECT_EQ(Near(image, square, *wxRED, 10), std::string(answer) == "yes");
  }
}

TEST(Viewer, SnapshotOfAPluginWindow) {
  const std::string png = Snapshot("window.png");
  const ViewerRun run = Viewer("--plugin " + kTiny +
                               " --act tool --act cursor:12,13 --snapshot-window 'Tiny Control' "
                               "--snapshot " +
                               png);
  ASSERT_EQ(run.status, 0) << run.out;
  wxImage image;
  ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
  EXPECT_GT(image.GetWidth(), 40);
  // The bounds are loose and only tell the windows apart by width; the dialog's contents are not
  // checked.
  EXPECT_LT(image.GetWidth(), 600) << "the dialog, not the chart window";
}

TEST(Viewer, FailuresExitNonZeroAndSayWhy) {
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--plugin " + kTiny + " --act tool --act 'tick:No such box' --snapshot " + Snapshot("x.png"),
       "tick:No such box"},
      {"--plugin " + kTiny + " --act 'choose:Smarch' --snapshot " + Snapshot("x.png"), "Smarch"},
      {"--plugin " + kTiny + " --snapshot-window 'Nowhere' --snapshot " + Snapshot("x.png"),
       "Nowhere"},
      {"--plugin " + Snapshot("missing_pi.so") + " --snapshot " + Snapshot("x.png"),
       "missing_pi.so"},
      {"--plugin " + std::string(ZONALIS_BINARY_DIR) + "/host/libplotara_host.so --snapshot " +
           Snapshot("x.png"),
       "create_pi"},
      {"--size 10", "--size"},
      {"--zoom", "needs a value"},
      {"--frobnicate", "unknown option"},
  };
  // The checks in this loop do not stop the test, so one failing case still lets the later ones
  // run.
  for (const Case& c : cases) {
    const ViewerRun run = Viewer(c.args);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
  }
}

TEST(Viewer, ZonalisToolOpensItsDialogAndMissingDataPromptIsAnswered) {
  // An empty data location: every file is missing, so the plug-in asks
  // whether to download; the scripted run answers and carries on.
  const std::string empty = Snapshot("empty-root");
  wxFileName::Mkdir(empty, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const std::string png = Snapshot("zonalis-dialog.png");
  const ViewerRun run =
      Viewer("--plugin " ZONALIS_PLUGIN_FILE " --data-root " + empty +
             " --act tool --snapshot-window 'Zonalis Display Control' --snapshot " + png);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("dialog: "), std::string::npos) << run.out;
  // No --answer is given above, so this also fixes "no" as the reply of an unattended run.
  EXPECT_NE(run.out.find("answer: no"), std::string::npos) << run.out;
  wxImage image;
  EXPECT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
}

TEST(Viewer, SnapshotIsTheSizeAskedOrTheSizeIsRefused) {
  // 64x64 used to pass the check and write an 87 x 41 picture.
  const ViewerRun tiny =
      Viewer("--plugin " + kTiny + " --size 64x64 --snapshot " + Snapshot("tiny.png"));
  EXPECT_NE(tiny.status, 0);
  EXPECT_NE(tiny.out.find("120x80"), std::string::npos) << tiny.out;
  EXPECT_FALSE(wxFileName::FileExists(Snapshot("tiny.png")));
  const ViewerRun help = Viewer("--help");
  EXPECT_NE(help.out.find("120x80"), std::string::npos) << help.out;

  // The smallest size accepted, then one with odd numbers that would show any rounding of width or
  // height.
  for (const char* size : {"120x80", "333x97"}) {
    const std::string path = Snapshot("smallest.png");
    const ViewerRun run = Viewer("--plugin " + kTiny + " --size " + size + " --snapshot " + path);
    ASSERT_EQ(run.status, 0) << run.out;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG));
    // Both dimensions are compared as one text, so the sizes in the list must be plain decimals
    // without leading zeros.
    EXPECT_EQ(wxString::Format("%dx%d", image.GetWidth(), image.GetHeight()), size);
  }
}
