// zonalis-viewer as a program: snapshots in both drawing modes, scripted
// actions, answered dialogs and the errors a script can run into. It loads
// the tiny test plug-in built beside it.
#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mercator.h"
#include "plotara_host.h"

namespace zonalis {

namespace {

// These paths are pasted unquoted into a shell command line, so the build directory must hold no
// spaces or shell characters.
const std::string kViewer = ZONALIS_BINARY_DIR "/host/zonalis-viewer";
const std::string kTiny = ZONALIS_BINARY_DIR "/host/libplotara_tiny_pi.so";
// Tests that look up pixels rebuild this view with MakeViewPort(5, 15, ScaleFromZoom(4), 320,
// 240); change both together, or the pixels they read no longer match the picture. The leading
// space lets it follow a plug-in path directly.
const std::string kView = " --size 320x240 --centre 5,15 --zoom 4";

struct ViewerRun {
  // Stays -1 when the pipe cannot be opened, and is set to -1 when the command does not end by a
  // normal exit, so it matches none of the codes 0, 1 and 2 the tests compare with.
  int status = -1;
  std::string out;  // standard output and error together
};

// Runs the viewer through the shell and waits for it to end. The shell splits args, so an action
// with a space in it needs its own single quotes, as in 'tick:Red square'. The environment text
// goes straight before the program path and must therefore end in a space.
ViewerRun Viewer(const std::string& args, const std::string& environment = "") {
  ViewerRun run;
  // popen passes on standard output only; the redirection brings the error messages into the same
  // text, where the tests search for them.
  const std::string command = environment + kViewer + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  // pclose gives a wait status, not the exit code, hence the two macros below. Reading to the end
  // of the output first keeps the viewer from being cut off while it still writes.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Gives a path in the scratch folder and deletes what an earlier run left there, so a picture
// found afterwards comes from this run. Every call deletes again: keep the returned path to look
// at a result. std::remove also takes away an empty folder of that name, but not a filled one.
std::string Snapshot(const std::string& name) {
  const char* root = std::getenv("ZONALIS_TEST_TMP");
  const std::string dir = std::string(root ? root : "/tmp") + "/viewer";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const std::string path = dir + "/" + name;
  std::remove(path.c_str());
  return path;
}

// Without any display at all, as on a server or in a build job.
ViewerRun ViewerWithoutDisplay(const std::string& args) {
  return Viewer(args, "env -u DISPLAY -u WAYLAND_DISPLAY ");
}

// Returns fewer than n bytes for a shorter file and an empty string for one that cannot be opened,
// so a comparison with a file signature simply fails.
std::string FirstBytes(const std::string& path, size_t n) {
  std::string bytes(n, '\0');
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  bytes.resize(std::fread(&bytes[0], 1, n, f));
  std::fclose(f);
  return bytes;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  wxArrayString files;
  // wxDIR_DIRS makes the search go down into subfolders, but only files are listed, with their
  // full paths; an empty folder leaves no entry. Hidden files count too, so a stray dot file would
  // show up.
  wxDir::GetAllFiles(dir, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
  for (const wxString& f : files) names.push_back(f.ToStdString());
  return names;
}

// Compares channel by channel: with a tolerance of 10, pure red (255, 0, 0) accepts (245, 10, 10)
// but not (244, 0, 0). The point must lie inside the image, so callers check the run, the loading
// or the size first.
bool Near(const wxImage& image, wxPoint p, const wxColour& c, int tolerance) {
  return std::abs(image.GetRed(p.x, p.y) - c.Red()) <= tolerance &&
         std::abs(image.GetGreen(p.x, p.y) - c.Green()) <= tolerance &&
         std::abs(image.GetBlue(p.x, p.y) - c.Blue()) <= tolerance;
}

}  // namespace

TEST(Viewer, SnapshotShowsChartAndPluginOverlayInBothModes) {
  // The test works out the pixels itself from the same view the viewer is given, so it needs no
  // stored reference picture. Latitude comes before longitude here and in PixelFromLatLon.
  const PlugIn_ViewPort vp = plotara::MakeViewPort(5, 15, plotara::ScaleFromZoom(4), 320, 240);
  const wxPoint square = plotara::PixelFromLatLon(vp, 10, 20);
  const wxPoint sea = plotara::PixelFromLatLon(vp, 2.5, 7.5);  // Gulf of Guinea
  const wxPoint meridian = plotara::PixelFromLatLon(vp, 7.5, 10);
  for (const char* mode : {"--no-gl", "--gl"}) {
    SCOPED_TRACE(mode);
    const std::string png = Snapshot(std::string("chart") + mode + ".png");
    // Order matters: "tool" opens the plug-in's dialog, and only then is there a shown box to
    // tick.
    const ViewerRun run = Viewer("--plugin " + kTiny + kView + " " + mode +
                                 " --act tool --act 'tick:Red square' --snapshot " + png);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("snapshot written to"), std::string::npos) << run.out;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(image.GetSize(), wxSize(320, 240));
    // The flat sea must match within 2, while 30 for the meridian accepts a line pixel partly
    // mixed with its surroundings.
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
    // Compares two truths, so "no" is a real check as well: the square must then be absent.
    // Nothing ticks the box in this test, which leaves the answer as the only difference between
    // the two runs.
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
  // Any width from 41 to 599 passes; the exact size of a dialog depends on fonts and theme.
  EXPECT_GT(image.GetWidth(), 40);
  EXPECT_LT(image.GetWidth(), 600) << "the dialog, not the chart window";
}

TEST(Viewer, FailuresExitNonZeroAndSayWhy) {
  // Each case pairs a command line with a piece of text the output must contain. The
  // libplotara_host.so case names a library that does exist, so it gets as far as the search for
  // the plug-in's entry point, create_pi.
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
  for (const Case& c : cases) {
    const ViewerRun run = Viewer(c.args);
    // Only a non-zero code is asked for, since the table mixes failures of different kinds; the
    // tests further down tell 1 from 2.
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
  }
}

TEST(Viewer, ZonalisToolOpensItsDialogAndMissingDataPromptIsAnswered) {
  // An empty data location: every file is missing, so the plug-in asks
  // whether to download; the scripted run answers and carries on.
  const std::string empty = Snapshot("empty-root");
  // Snapshot only clears the name, so the folder itself is made here.
  wxFileName::Mkdir(empty, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const std::string png = Snapshot("zonalis-dialog.png");
  const ViewerRun run =
      Viewer("--plugin " ZONALIS_PLUGIN_FILE " --data-root " + empty +
             " --act tool --snapshot-window 'Zonalis Display Control' --snapshot " + png);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("dialog: "), std::string::npos) << run.out;
  // No --answer is given, so this also pins down that an unanswered question gets "no".
  EXPECT_NE(run.out.find("answer: no"), std::string::npos) << run.out;
  wxImage image;
  EXPECT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
}

TEST(Viewer, HelpAndOptionErrorsNeedNoDisplay) {
  ViewerRun run = ViewerWithoutDisplay("--help");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("usage: zonalis-viewer"), std::string::npos) << run.out;
  struct Case {
    std::string args, says;
  } bad[] = {
      {"--frobnicate", "unknown option"},
      {"--zoom", "needs a value"},
      {"--zoom 25", "--zoom"},
      {"--centre 95,0", "--centre"},
      {"--answer maybe", "yes or no"},
      {"--snapshot-window 'Tiny Control'", "--snapshot"},
      {"--snapshot " + Snapshot("x.gif"), ".png, .jpg or .jpeg"},
  };
  for (const Case& c : bad) {
    run = ViewerWithoutDisplay(c.args);
    // Code 2 stands for a command line that is refused, 1 for a run that fails later on. Here 2
    // must come even without a display, so the options have to be checked before a window is
    // needed.
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    // A toolkit started without a display would complain in its own words; none of that may mix
    // with the viewer's message.
    EXPECT_EQ(run.out.find("GTK"), std::string::npos) << run.out;
  }
  // Good options, but nowhere to show a window: a plain failure that says why.
  run = ViewerWithoutDisplay("--plugin " + kTiny + " --snapshot " + Snapshot("nodisplay.png"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("display"), std::string::npos) << run.out;
}

// A script may only use what a person could see at that moment. The control can be missing because
// its dialog was closed, or be hidden itself while the dialog is open, as with the hidden row.
TEST(Viewer, ActionsOnControlsNotShownFail) {
  struct Case {
    std::string acts, says;
  } cases[] = {
      {"--act tool --act tool --act 'tick:Red square'", "is not shown"},  // closed again
      {"--act tool --act 'tick:Hidden row'", "is not shown"},
      {"--act tool --act tool --act choose:July", "is not shown"},
      {"--act tool --act tool --act press:Ask", "is not shown"},
  };
  for (const Case& c : cases) {
    const ViewerRun run = Viewer("--plugin " + kTiny + kView + " " + c.acts + " --snapshot " +
                                 Snapshot("hidden.png"));
    // Exactly 1: the options are good, and it is the script that fails.
    EXPECT_EQ(run.status, 1) << c.acts << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.acts << "\n" << run.out;
  }
}

TEST(Viewer, SnapshotFormatFollowsTheNameAndTheFolderMustExist) {
  // The capitals here and in chart.Png check that the extension is matched whatever its case.
  const std::string jpeg = Snapshot("chart.JPG");
  ViewerRun run = Viewer("--plugin " + kTiny + kView + " --act tool --act 'tick:Red square' " +
                         "--snapshot " + jpeg);
  ASSERT_EQ(run.status, 0) << run.out;
  // The signature tells the real format from the name. The literals hold no zero byte, which would
  // end them early in this comparison.
  EXPECT_EQ(FirstBytes(jpeg, 3), "\xFF\xD8\xFF");
  wxImage image;
  ASSERT_TRUE(image.LoadFile(jpeg, wxBITMAP_TYPE_JPEG));
  const PlugIn_ViewPort vp = plotara::MakeViewPort(5, 15, plotara::ScaleFromZoom(4), 320, 240);
  // JPEG is lossy and smears colours near edges, hence a wider tolerance than the 10 used for PNG.
  EXPECT_TRUE(Near(image, plotara::PixelFromLatLon(vp, 10, 20), *wxRED, 40));

  const std::string png = Snapshot("chart.Png");
  run = Viewer("--plugin " + kTiny + kView + " --snapshot " + png);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(FirstBytes(png, 4), "\x89PNG");

  const std::string missing = Snapshot("no-such-folder");
  wxFileName::Rmdir(missing, wxPATH_RMDIR_RECURSIVE);
  // In turn: a good name in a missing folder, a format that is not offered, a name without an
  // extension, and a path that ends in a slash and names no file.
  for (const std::string& target :
       {missing + "/x.png", Snapshot("chart.gif"), Snapshot("chart"), Snapshot("")}) {
    run = Viewer("--plugin " + kTiny + kView + " --snapshot " + target);
    EXPECT_EQ(run.status, 2) << target << "\n" << run.out;
    EXPECT_NE(run.out.find("--snapshot"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(wxFileName::DirExists(missing)) << "no folder is made";
  EXPECT_FALSE(wxFileName::FileExists(Snapshot("chart.gif")));
}

TEST(Viewer, ConfigurationThatIsAFolderOrCannotBeWrittenIsRefused) {
  const std::string dir = Snapshot("config-checks");
  wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  // The full-path flag makes both the parent and a-folder, which the line above may just have
  // removed.
  wxFileName::Mkdir(dir + "/a-folder", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  FILE* plain = std::fopen((dir + "/plain-file").c_str(), "w");
  ASSERT_TRUE(plain);
  std::fclose(plain);
  // The path to test comes last, so each case only has to append it. config.png lies beside the
  // checked folder, not in it, and so stays out of the listings below.
  const std::string zonalis = "--plugin " ZONALIS_PLUGIN_FILE " --data-root " + dir +
                              " --act tool --snapshot " + Snapshot("config.png") + " --config ";
  struct Case {
    std::string config, says;
  } cases[] = {
      {dir + "/a-folder", "is a folder"},
      {dir + "/plain-file/plotara.conf", "is not a folder"},
      {"/proc/zonalis-viewer-test/plotara.conf", "cannot"},
  };
  for (const Case& c : cases) {
    const ViewerRun run = Viewer(zonalis + c.config);
    EXPECT_EQ(run.status, 2) << c.config << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.config << "\n" << run.out;
    EXPECT_NE(run.out.find(c.config), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Error:"), std::string::npos) << "no toolkit messages\n" << run.out;
  }
  // a-folder is still there but empty, so only the plain file is listed; a configuration or
  // temporary file left by a refused run would appear here.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{dir + "/plain-file"})) << "nothing beside them";

  // A good one is written, and only it.
  const std::string good = dir + "/settings/plotara.conf";
  // The settings folder does not exist yet, so the viewer has to make it as well as the file.
  const ViewerRun run = Viewer(zonalis + good);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(FilesIn(dir + "/settings"), (std::vector<std::string>{good}));
}

TEST(Viewer, WindowSnapshotShowsTheLastActions) {
  // Each action changes the dialog; the picture taken straight after it
  // must show the change.
  const std::string acts[] = {"", " --act 'tick:Red square'", " --act choose:July"};
  wxImage images[3];
  for (int i = 0; i < 3; ++i) {
    const std::string png = Snapshot("after-act-" + std::to_string(i) + ".png");
    const ViewerRun run = Viewer("--plugin " + kTiny + " --act tool" + acts[i] +
                                 " --snapshot-window 'Tiny Control' --snapshot " + png);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(images[i].LoadFile(png, wxBITMAP_TYPE_PNG));
  }
  // Pixels that differ clearly (a tick mark, text), not by a focus glow.
  auto changed = [](const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return 1 << 20;
    int n = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x)
        if (std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > 60 ||
            std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > 60 ||
            std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > 60)
          ++n;
    return n;
  };
  EXPECT_GT(changed(images[0], images[1]), 20) << "the tick is in the picture";
  EXPECT_GT(changed(images[0], images[2]), 20) << "the choice is in the picture";
}

TEST(Viewer, NeverZoomsOutPastTheWorldFillingTheCanvas) {
  // 512 pixels wide: the world fills it once at zoom 1.
  const std::string png = Snapshot("low-zoom.png");
  const ViewerRun run =
      Viewer("--plugin " + kTiny + " --size 512x256 --centre 0,0 --zoom 0 --snapshot " + png);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("showing zoom 1.00"), std::string::npos) << run.out;
  wxImage image;
  ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
  // Meridians every 90 degrees: at zoom 1 the one at 90 E sits three
  // quarters of the way across, where zoom 0 would put 180; zoom 0 would
  // draw 90 E where zoom 1 has open sea at 45 E (north of Madagascar).
  const PlugIn_ViewPort vp = plotara::MakeViewPort(0, 0, plotara::ScaleFromZoom(1), 512, 256);
  // In numbers: zoom 1 spreads 360 degrees over 512 pixels, so 90 E lies at 256 + 128 = 384 and 45
  // E at 256 + 64 = 320. At zoom 0 the world is 256 pixels wide and 90 E itself would fall on 320,
  // so the two checks together tell the zooms apart.
  EXPECT_TRUE(Near(image, plotara::PixelFromLatLon(vp, 7.5, 90), PlotaraGraticuleColour(), 30));
  EXPECT_TRUE(Near(image, plotara::PixelFromLatLon(vp, -7.5, 45), PlotaraSeaColour(), 2));
}

TEST(Viewer, SnapshotIsTheSizeAskedOrTheSizeIsRefused) {
  // 64x64 used to pass the check and write an 87 x 41 picture.
  const ViewerRun tiny =
      Viewer("--plugin " + kTiny + " --size 64x64 --snapshot " + Snapshot("tiny.png"));
  EXPECT_NE(tiny.status, 0);
  // The refusal must name the smallest size allowed, and the help text must give the same one.
  EXPECT_NE(tiny.out.find("120x80"), std::string::npos) << tiny.out;
  EXPECT_FALSE(wxFileName::FileExists(Snapshot("tiny.png")));
  const ViewerRun help = Viewer("--help");
  EXPECT_NE(help.out.find("120x80"), std::string::npos) << help.out;

  // The smallest size must itself be accepted; the odd numbers in the second would show up any
  // rounding.
  for (const char* size : {"120x80", "333x97"}) {
    // The name is used twice; Snapshot deletes the first picture, so the second pass cannot load
    // it by mistake.
    const std::string path = Snapshot("smallest.png");
    const ViewerRun run = Viewer("--plugin " + kTiny + " --size " + size + " --snapshot " + path);
    ASSERT_EQ(run.status, 0) << run.out;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(wxString::Format("%dx%d", image.GetWidth(), image.GetHeight()), size);
  }
}

TEST(Viewer, SaveImageFromTheFileMenuIsTheSnapshotsPicture) {
  for (const char* mode : {"--no-gl", "--gl"}) {
    SCOPED_TRACE(mode);
    // Without an extension, as a person might type it: .png is added.
    const std::string menu = Snapshot(std::string("menu") + mode);
    const std::string snapshot = Snapshot(std::string("menu-snapshot") + mode + ".png");
    // Snapshot cleared only the name without its extension, so the file the viewer will really
    // write is removed separately.
    std::remove((menu + ".png").c_str());
    // Both pictures come from one run and the same state, which is what allows an exact
    // comparison.
    const ViewerRun run =
        Viewer("--plugin " + kTiny + kView + " " + mode + " --act tool --act 'tick:Red square'" +
               " --act save-image:" + menu + " --snapshot " + snapshot);
    ASSERT_EQ(run.status, 0) << run.out;
    wxImage saved, expected;
    ASSERT_TRUE(saved.LoadFile(menu + ".png", wxBITMAP_TYPE_PNG)) << run.out;
    ASSERT_TRUE(expected.LoadFile(snapshot, wxBITMAP_TYPE_PNG)) << run.out;
    ASSERT_EQ(saved.GetSize(), wxSize(320, 240));
    ASSERT_EQ(saved.GetSize(), expected.GetSize());
    // wxImage holds three bytes a pixel, 230400 in all. The size checks above must stop the test
    // first, or memcmp could read past the end of a smaller picture.
    EXPECT_EQ(0, std::memcmp(saved.GetData(), expected.GetData(), 320 * 240 * 3));
  }
  // A folder that is not there: the run fails and says so.
  const std::string nowhere = Snapshot("no-such-folder") + "/x.png";
  const ViewerRun run = Viewer("--plugin " + kTiny + kView + " --act save-image:" + nowhere +
                               " --snapshot " + Snapshot("after-failed-save.png"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("no-such-folder"), std::string::npos) << run.out;
}

}  // namespace zonalis
