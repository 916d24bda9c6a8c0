// The "ZONALIS" announcement and the look-up it hands to other plug-ins,
// driven through the host as another plug-in would see them.
#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/progdlg.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/overlay_engine.h"
#include "plotara_host.h"
#include "support/record_fixtures.h"
#include "zonalis_pi.h"

extern "C" plotara_plugin* create_pi(void* pmgr);
extern "C" void destroy_pi(plotara_plugin* p);

namespace zonalis {

namespace {

constexpr double kUntouched = -12345;

wxString TempDir(const wxString& name) {
  wxString base;
  if (!wxGetEnv("ZONALIS_TEST_TMP", &base)) base = wxFileName::GetTempDir();
  const wxString dir = base + "/data_provider_" + name;
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir;
}

// What a receiving plug-in gets out of one "ZONALIS" message.
struct Announcement {
  bool parsed = false;
  int major = -1, minor = -1;
  std::string addressText;
  ZonalisLookupFunction function = nullptr;
};

Announcement Parse(const wxString& body) {
  Announcement a;
  const auto json = nlohmann::json::parse(body.utf8_string(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return a;
  if (!json.contains("ZonalisVersionMajor") || !json["ZonalisVersionMajor"].is_number_integer() ||
      !json.contains("ZonalisVersionMinor") || !json["ZonalisVersionMinor"].is_number_integer() ||
      !json.contains("ZonalisDataPtr") || !json["ZonalisDataPtr"].is_string()) {
    return a;
  }
  a.major = json["ZonalisVersionMajor"];
  a.minor = json["ZonalisVersionMinor"];
  a.addressText = json["ZonalisDataPtr"];
  // Receivers read the address back with the conversion it was written with.
  void* address = reinterpret_cast<void*>(1);
  if (std::sscanf(a.addressText.c_str(), "%p", &address) != 1) return a;
  a.function = reinterpret_cast<ZonalisLookupFunction>(address);
  a.parsed = true;
  return a;
}

std::vector<PlotaraMessage> Announcements(const PlotaraHost& host) {
  std::vector<PlotaraMessage> found;
  for (const PlotaraMessage& m : host.GetMessages()) {
    if (m.id == "ZONALIS") found.push_back(m);
  }
  return found;
}

struct DataProviderTest : ::testing::Test {
  PlotaraHost host;
  PlotaraLoadedPlugin* plugin = nullptr;

  void SetUp() override {
    const wxString dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(host.SetConfigFile(dir + "/plotara.conf"));
    host.SetSharedDataLocation(dir + "/shared");  // holds no data
    host.CreateCanvas(wxSize(400, 300), PlotaraRenderMode::DrawingContext);
    wxString error;
    plugin = host.LoadPlugin(create_pi, destroy_pi, &error);
    ASSERT_TRUE(plugin) << error;
  }
  void Request(const wxString& id, const wxString& body = wxString()) {
    host.SendMessage(id, body);
  }
};

}  // namespace

TEST_F(DataProviderTest, OnlyTheExactRequestIdIsAnswered) {
  const wxString ignored[] = {"zonalis_request", "Zonalis_Request", "ZONALIS_REQUEST ",
                              "ZONALIS_REQUES", ""};
  for (const wxString& id : ignored) Request(id, "{}");
  EXPECT_TRUE(Announcements(host).empty());
  // Nor is an announcement, its own or another's: only the one sent here
  // is on the bus.
  Request("ZONALIS", "{}");
  EXPECT_EQ(Announcements(host).size(), 1u);
  host.ClearMessages();

  // Any body, or none.
  Request("ZONALIS_REQUEST", "whatever the sender wrote");
  Request("ZONALIS_REQUEST");
  EXPECT_EQ(Announcements(host).size(), 2u);
}

TEST_F(DataProviderTest, RequestBeforeTheFirstPressGivesACallableAddress) {
  Request("ZONALIS_REQUEST");
  const auto sent = Announcements(host);
  ASSERT_EQ(sent.size(), 1u);
  const Announcement a = Parse(sent[0].body);
  ASSERT_TRUE(a.parsed) << sent[0].body;
  EXPECT_EQ(a.major, 0);
  EXPECT_EQ(a.minor, 2);
  ASSERT_NE(a.function, nullptr);
  EXPECT_EQ(a.function, &DataProviderLookup);

  // The styled form: one member per line, indented by three spaces, in the
  // documented order.
  const wxString body = sent[0].body;
  EXPECT_TRUE(
      body.StartsWith("{\n   \"ZonalisVersionMajor\": 0,\n   \"ZonalisVersionMinor\": 2,\n"
                      "   \"ZonalisDataPtr\": \""))
      << body;

  // No engine yet: false, and neither output is written.
  double direction = kUntouched, speed = kUntouched;
  EXPECT_FALSE(a.function(WIND_DATA, nullptr, 10, -30, &direction, &speed));
  EXPECT_EQ(direction, kUntouched);
  EXPECT_EQ(speed, kUntouched);
}

TEST_F(DataProviderTest, LookupAnswersWithTheLoadedData) {
  host.ClearMessages();
  ASSERT_TRUE(host.PressPluginTool(plugin));
  // The engine announces itself once it exists.
  const auto sent = Announcements(host);
  ASSERT_EQ(sent.size(), 1u);
  const Announcement a = Parse(sent[0].body);
  ASSERT_TRUE(a.parsed && a.function) << sent[0].body;
  ASSERT_NE(g_engine, nullptr);

  // July: every wind cell blows along U at 12 knots (Direction 90; the
  // reversed direction the dialog shows would be 270); currents only at
  // 80 N, land everywhere else; pressure 1013.25 mbar (stored 1325).
  WindFixture wind(18, 36, 4);
  wind.SetAll({1, 0, 0, 0}, {12, 0, 0, 0});
  g_engine->m_windRecords[6] = std::move(wind.record);
  auto currents = MissingCurrents(17, 36);
  for (int c = 0; c < 36; c++) SetCurrent(*currents, 0, c, 0, 1.5f);
  g_engine->m_currentRecords[6] = std::move(currents);
  std::fill(&g_engine->m_seaLevelPressure[6][0][0],
            &g_engine->m_seaLevelPressure[6][0][0] + 90 * 180, int16_t{1325});
  g_engine->m_selectedMonth = 0;

  wxDateTime july(15, wxDateTime::Jul, 2025, 12, 0, 0);
  const struct {
    int type;
    double lat, lon;
    bool result;
    double direction, speed;
  } cases[] = {
      {WIND_DATA, 10, -30, true, 90, 12},
      {CURRENT_DATA, 80, 20, true, 0, 1.5},
      // Land: the speed is NaN, the direction left alone.
      {CURRENT_DATA, 0, 20, false, kUntouched, NAN},
      // Types without a direction give their value and NaN.
      {SEALEVELPRESSURE_DATA, 10, -30, false, NAN, 1013.2499997038394},
      {9, 10, -30, false, kUntouched, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    double direction = kUntouched, speed = kUntouched;
    EXPECT_EQ(a.function(c.type, &july, c.lat, c.lon, &direction, &speed), c.result);
    if (std::isnan(c.direction)) {
      EXPECT_TRUE(std::isnan(direction)) << direction;
    } else {
      EXPECT_DOUBLE_EQ(direction, c.direction);
    }
    if (std::isnan(c.speed)) {
      EXPECT_TRUE(std::isnan(speed)) << speed;
    } else {
      EXPECT_DOUBLE_EQ(speed, c.speed);
    }
  }

  // Without a date the month selected in the dialog applies (January: no data).
  double direction = kUntouched, speed = kUntouched;
  EXPECT_FALSE(a.function(WIND_DATA, nullptr, 10, -30, &direction, &speed));
  g_engine->m_selectedMonth = 6;
  EXPECT_TRUE(a.function(WIND_DATA, nullptr, 10, -30, &direction, &speed));
  EXPECT_DOUBLE_EQ(speed, 12);

  // Callers that pass no place for an answer get false and nothing written.
  speed = direction = kUntouched;
  EXPECT_FALSE(a.function(WIND_DATA, &july, 10, -30, nullptr, &speed));
  EXPECT_FALSE(a.function(WIND_DATA, &july, 10, -30, &direction, nullptr));
  EXPECT_FALSE(a.function(WIND_DATA, &july, 10, -30, nullptr, nullptr));
  EXPECT_EQ(speed, kUntouched);
  EXPECT_EQ(direction, kUntouched);
}

TEST_F(DataProviderTest, DeInitWithdrawsTheAddress) {
  ASSERT_TRUE(host.PressPluginTool(plugin));
  Request("ZONALIS_REQUEST");
  const Announcement before = Parse(Announcements(host).back().body);
  ASSERT_TRUE(before.parsed && before.function);

  ASSERT_TRUE(host.UnloadPlugin(plugin));
  plugin = nullptr;
  const auto sent = Announcements(host);
  ASSERT_FALSE(sent.empty());
  const Announcement last = Parse(sent.back().body);
  ASSERT_TRUE(last.parsed) << sent.back().body;
  EXPECT_EQ(last.function, nullptr);
  char nullText[64];
  std::snprintf(nullText, sizeof nullText, "%p", static_cast<void*>(nullptr));
  EXPECT_EQ(last.addressText, nullText);
  EXPECT_EQ(g_engine, nullptr);

  // A receiver that still calls the old address gets false.
  double direction = kUntouched, speed = kUntouched;
  EXPECT_FALSE(before.function(WIND_DATA, nullptr, 10, -30, &direction, &speed));
  EXPECT_EQ(speed, kUntouched);
}

TEST_F(DataProviderTest, BadBodiesAreAnsweredAndBadIdsIgnored) {
  // The body is never read, so nothing a sender writes there may matter.
  const std::string deep(200000, '[');
  const wxString bodies[] = {
      "not json at all {",
      wxString::FromUTF8(deep),
      wxString::FromUTF8("{\"a\":" + std::string(100000, '{')),
      "1e999999999",
      "{\"ZonalisVersionMajor\": 123456789012345678901234567890123456789}",
      "{\"ZonalisVersionMajor\": \"zero\", \"ZonalisDataPtr\": 12}",
      "[1, 2, 3]",
      "\"ZONALIS_REQUEST\"",
      "{\"x\": NaN, \"y\": -Infinity}",
      wxString(static_cast<size_t>(1) << 20, 'x'),
      wxString::FromUTF8("\xef\xbb\xbf{\"\xe2\x82\xac\": \"\\ud800\"}"),
      wxString("nul\0inside", 10),
  };
  for (const wxString& body : bodies) {
    host.ClearMessages();
    Request("ZONALIS_REQUEST", body);
    Request("ZONALIS_REQUEST\n", body);
    Request("", body);
    const auto sent = Announcements(host);
    ASSERT_EQ(sent.size(), 1u) << body.Left(40);
    const Announcement a = Parse(sent[0].body);
    EXPECT_TRUE(a.parsed) << sent[0].body;
    EXPECT_EQ(a.function, &DataProviderLookup);
  }
}

namespace {

// Acts from inside the events the loading sequence's progress dialog lets
// through, as another plug-in could while the engine is being built.
class DuringLoading : public wxEventFilter {
 public:
  explicit DuringLoading(std::function<void()> act) : m_act(std::move(act)) {
    wxEvtHandler::AddFilter(this);
  }
  ~DuringLoading() override { wxEvtHandler::RemoveFilter(this); }
  int times() const { return m_times; }
  int FilterEvent(wxEvent&) override {
    if (m_inside) return Event_Skip;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
      if (!progress || !progress->IsShown()) continue;
      m_inside = true;
      ++m_times;
      m_act();
      m_inside = false;
      break;
    }
    return Event_Skip;
  }

 private:
  std::function<void()> m_act;
  bool m_inside = false;
  int m_times = 0;
};

}  // namespace

TEST_F(DataProviderTest, RequestsWhileLoadingAreAnsweredAndFindNoEngine) {
  int lookups = 0, answered = 0;
  {
    DuringLoading during([&] {
      const size_t before = Announcements(host).size();
      Request("ZONALIS_REQUEST", "{\"while\": \"loading\"}");
      const auto sent = Announcements(host);
      if (sent.size() != before + 1) return;
      ++answered;
      const Announcement a = Parse(sent.back().body);
      if (!a.parsed || !a.function) return;
      double direction = kUntouched, speed = kUntouched;
      // The engine is not there until loading has ended.
      if (!a.function(WIND_DATA, nullptr, 10, -30, &direction, &speed) && direction == kUntouched &&
          speed == kUntouched)
        ++lookups;
    });
    ASSERT_TRUE(host.PressPluginTool(plugin));
    if (during.times() == 0) GTEST_SKIP() << "the progress dialog let no event through";
    EXPECT_EQ(answered, during.times());
    EXPECT_EQ(lookups, during.times());
  }
  EXPECT_NE(g_engine, nullptr);
}

TEST_F(DataProviderTest, RequestsAfterDeInitAreAnsweredWithoutAnEngine) {
  ASSERT_TRUE(host.PressPluginTool(plugin));
  ASSERT_NE(g_engine, nullptr);
  // The host has called DeInit but not yet destroyed the plug-in.
  plugin->plugin->DeInit();
  EXPECT_EQ(g_engine, nullptr);
  host.ClearMessages();
  for (const wxString body : {"", "{]", "{\"ZonalisDataPtr\": \"0x1\"}"})
    Request("ZONALIS_REQUEST", body);
  const auto sent = Announcements(host);
  ASSERT_EQ(sent.size(), 3u);
  const Announcement a = Parse(sent.back().body);
  ASSERT_TRUE(a.parsed && a.function) << sent.back().body;
  double direction = kUntouched, speed = kUntouched;
  EXPECT_FALSE(a.function(WIND_DATA, nullptr, 10, -30, &direction, &speed));
  EXPECT_EQ(speed, kUntouched);
  // Unloading calls DeInit again, which has nothing left to do.
  ASSERT_TRUE(host.UnloadPlugin(plugin));
  plugin = nullptr;
  const Announcement last = Parse(Announcements(host).back().body);
  EXPECT_TRUE(last.parsed);
  EXPECT_EQ(last.function, nullptr);
}

}  // namespace zonalis
