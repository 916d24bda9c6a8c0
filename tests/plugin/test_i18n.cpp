// The plug-in in French: the catalogue covers every text of the sources, the
// host starts the language of the environment and finds the catalogue, both
// dialogs and every configuration page speak French, scripts find controls
// by their French labels, and data files read the same whatever the
// locale's decimal separator.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "support/data_files.h"
#include "support/plugin_host_fixture.h"
#include "support/program_run.h"
#include "ui/config_dialog.h"
#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

// The whole program runs as a French user's would, whatever the shell that
// started it says: set before the toolkit starts.
const bool kFrenchEnvironment = [] {
  setenv("LANG", "fr_FR.UTF-8", 1);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"}) unsetenv(name);
  return true;
}();

// The locale goes before the toolkit is cleaned up after the tests.
class FrenchLocaleEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { PlotaraStopLocale(); }
};
::testing::Environment* const kLocaleEnvironment =
    ::testing::AddGlobalTestEnvironment(new FrenchLocaleEnvironment);

wxString StartFrench() {
  wxArrayString dirs;
  dirs.Add(ZONALIS_BINARY_DIR "/locale");
  return PlotaraStartLocale(dirs);
}

// Every text a person reads in `window` and below: labels, box titles,
// choice items and notebook tabs.
void CollectTexts(wxWindow* window, std::vector<wxString>* texts) {
  if (auto* choice = dynamic_cast<wxChoice*>(window)) {
    for (unsigned i = 0; i < choice->GetCount(); ++i) texts->push_back(choice->GetString(i));
  } else if (auto* book = dynamic_cast<wxNotebook*>(window)) {
    for (size_t i = 0; i < book->GetPageCount(); ++i) texts->push_back(book->GetPageText(i));
  } else if (dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxCheckBox*>(window) ||
             dynamic_cast<wxButton*>(window) || dynamic_cast<wxRadioButton*>(window) ||
             dynamic_cast<wxStaticBox*>(window)) {
    texts->push_back(window->GetLabel());
  }
  for (wxWindow* child : window->GetChildren()) CollectTexts(child, texts);
}

// A text still in English is one of the catalogue's originals: translating
// it again gives something else. French texts are nobody's original.
void ExpectAllFrench(wxWindow* window, size_t atLeast) {
  std::vector<wxString> texts;
  CollectTexts(window, &texts);
  EXPECT_GE(texts.size(), atLeast) << window->GetLabel();
  for (const wxString& text : texts) {
    if (text.empty()) continue;
    EXPECT_EQ(wxGetTranslation(text), text)
        << "\"" << text << "\" in \"" << window->GetLabel() << "\" is not translated";
  }
}

bool Has(const std::vector<wxString>& texts, const wxString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string EveryTypeEnabled() {
  std::string config = "[PlugIns/Zonalis]\n";
  for (const char* name :
       {"Wind", "Current", "SeaLevelPressure", "SeaSurfaceTemperature", "AirTemperature",
        "CloudCover", "Precipitation", "RelativeHumidity", "Depth"})
    config += std::string(name) + "Enabled=1\n";
  return config;
}

}  // namespace

TEST(FrenchCatalogue, TranslatesEveryTextOfTheSourcesNoneFuzzy) {
  // Statistics of the committed translation: everything translated.
  const RunResult stats = RunShell(
      "env LC_ALL=C msgfmt --check --statistics -o /dev/null " ZONALIS_SOURCE_DIR "/po/fr.po");
  ASSERT_EQ(stats.status, 0) << stats.out;
  EXPECT_TRUE(std::regex_search(stats.out, std::regex("^[0-9]+ translated messages\\.\n$")))
      << stats.out;

  // A template made now from the sources: fr.po must translate each of its
  // texts, so a new or changed text fails here until po/ is refreshed.
  ScratchDir scratch;
  const std::string pot = scratch / "fresh.pot";
  const RunResult make = RunShell(
      "cmake -DXGETTEXT=xgettext -DSOURCE_DIR=" ZONALIS_SOURCE_DIR " -DVERSION=0 -DOUTPUT=" + pot +
      " -P " ZONALIS_SOURCE_DIR "/po/make_pot.cmake");
  ASSERT_EQ(make.status, 0) << make.out;
  const RunResult compare = RunShell("env LC_ALL=C msgcmp " ZONALIS_SOURCE_DIR "/po/fr.po " + pot);
  EXPECT_EQ(compare.status, 0) << "po/fr.po lacks texts of the sources:\n" << compare.out;
  // ... and the committed template is the one the sources make.
  const RunResult same = RunShell(
      "msgcmp --use-untranslated " ZONALIS_SOURCE_DIR "/po/plotara-zonalis_pi.pot " + pot +
      " && msgcmp --use-untranslated " + pot + " " ZONALIS_SOURCE_DIR "/po/plotara-zonalis_pi.pot");
  EXPECT_EQ(same.status, 0) << "po/plotara-zonalis_pi.pot is out of date:\n" << same.out;
}

using FrenchDialogs = PluginHostTest;

TEST_F(FrenchDialogs, MainDialogAndEveryConfigurationPageSpeakFrench) {
  ASSERT_EQ(StartFrench(), "fr_FR");
  StartHost(EveryTypeEnabled());
  EXPECT_TRUE(m_host->GetLocaleCatalogs().Index("plotara-zonalis_pi") != wxNOT_FOUND);
  EXPECT_EQ(Plugin()->GetCommonName(), "Zonalis");
  EXPECT_EQ(Plugin()->GetShortDescription(), "Extension Zonalis pour Plotara");
  EXPECT_TRUE(Plugin()->GetLongDescription().StartsWith("Extension Zonalis pour Plotara\n"));
  ASSERT_EQ(m_host->GetTools().size(), 1u);
  EXPECT_EQ(m_host->GetTools()[0].shortHelp, "Zonalis");

  PressTool();
  ZonalisDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Affichage Zonalis");
  EXPECT_EQ(dialog->m_month->GetString(0), "Janvier");
  EXPECT_EQ(dialog->m_month->GetString(1), "Février");
  EXPECT_EQ(dialog->m_month->GetString(7), "Août");
  EXPECT_EQ(dialog->m_month->GetString(12), "Toute l'année");
  EXPECT_EQ(dialog->m_showWind->GetLabel(), "Vent");
  EXPECT_EQ(dialog->m_showCurrent->GetLabel(), "Courant");
  ExpectAllFrench(dialog, 20);
  // The missing-data prompt, answered "no" at once, asked in French too.
  ASSERT_FALSE(m_host->GetAnsweredDialogs().empty());
  EXPECT_TRUE(m_host->GetAnsweredDialogs()[0].message.StartsWith("Certaines données"))
      << m_host->GetAnsweredDialogs()[0].message;

  ASSERT_TRUE(m_host->Act("press:Réglages", nullptr));
  ZonalisConfigDialog* config = Config();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->GetTitle(), "Configuration de Zonalis");
  ASSERT_EQ(config->m_notebook->GetPageCount(), 4u);
  const char* const pages[] = {"Cyclones", "Vent", "Affichages standard", "À propos"};
  // What each page must show, beside having nothing left in English.
  const std::vector<std::vector<wxString>> expected = {
      {"Date de début", "Vent minimal", "Bassins", "Pacifique Est", "El Niño", "La Niña",
       "Types de tempêtes", "Extratropicale"},
      {"Atlas des vents", "Activer", "Taille", "Espacement", "Opacité"},
      {"Unités", "Activé", "Isobares", "Pas", "Grossier", "Très fin", "Nœuds", "Barbules",
       "Flèches de direction", "Pression au niveau de la mer"},
      {"Version de l'extension Zonalis", "Dossier des données Zonalis", "Faire un don"},
  };
  for (size_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(pages[p]);
    EXPECT_EQ(config->m_notebook->GetPageText(p), wxString::FromUTF8(pages[p]));
    ASSERT_TRUE(m_host->Act(wxString("page:") + wxString::FromUTF8(pages[p]), nullptr));
    wxWindow* page = config->m_notebook->GetPage(p);
    ExpectAllFrench(page, 4);
    std::vector<wxString> texts;
    CollectTexts(page, &texts);
    for (const wxString& text : expected[p]) EXPECT_TRUE(Has(texts, text)) << text;
  }
  ExpectAllFrench(config, 30);
}

TEST_F(FrenchDialogs, ScriptsFindControlsByTheirFrenchLabelsAndValuesUseTheDecimalComma) {
  ASSERT_EQ(StartFrench(), "fr_FR");
  const wxString data = m_dir + "/share/plugins/zonalis/data/";
  ASSERT_TRUE(wxFileName::Mkdir(data, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  WriteSmallDataSet(std::string(data.utf8_str()));
  StartHost(EveryTypeEnabled());
  PressTool();
  ZonalisDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  wxString error;
  for (const char* action :
       {"choose:Juillet", "tick:Vent", "tick:Pression", "cursor:10,-30", "press:Réglages",
        "page:Cyclones", "untick:Pacifique Est", "page:Affichages standard",
        "choose:Pression au niveau de la mer", "tick:Isobares", "choose:Grossier", "page:Vent"})
    EXPECT_TRUE(m_host->Act(wxString::FromUTF8(action), &error)) << action << ": " << error;
  EXPECT_EQ(dialog->m_month->GetSelection(), 6);
  EXPECT_TRUE(dialog->m_showWind->GetValue());
  EXPECT_FALSE(Config()->m_eastPacific->GetValue());
  // English labels are gone, and a script using them says so.
  EXPECT_FALSE(m_host->Act("tick:Wind", &error));
  EXPECT_NE(error.Find("tick:Wind"), wxNOT_FOUND) << error;

  // Values are written with two decimals as the locale writes them.
  const wxString pressure = dialog->m_pressureValue->GetValue();
  EXPECT_TRUE(std::regex_match(std::string(pressure.utf8_str()), std::regex("-?[0-9]+,[0-9]{2}")))
      << pressure;
  EXPECT_EQ(wxString::Format("%.2f", 1.5), "1,50");  // the locale is really in force
}

TEST(FrenchViewer, StartsTheEnvironmentsLanguageAndRunsFrenchScripts) {
  ScratchDir root;
  ASSERT_TRUE(wxFileName::Mkdir(root / "plugins/zonalis/data", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  WriteSmallDataSet(root / "plugins/zonalis/data/");
  WriteTextFile(root / "plotara.conf", EveryTypeEnabled());
  const std::string viewer = ZONALIS_BINARY_DIR "/host/zonalis-viewer --plugin " ZONALIS_PLUGIN_FILE
                                                " --data-root " +
                             root.path() + " --config " + root / "plotara.conf";
  const std::string png = root / "config.png";
  const RunResult run = RunShell(
      "env LANG=fr_FR.UTF-8 " + viewer + " --act tool --act choose:Juillet --act tick:Vent --act " +
      Quote("tick:Température de la mer") + " --act press:Réglages --act " +
      Quote("page:Affichages standard") + " --act " + Quote("choose:Pression au niveau de la mer") +
      " --act tick:Isobares --act " + Quote("page:À propos") + " --snapshot-window " +
      Quote("Configuration de Zonalis") + " --snapshot " + png);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("snapshot written to"), std::string::npos) << run.out;

  // The same script in English finds nothing under the French language...
  const RunResult english = RunShell("env LANG=fr_FR.UTF-8 " + viewer + " --act tool --act tick:Wind");
  EXPECT_EQ(english.status, 1) << english.out;
  EXPECT_NE(english.out.find("tick:Wind"), std::string::npos) << english.out;
  // ... and everything in English without it.
  const RunResult plain = RunShell("env -u LANG LC_ALL=C " + viewer + " --act tool --act tick:Wind " +
                             "--act press:Config --act " + Quote("page:Standard Displays") +
                             " --snapshot " + root / "english.png");
  EXPECT_EQ(plain.status, 0) << plain.out;
}

TEST(FrenchLocale, DataFilesAndTheElNinoTableReadTheSameWithADecimalComma) {
  ASSERT_EQ(StartFrench(), "fr_FR");
  ScratchDir dir;
  const RunResult sample =
      RunShell(ZONALIS_BINARY_DIR "/tools/zonalis-sample-data " + dir.path() + " --seed 7");
  ASSERT_EQ(sample.status, 0) << sample.out;
  // Decimals in every form the table may hold them, beside the sample's own.
  WriteTextFile(dir / "elnino_years.txt",
                "YEAR DJF JFM FMA\n1997 0.45 -1.25 .5\n1998 +2.5 1e-1 -0.05\n");

  auto load = [&](const char* numeric) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, numeric);
    auto store = std::make_unique<ZonalisDataStore>();
    store->LoadAll(dir.wxPath());
    std::setlocale(LC_ALL, saved.c_str());
    return store;
  };
  ASSERT_EQ(wxString::Format("%.1f", 0.5), "0,5");
  const std::string frenchLocale = std::setlocale(LC_ALL, nullptr);
  const auto french = load(frenchLocale.c_str());
  const auto plain = load("C");

  const std::array<double, 12>& y1997 = french->m_elNinoYears.at(1997);
  EXPECT_DOUBLE_EQ(y1997[0], 0.45);
  EXPECT_DOUBLE_EQ(y1997[1], -1.25);
  EXPECT_DOUBLE_EQ(y1997[2], 0.5);
  const std::array<double, 12>& y1998 = french->m_elNinoYears.at(1998);
  EXPECT_DOUBLE_EQ(y1998[0], 2.5);
  EXPECT_DOUBLE_EQ(y1998[1], 0.1);
  EXPECT_DOUBLE_EQ(y1998[2], -0.05);
  EXPECT_TRUE(std::isnan(y1998[3]));
  EXPECT_EQ(french->m_elNinoYears.size(), plain->m_elNinoYears.size());

  size_t compared = 0;
  for (int month = 0; month <= 12; ++month) {
    french->m_selectedMonth = plain->m_selectedMonth = month;
    for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
      EXPECT_EQ(french->m_gridState[type], plain->m_gridState[type]);
      for (double lat = -75; lat <= 75; lat += 15)
        for (double lon = -180; lon < 180; lon += 30) {
          const double a = french->LookupValue(ValueKind::Magnitude, type, lat, lon);
          const double b = plain->LookupValue(ValueKind::Magnitude, type, lat, lon);
          if (std::isnan(a) && std::isnan(b)) continue;
          EXPECT_EQ(a, b) << "type " << type << " month " << month << " at " << lat << "," << lon;
          ++compared;
        }
    }
  }
  EXPECT_GT(compared, 1000u);
  for (int basin = 0; basin < CYCLONE_BASIN_COUNT; ++basin) {
    ASSERT_EQ(french->m_cyclones[basin].size(), plain->m_cyclones[basin].size());
    EXPECT_FALSE(french->m_cyclones[basin].empty());
  }
}

}  // namespace zonalis
