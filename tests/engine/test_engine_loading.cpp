// The engine's construction as the first toolbar press runs it, in a real
// host: the progress dialog, the check boxes it enables or disables, the
// start date, the download prompt, and teardown.
#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "data/loaders.h"
#include "engine/overlay_engine.h"
#include "plotara_host.h"
#include "support/data_files.h"
#include "ui/config_dialog.h"
#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

plotara_plugin* CreateZonalis(void* manager) { return new zonalis_pi(manager); }
void DestroyZonalis(plotara_plugin* plugin) { delete plugin; }

const char* const kPrompt = "Some Data Failed to load.  Would you like to try to download it?";

struct EngineLoading : ::testing::Test {
  ScratchDir root;
  PlotaraHost host;
  zonalis_pi* plugin = nullptr;

  void SetUp() override {
    host.SetNoConfig();
    host.SetSharedDataLocation(root.wxPath());
    host.CreateCanvas(wxSize(320, 240), PlotaraRenderMode::DrawingContext);
  }

  // The data folder the engine reads, created empty.
  std::string DataDir() {
    const std::string dir = root.path() + "plugins/zonalis/data/";
    std::filesystem::create_directories(dir);
    return dir;
  }

  void PressTool() {
    wxString error;
    PlotaraLoadedPlugin* loaded = host.LoadPlugin(CreateZonalis, DestroyZonalis, &error);
    ASSERT_NE(loaded, nullptr) << error;
    plugin = static_cast<zonalis_pi*>(loaded->plugin);
    ASSERT_TRUE(host.PressPluginTool(loaded));
    ASSERT_NE(plugin->m_engine, nullptr);
  }

  std::vector<wxCheckBox*> MainBoxes() const {
    const ZonalisDialog* d = plugin->m_dialog;
    return {d->m_showWind,           d->m_showCurrent,        d->m_showPressure,
            d->m_showSeaTemperature, d->m_showAirTemperature, d->m_showCloudCover,
            d->m_showPrecipitation,  d->m_showRelHumidity,    d->m_showSeaDepth,
            d->m_showCyclones};
  }
  std::vector<wxCheckBox*> BasinBoxes() const {
    std::vector<wxCheckBox*> boxes;
    for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b)
      boxes.push_back(plugin->m_dialog->m_configDialog->BasinCheckBox(b));
    return boxes;
  }
  std::vector<wxCheckBox*> ElNinoBoxes() const {
    const ZonalisConfigDialog* c = plugin->m_dialog->m_configDialog;
    return {c->m_elNino, c->m_laNina, c->m_neutral};
  }
  size_t Prompts() const {
    size_t n = 0;
    for (const PlotaraAnsweredDialog& d : host.GetAnsweredDialogs())
      if (d.message == kPrompt) ++n;
    return n;
  }
};

TEST_F(EngineLoading, DataDirectoryFollowsTheSharedLocation) {
  EXPECT_EQ(DataDirectory(), root.wxPath() + "plugins/zonalis/data/");
}

TEST_F(EngineLoading, EmptyDirectoryDisablesEverythingAndPromptsOnce) {
  DataDir();
  LogCatcher log;
  PressTool();
  for (wxCheckBox* box : MainBoxes()) EXPECT_FALSE(box->IsEnabled()) << box->GetLabel();
  for (wxCheckBox* box : BasinBoxes()) EXPECT_FALSE(box->IsEnabled()) << box->GetLabel();
  for (wxCheckBox* box : ElNinoBoxes()) EXPECT_FALSE(box->IsEnabled()) << box->GetLabel();
  EXPECT_EQ(Prompts(), 1u);
  // Answered No: nothing more is said.
  EXPECT_EQ(host.GetAnsweredDialogs().size(), 1u);
  EXPECT_EQ(host.GetAnsweredDialogs()[0].title, "Zonalis");
  EXPECT_TRUE(plugin->m_engine->m_loadFailed);
  EXPECT_EQ(plugin->m_engine->m_displaySettings, &plugin->m_dialog->m_configDialog->m_settings);
  EXPECT_EQ(log.Count("zonalis_pi: failed to read file: "), 37u);
}

TEST_F(EngineLoading, FullDirectoryEnablesEverythingWithoutPrompt) {
  WriteSmallDataSet(DataDir(), true);
  PressTool();
  for (wxCheckBox* box : MainBoxes()) EXPECT_TRUE(box->IsEnabled()) << box->GetLabel();
  for (wxCheckBox* box : BasinBoxes()) EXPECT_TRUE(box->IsEnabled()) << box->GetLabel();
  for (wxCheckBox* box : ElNinoBoxes()) EXPECT_TRUE(box->IsEnabled()) << box->GetLabel();
  EXPECT_EQ(Prompts(), 0u);
  EXPECT_TRUE(host.GetAnsweredDialogs().empty());
  const wxDateTime start = plugin->m_dialog->m_configDialog->m_startDate->GetValue();
  const wxDateTime today = wxDateTime::Today();
  EXPECT_EQ(start.GetYear(), 1985);
  EXPECT_EQ(start.GetMonth(), today.GetMonth());
  // 29 February becomes the 28th, 1985 having no leap day.
  const bool leapDay = today.GetMonth() == wxDateTime::Feb && today.GetDay() == 29;
  EXPECT_EQ(start.GetDay(), leapDay ? 28 : today.GetDay());
  ASSERT_NE(plugin->m_engine->m_windRecords[WHOLE_YEAR], nullptr);
  EXPECT_EQ(plugin->m_engine->m_cyclones[static_cast<int>(CycloneBasin::Atlantic)].size(), 1u);
}

// A data folder whose name is not ASCII loads while the C library's locale
// is "C", as a host started without a language setting has it: file names
// are the file system's bytes, not the locale's encoding of the text.
TEST_F(EngineLoading, DataFolderNamedWithUmlautsLoadsInTheCLocale) {
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    const std::string shared = root.path() + (gzip ? "dätä-gz/" : "dätä/");
    const std::string dir = shared + "plugins/zonalis/data/";
    std::filesystem::create_directories(dir);
    WriteSmallDataSet(dir, gzip);
    host.SetSharedDataLocation(wxString::FromUTF8(shared));
    ASSERT_EQ(DataDirectory(), wxString::FromUTF8(dir));

    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    LogCatcher log;
    PressTool();
    std::setlocale(LC_ALL, locale.c_str());
    for (wxCheckBox* box : MainBoxes()) EXPECT_TRUE(box->IsEnabled()) << box->GetLabel();
    for (wxCheckBox* box : ElNinoBoxes()) EXPECT_TRUE(box->IsEnabled()) << box->GetLabel();
    EXPECT_EQ(Prompts(), 0u);
    EXPECT_FALSE(plugin->m_engine->m_loadFailed);
    EXPECT_EQ(plugin->m_engine->m_elNinoYears.size(), 2u);
    EXPECT_EQ(log.Count("zonalis_pi: failed to"), 0u);
    host.UnloadAllPlugins();
  }
}

TEST_F(EngineLoading, MissingPiecesDisableOnlyTheirBoxes) {
  const std::string dir = DataDir();
  WriteSmallDataSet(dir);
  for (const char* name : {"cloud", "cyclone-wpa", "elnino_years.txt"})
    std::filesystem::remove(dir + name);
  for (int m = 1; m <= 12; ++m)
    std::filesystem::remove(dir + wxString::Format("current%02d", m).ToStdString());
  PressTool();
  const ZonalisDialog* d = plugin->m_dialog;
  EXPECT_TRUE(d->m_showWind->IsEnabled());
  EXPECT_FALSE(d->m_showCurrent->IsEnabled());
  EXPECT_FALSE(d->m_showCloudCover->IsEnabled());
  EXPECT_TRUE(d->m_showPrecipitation->IsEnabled());
  EXPECT_TRUE(d->m_showCyclones->IsEnabled());
  const std::vector<wxCheckBox*> basins = BasinBoxes();
  for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b)
    EXPECT_EQ(basins[b]->IsEnabled(), b != static_cast<int>(CycloneBasin::WestPacific)) << b;
  for (wxCheckBox* box : ElNinoBoxes()) EXPECT_FALSE(box->IsEnabled());
  EXPECT_EQ(Prompts(), 1u);
}

TEST_F(EngineLoading, ATruncatedGridIsNotMissing) {
  const std::string dir = DataDir();
  WriteSmallDataSet(dir);
  std::filesystem::resize_file(dir + "seadepth", 100);
  std::filesystem::remove(dir + "elnino_years.txt");
  LogCatcher log;
  PressTool();
  EXPECT_FALSE(plugin->m_dialog->m_showSeaDepth->IsEnabled());
  EXPECT_EQ(log.Count("zonalis_pi: seadepth file truncated"), 1u);
  // Neither a short file nor the missing table raises the prompt.
  EXPECT_EQ(Prompts(), 0u);
}

// A damaged file that still opens, made by one of the cases below: the
// quantity it holds must stay absent, logged with its path, while every
// other file of the folder loads, and it is not a missing file (no
// load-failure flag, no prompt).
struct DamagedFile {
  const char* what;
  const char* name;                         // the file the sequence asks for (without ".gz")
  const char* message;                      // logged before the path
  int type;                                 // data type, or -1 for a cyclone basin
  int index;                                // wind or current month, or the basin
  void (*damage)(const std::string& path);  // rewrites the file at path
};

// Writes bytes as NAME.gz and removes the plain NAME the data set holds
// (the plain form would be preferred).
void ReplaceWithGzip(const std::string& path, const Bytes& gz) {
  std::filesystem::remove(path);
  WriteFile(path + ".gz", gz);
}

// The gzip form of a file's bytes, with extra bytes appended before
// compression when asked.
Bytes Gzipped(const Bytes& content, int level = -1) {
  ScratchDir scratch;
  WriteGzipFile(scratch / "f.gz", content, level);
  return ReadFileBytes(scratch / "f.gz");
}

// A grid file that inflates to more bytes than its grid, with the checksum
// (bytes -8..-5 of a gzip file) or the length (the last 4) wrong.
void GridGzipTrailer(const std::string& path, size_t fromEnd) {
  Bytes content = ReadFileBytes(path);
  content.insert(content.end(), 1000, 0x33);
  Bytes gz = Gzipped(content);
  gz[gz.size() - fromEnd] ^= 0x01;
  ReplaceWithGzip(path, gz);
}

const DamagedFile kDamagedFiles[] = {
    {"gzip checksum of a grid that inflates past its size", "cloud", "grid data file corrupt: ",
     CLOUDCOVER_DATA, 0, [](const std::string& path) { GridGzipTrailer(path, 8); }},
    {"gzip length of a grid", "cloud", "grid data file corrupt: ", CLOUDCOVER_DATA, 0,
     [](const std::string& path) { GridGzipTrailer(path, 4); }},
    {"a flipped bit inside the deflate stream of a grid", "seadepth",
     "grid data file corrupt: ", SEADEPTH_DATA, 0,
     [](const std::string& path) {
       // Stored blocks: the flipped byte inflates as a wrong depth.
       Bytes gz = Gzipped(ReadFileBytes(path), 0);
       gz[gz.size() / 2] ^= 0x10;
       ReplaceWithGzip(path, gz);
     }},
    {"gzip checksum of a wind month", "wind04", "wind data file corrupt: ", WIND_DATA, 3,
     [](const std::string& path) {
       Bytes gz = Gzipped(ReadFileBytes(path));
       gz[gz.size() - 8] ^= 0x80;
       ReplaceWithGzip(path, gz);
     }},
    {"gzip checksum of a track file", "cyclone-atl", "cyclone data file corrupt: ", -1,
     static_cast<int>(CycloneBasin::Atlantic),
     [](const std::string& path) {
       Bytes gz = Gzipped(ReadFileBytes(path));
       gz[gz.size() - 7] ^= 0x04;
       ReplaceWithGzip(path, gz);
     }},
    {"a \".gz\" grid without the gzip magic", "precipitation",
     "grid data file corrupt: ", PRECIPITATION_DATA, 0,
     [](const std::string& path) {
       // Stored, so the damaged file is longer than the grid: read as plain
       // bytes it would load.
       Bytes gz = Gzipped(ReadFileBytes(path), 0);
       gz[0] = 0x1E;
       ReplaceWithGzip(path, gz);
     }},
    {"a \".gz\" current month holding plain bytes", "current07", "current data file corrupt: ",
     CURRENT_DATA, 6, [](const std::string& path) { ReplaceWithGzip(path, ReadFileBytes(path)); }},
    {"a current header of one row less", "current02", "current data file corrupt: ", CURRENT_DATA,
     1,
     [](const std::string& path) {
       Bytes file = ReadFileBytes(path);
       file[0] ^= 0x03;  // 2 rows become 1: the file is a row too long
       WriteFile(path, file);
     }},
    {"a wind header that leaves bytes after the last cell", "wind09",
     "wind data file corrupt: ", WIND_DATA, 8,
     [](const std::string& path) {
       Bytes file = ReadFileBytes(path);
       file[2] ^= 0x03;  // 2 columns become 1
       WriteFile(path, file);
     }},
};

TEST_F(EngineLoading, DamagedFilesAreCorruptAndTheRestLoads) {
  for (const DamagedFile& c : kDamagedFiles) {
    SCOPED_TRACE(c.what);
    ScratchDir folder;
    host.SetSharedDataLocation(folder.wxPath());
    const std::string dir = folder.path() + "plugins/zonalis/data/";
    std::filesystem::create_directories(dir);
    WriteSmallDataSet(dir);
    c.damage(dir + c.name);
    LogCatcher log;
    PressTool();
    const ZonalisOverlayEngine& engine = *plugin->m_engine;
    const ZonalisDialog& dialog = *plugin->m_dialog;

    // Absent, and said so with the path.
    EXPECT_EQ(log.Count(wxString("zonalis_pi: ") + c.message + wxString::FromUTF8(dir + c.name)),
              1u);
    for (int m = 0; m < MONTH_COUNT; ++m) {
      const bool damaged = m == c.index;
      EXPECT_EQ(engine.m_windRecords[m] == nullptr, damaged && c.type == WIND_DATA) << m;
      EXPECT_EQ(engine.m_currentRecords[m] == nullptr, damaged && c.type == CURRENT_DATA) << m;
    }
    EXPECT_NE(engine.m_windRecords[WHOLE_YEAR], nullptr);
    EXPECT_NE(engine.m_currentRecords[WHOLE_YEAR], nullptr);
    for (const ScalarGridSpec& spec : SCALAR_GRID_SPECS) {
      const bool damaged = spec.type == c.type;
      EXPECT_EQ(engine.m_gridState[spec.type], damaged ? LoadState::Corrupt : LoadState::Loaded)
          << spec.fileName;
      EXPECT_EQ(engine.ScalarGrid(spec.type)[0] == 0x7FFF, damaged) << spec.fileName;
      EXPECT_EQ(dialog.DataTypeCheckBox(spec.type)->IsEnabled(), !damaged) << spec.fileName;
    }
    for (int b = 0; b < CYCLONE_BASIN_COUNT; ++b) {
      const bool damaged = c.type == -1 && b == c.index;
      EXPECT_EQ(engine.m_cyclones[b].empty(), damaged) << b;
      EXPECT_EQ(BasinBoxes()[b]->IsEnabled(), !damaged) << b;
    }
    // A month or a basin less leaves the quantity's own box enabled, as for
    // any corrupt month.
    EXPECT_TRUE(dialog.m_showWind->IsEnabled());
    EXPECT_TRUE(dialog.m_showCurrent->IsEnabled());
    EXPECT_TRUE(dialog.m_showCyclones->IsEnabled());
    EXPECT_FALSE(engine.m_loadFailed);
    EXPECT_EQ(Prompts(), 0u);
    host.UnloadAllPlugins();
    plugin = nullptr;
  }
}

// Presses the progress dialog's Cancel button as soon as the dialog shows
// the given value, from inside the events its update lets through.
class CancelAtValue : public wxEventFilter {
 public:
  explicit CancelAtValue(int value) : m_value(value) { wxEvtHandler::AddFilter(this); }
  ~CancelAtValue() override { wxEvtHandler::RemoveFilter(this); }
  bool pressed() const { return m_pressed; }
  int FilterEvent(wxEvent&) override {
    if (m_pressed) return Event_Skip;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
      if (!progress || !progress->IsShown() || progress->GetValue() != m_value) continue;
      m_pressed = true;
      wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
      press.SetEventObject(progress);
      progress->GetEventHandler()->ProcessEvent(press);
      break;
    }
    return Event_Skip;
  }

 private:
  int m_value;
  bool m_pressed = false;
};

TEST_F(EngineLoading, CancelAtFiveKeepsWhatWasReadAndSkipsTheRest) {
  const std::string dir = DataDir();
  WriteSmallDataSet(dir);
  std::filesystem::remove(dir + "cloud");  // missing, but never reached
  wxDateTime before;
  {
    CancelAtValue cancel(5);
    wxString error;
    PlotaraLoadedPlugin* loaded = host.LoadPlugin(CreateZonalis, DestroyZonalis, &error);
    ASSERT_NE(loaded, nullptr) << error;
    plugin = static_cast<zonalis_pi*>(loaded->plugin);
    ASSERT_TRUE(host.PressPluginTool(loaded));
    if (!cancel.pressed()) GTEST_SKIP() << "the progress dialog let no event through";
  }
  const ZonalisOverlayEngine& engine = *plugin->m_engine;
  for (int m = 0; m < 5; ++m) EXPECT_NE(engine.m_windRecords[m], nullptr) << m;
  for (int m = 5; m < MONTH_SLOTS; ++m) EXPECT_EQ(engine.m_windRecords[m], nullptr) << m;
  EXPECT_EQ(engine.m_currentRecords[0], nullptr);
  EXPECT_TRUE(plugin->m_dialog->m_showWind->IsEnabled());
  EXPECT_FALSE(plugin->m_dialog->m_showPressure->IsEnabled());
  EXPECT_FALSE(plugin->m_dialog->m_showCyclones->IsEnabled());
  // Neither the start date nor the prompt follows a cancel.
  EXPECT_NE(plugin->m_dialog->m_configDialog->m_startDate->GetValue().GetYear(), 1985);
  EXPECT_EQ(Prompts(), 0u);
}

TEST_F(EngineLoading, UnloadReleasesTheEngine) {
  WriteSmallDataSet(DataDir());
  PressTool();
  auto zonalisWindows = [this] {
    int count = 0;
    for (wxWindow* w : host.GetPluginWindows())
      if (w->IsTopLevel() && w->GetLabel().StartsWith("Zonalis")) ++count;
    return count;
  };
  ASSERT_GT(zonalisWindows(), 0);
  host.UnloadAllPlugins();
  // The plug-in, its engine and its dialogs are gone with it (and, under
  // the sanitizers, without a leak or a use after free).
  EXPECT_TRUE(host.GetPlugins().empty());
  EXPECT_EQ(zonalisWindows(), 0);
}

}  // namespace

}  // namespace zonalis
