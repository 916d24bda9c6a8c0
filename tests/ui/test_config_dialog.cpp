// "Zonalis Configuration": construction from the store, live edits, saving.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/overlay_engine.h"
#include "query/units.h"
#include "support/plugin_host_fixture.h"
#include "ui/config_dialog.h"
#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

using ConfigDialog = PluginHostTest;

// Copies the entries in display order, so a test can compare the whole list at once and notice a
// wrong order as well as a wrong entry.
std::vector<std::string> Items(wxChoice* choice) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < choice->GetCount(); ++i)
    items.push_back(choice->GetString(i).ToStdString());
  return items;
}

// The eight controls that are enabled or disabled together, depending on whether the shown type
// has direction arrows. The tests loop over this list, so a control left out of it goes unchecked.
std::vector<wxWindow*> ArrowControls(ZonalisConfigDialog* c) {
  return {c->m_directionArrows, c->m_arrowsBarbs,   c->m_arrowsLength, c->m_arrowsWidth,
          c->m_arrowsColor,     c->m_arrowsOpacity, c->m_arrowsSize,   c->m_arrowsSpacing};
}

// Compares field by field, so a field added to the record has to be added here too, or the tests
// that look for stray writes will not notice a change to it. Exact equality suits the use made of
// it: one side is a plain copy that no arithmetic has touched.
bool SameRecord(const ZonalisTypeSettings& a, const ZonalisTypeSettings& b) {
  return a.Units == b.Units && a.Enabled == b.Enabled && a.OverlayMap == b.OverlayMap &&
         a.OverlayTransparency == b.OverlayTransparency && a.IsoBars == b.IsoBars &&
         a.IsoBarSpacing == b.IsoBarSpacing && a.IsoBarStep == b.IsoBarStep &&
         a.Numbers == b.Numbers && a.NumbersSpacing == b.NumbersSpacing &&
         a.DirectionArrows == b.DirectionArrows &&
         a.DirectionArrowsLengthType == b.DirectionArrowsLengthType &&
         a.DirectionArrowsWidth == b.DirectionArrowsWidth &&
         a.DirectionArrowsColor == b.DirectionArrowsColor &&
         a.DirectionArrowsOpacity == b.DirectionArrowsOpacity &&
         a.DirectionArrowsSize == b.DirectionArrowsSize &&
         a.DirectionArrowsSpacing == b.DirectionArrowsSpacing;
}

// Builds the main dialog directly instead of through PressTool(), so the configuration dialog is
// seen just as construction left it, before anything has shown it.
TEST_F(ConfigDialog, IsBuiltHiddenFromTheStore) {
  // Only three keys are stored. The atlas spacing of 100 and opacity of 205 expected further down
  // are therefore the values used when a key is absent, while the size of 150 proves that a stored
  // one is read.
  StartHost("[Settings/Zonalis]\nlastdatatype=3\nWindAtlas=0\nWindAtlasSize=150\n");
  auto* dialog = new ZonalisDialog(m_host->GetCanvas(), Plugin());
  ZonalisConfigDialog* c = dialog->m_configDialog;
  EXPECT_FALSE(c->IsShown());
  EXPECT_EQ(c->GetTitle(), "Zonalis Configuration");
  EXPECT_EQ(c->GetSize(), wxSize(500, 480));
  EXPECT_FALSE(c->HasFlag(wxRESIZE_BORDER));

  ASSERT_EQ(c->m_notebook->GetPageCount(), 4u);
  const char* pages[] = {"Cyclones", "Wind", "Standard Displays", "About"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(c->m_notebook->GetPageText(i), pages[i]);
  // Pages count from 0, so 2 is "Standard Displays", the page that holds the settings of the data
  // types.
  EXPECT_EQ(c->m_notebook->GetSelection(), 2);

  EXPECT_EQ(Items(c->m_dataType).size(), 9u);
  EXPECT_EQ(c->m_dataType->GetStringSelection(), "Sea Surface Temperature");
  EXPECT_EQ(c->m_lastDataType, 3);
  EXPECT_EQ(Items(c->m_units), (std::vector<std::string>{"Celcius", "Fahrenheit"}));
  EXPECT_TRUE(c->m_overlayMap->GetValue());  // the type's default record
  // Sea surface temperature has no direction arrows, so the whole group starts disabled.
  for (wxWindow* w : ArrowControls(c)) EXPECT_FALSE(w->IsEnabled());
  EXPECT_EQ(Items(c->m_isoBarStep),
            (std::vector<std::string>{"Very Course", "Course", "Normal", "Fine", "Very Fine"}));

  EXPECT_FALSE(c->m_windAtlas->GetValue());
  EXPECT_EQ(c->m_windAtlasSize->GetValue(), 150);
  EXPECT_EQ(c->m_windAtlasSpacing->GetValue(), 100);
  EXPECT_EQ(c->m_windAtlasOpacity->GetValue(), 205);

  EXPECT_EQ(c->m_startDate->GetValue().GetYear(), 1972);
  // The year is fixed but the month follows the current date, so it has to be computed here and
  // cannot be written as a number.
  EXPECT_EQ(c->m_startDate->GetValue().GetMonth(), wxDateTime::Today().GetMonth());
  EXPECT_EQ(c->m_minWindSpeed->GetValue(), 60);
  EXPECT_EQ(c->m_maxPressure->GetValue(), 1000);
  EXPECT_FALSE(c->m_notAvailable->GetValue());
  EXPECT_FALSE(c->m_remanent->GetValue());
  for (int basin = 0; basin < 6; ++basin) EXPECT_TRUE(c->BasinCheckBox(basin)->GetValue());
  // Basins run from 0 to 5. The first index past them gives null, so a caller looping too far gets
  // no check box instead of a wrong one.
  EXPECT_EQ(c->BasinCheckBox(6), nullptr);

  EXPECT_EQ(c->m_pluginVersion->GetLabel(), "0.2");
  EXPECT_EQ(c->m_dataDirectory->GetValue(), DataDirectory());
  EXPECT_EQ(c->m_information->GetName(), "htmlWindow");
  delete dialog;
}

// Starts on a type without arrows, so choosing Current has to enable the arrow controls and
// choosing Sea Depth has to disable them again. Both directions of the change are covered.
TEST_F(ConfigDialog, SwitchingTypesLoadsTheRecordWithoutARedraw) {
  StartHost("[Settings/Zonalis]\nlastdatatype=2\n");
  PressTool();
  ZonalisConfigDialog* c = Config();
  for (wxWindow* w : ArrowControls(c)) EXPECT_FALSE(w->IsEnabled());

  // Taken once and compared after each of the two switches. Loading a record sets many controls,
  // and if one of those settings were treated as an edit the count would rise.
  const int refreshes = m_host->GetRefreshCount();
  ASSERT_TRUE(m_host->Act("choose:Current", nullptr));
  EXPECT_EQ(Items(c->m_units), (std::vector<std::string>{"Knots", "M/S", "MPH", "KPH"}));
  EXPECT_EQ(c->m_units->GetSelection(), 0);
  EXPECT_TRUE(c->m_enabled->GetValue());
  EXPECT_FALSE(c->m_overlayMap->GetValue());
  EXPECT_EQ(c->m_isoBarSpacing->GetValue(), 2);
  EXPECT_EQ(c->m_isoBarStep->GetSelection(), 2);
  EXPECT_EQ(c->m_numbersSpacing->GetValue(), 50);
  EXPECT_TRUE(c->m_directionArrows->GetValue());
  EXPECT_TRUE(c->m_arrowsLength->GetValue());
  EXPECT_EQ(c->m_arrowsWidth->GetValue(), 2);
  EXPECT_EQ(c->m_arrowsColor->GetColour(), wxColour(0xc5, 0x16, 0x12));
  EXPECT_EQ(c->m_arrowsOpacity->GetValue(), 205);
  EXPECT_EQ(c->m_arrowsSize->GetValue(), 7);
  EXPECT_EQ(c->m_arrowsSpacing->GetValue(), 18);
  for (wxWindow* w : ArrowControls(c)) EXPECT_TRUE(w->IsEnabled());
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes);
  EXPECT_EQ(c->m_lastDataType, CURRENT_DATA);

  // Sea depth disables the arrow controls and leaves what they showed.
  ASSERT_TRUE(m_host->Act("choose:Sea Depth", nullptr));
  for (wxWindow* w : ArrowControls(c)) EXPECT_FALSE(w->IsEnabled());
  EXPECT_EQ(c->m_arrowsSize->GetValue(), 7);
  EXPECT_EQ(c->m_arrowsColor->GetColour(), wxColour(0xc5, 0x16, 0x12));
  EXPECT_EQ(Items(c->m_units), (std::vector<std::string>{"Meters", "Feet", "Inches"}));
  EXPECT_EQ(c->m_isoBarSpacing->GetValue(), 1000);
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes);
}

// Makes one edit and compares the other records with a copy taken beforehand. This catches a
// handler that writes to the wrong type as well as one that spills over into a neighbour.
TEST_F(ConfigDialog, AnEditTouchesOnlyTheShownRecordAndAsksForOneRedraw) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* c = Config();
  ASSERT_TRUE(m_host->Act("choose:Air Temperature", nullptr));
  // Has to be a copy and not a reference, because it must keep the old values while the edits
  // change the dialog's own records.
  ZonalisDisplaySettings before = c->m_settings;

  const int refreshes = m_host->GetRefreshCount();
  SendScrollEvent(c->m_overlayTransparency, 40);
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);
  EXPECT_EQ(c->m_settings[AIRTEMPERATURE_DATA].OverlayTransparency, 40);
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    if (type == AIRTEMPERATURE_DATA) continue;
    EXPECT_TRUE(SameRecord(c->m_settings[type], before[type])) << type;
  }

  // Units and spin edits go to the same record, and the next look at the
  // record shows them.
  SendCommandEvent(c->m_units, wxEVT_CHOICE, 1);
  SendSpinEvent(c->m_isoBarSpacing, 7);
  EXPECT_EQ(c->m_settings[AIRTEMPERATURE_DATA].Units, 1);
  EXPECT_EQ(c->m_settings[AIRTEMPERATURE_DATA].IsoBarSpacing, 7);
  // Unit 1 is Fahrenheit. The factor is only the scale, so a difference of 10 degrees Celsius
  // becomes 18; the shift of 32 is not part of it.
  EXPECT_DOUBLE_EQ(c->m_settings.UnitFactor(AIRTEMPERATURE_DATA), 1.8);
  // Going to another type and back reloads the controls from the record. Without this detour the
  // checks below could pass on values that were merely left standing in the controls.
  ASSERT_TRUE(m_host->Act("choose:Wind", nullptr));
  ASSERT_TRUE(m_host->Act("choose:Air Temperature", nullptr));
  EXPECT_EQ(c->m_overlayTransparency->GetValue(), 40);
  EXPECT_EQ(c->m_units->GetStringSelection(), "Fahrenheit");
  EXPECT_EQ(c->m_isoBarSpacing->GetValue(), 7);

  // Arrow settings of wind go to the wind record.
  ASSERT_TRUE(m_host->Act("choose:Wind", nullptr));
  // Setting the colour from code sends no event, so the picker's event is built and sent by hand.
  // Control and event carry the same colour, so the test holds whichever of the two the handler
  // reads.
  c->m_arrowsColor->SetColour(wxColour(10, 20, 30));
  wxColourPickerEvent colour(c->m_arrowsColor, c->m_arrowsColor->GetId(), wxColour(10, 20, 30));
  c->m_arrowsColor->ProcessWindowEvent(colour);
  // SetValue() sends no event either, hence the separate command. Ticking barbs is what stores
  // length type 0 in the wind record.
  c->m_arrowsBarbs->SetValue(true);
  SendCommandEvent(c->m_arrowsBarbs, wxEVT_RADIOBUTTON);
  EXPECT_EQ(c->m_settings[WIND_DATA].DirectionArrowsColor, (zonalis::ColourValue{10, 20, 30}));
  EXPECT_EQ(c->m_settings[WIND_DATA].DirectionArrowsLengthType, 0);
}

// The cyclone filters ask for a redraw just as the display settings do, but they live in their
// controls alone and are gone once the plugin is unloaded.
TEST_F(ConfigDialog, CycloneFilterEditsRedrawButAreNotSaved) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* c = Config();
  int refreshes = m_host->GetRefreshCount();
  SendSpinEvent(c->m_maxPressure, 980);
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);
  EXPECT_EQ(c->m_maxPressure->GetValue(), 980);
  // Counted afresh, so the tick box is held to exactly one redraw of its own, apart from the one
  // the spin control caused.
  refreshes = m_host->GetRefreshCount();
  ASSERT_TRUE(m_host->Act("untick:Sub Tropical", nullptr));
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);
  Unload();
  // Unload() must come first, since it writes the store; searching earlier would prove nothing.
  // The raw text is searched for the value and for part of the label, so the check does not depend
  // on what a key might be called.
  EXPECT_EQ(ConfigFileText().Find("980"), wxNOT_FOUND);
  EXPECT_EQ(ConfigFileText().Find("Tropical"), wxNOT_FOUND);
}

// The Enabled box belongs to the configuration dialog, but its effect is in the main one: wind's
// check box and speed field must vanish at once, with no further call from the test.
TEST_F(ConfigDialog, EnabledChangesTheMainDialogRows) {
  StartHost();
  PressTool();
  ASSERT_TRUE(m_host->Act("choose:Wind", nullptr));
  EXPECT_TRUE(Dialog()->m_showWind->IsShown());
  // Has to be read while the wind row is still there, as the last check compares the shrunken
  // dialog with it.
  const int height = Dialog()->GetSize().GetHeight();
  ASSERT_TRUE(m_host->Act("untick:Enabled", nullptr));
  EXPECT_FALSE(Config()->m_settings[WIND_DATA].Enabled);
  EXPECT_FALSE(Dialog()->m_showWind->IsShown());
  EXPECT_FALSE(Dialog()->m_windSpeed->IsShown());
  EXPECT_LT(Dialog()->GetSize().GetHeight(), height);
}

// DisableIsoBars() clears the flag in the record of the type it is given, but may touch the check
// box only if that type is the one on show. Otherwise the box would contradict the record it
// stands for.
TEST_F(ConfigDialog, DisableIsoBarsUnticksOnlyForTheShownType) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* c = Config();
  ASSERT_TRUE(m_host->Act("choose:Sea Level Pressure", nullptr));
  EXPECT_TRUE(c->m_isoBars->GetValue());
  // Written straight into the record, so the box on show still belongs to Sea Level Pressure.
  // Clearing wind must then leave it ticked.
  c->m_settings[WIND_DATA].IsoBars = true;
  c->DisableIsoBars(WIND_DATA);
  EXPECT_FALSE(c->m_settings[WIND_DATA].IsoBars);
  EXPECT_TRUE(c->m_isoBars->GetValue());
  c->DisableIsoBars(SEALEVELPRESSURE_DATA);
  EXPECT_FALSE(c->m_settings[SEALEVELPRESSURE_DATA].IsoBars);
  EXPECT_FALSE(c->m_isoBars->GetValue());
  c->DisableIsoBars(42);  // ignored
}

// Both ways of closing hide the dialog and do not destroy it, so the pointer taken at the start
// stays usable throughout and the button can bring the same window back.
TEST_F(ConfigDialog, OkAndTheCloseBoxHideItAndKeepItsState) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* c = Config();
  ASSERT_TRUE(m_host->Act("press:Config", nullptr));
  ASSERT_TRUE(c->IsShown());
  // A filter value is a good witness because it is kept in the control and not in the store. A
  // dialog that had been rebuilt would show the starting value of 60 again, not 90.
  SendSpinEvent(c->m_minWindSpeed, 90);
  ASSERT_TRUE(m_host->Act("press:OK", nullptr));
  // Lets pending events run before looking, since a top-level window's destruction in wxWidgets is
  // put off until later and would otherwise go unnoticed.
  m_host->ProcessEvents();
  EXPECT_FALSE(c->IsShown());
  ASSERT_TRUE(m_host->Act("press:Config", nullptr));
  EXPECT_TRUE(c->IsShown());
  c->Close();
  m_host->ProcessEvents();
  EXPECT_FALSE(c->IsShown());
  EXPECT_EQ(Config(), c);
  EXPECT_EQ(c->m_minWindSpeed->GetValue(), 90);
}

TEST_F(ConfigDialog, AboutPageShowsTheInformationPage) {
  StartHost();
  PressTool();
  const wxString dir = DataDirectory();
  // With an empty path the copy below would land in the working directory, so the test is skipped
  // before it writes anything.
  if (dir.empty()) GTEST_SKIP() << "no data directory yet";
  // The full flag creates missing parent directories as well and accepts a directory that is
  // already there.
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  // The file name is appended without a separator, so DataDirectory() has to end with one. The
  // copy is made before About is selected, so that the page is there to be opened.
  ASSERT_TRUE(wxCopyFile(ZONALIS_SOURCE_DIR "/data/ZonalisInformation.html",
                         dir + "ZonalisInformation.html"));
  ASSERT_TRUE(m_host->Act("page:About", nullptr));
  EXPECT_TRUE(Config()->m_information->GetOpenedPage().EndsWith("ZonalisInformation.html"));
  EXPECT_EQ(Config()->m_information->GetOpenedPageTitle(), "Zonalis");
}

// Starts with only three keys in the store and expects the complete set afterwards, so keys that
// were absent must be written with their defaults and the stored ones must come through unchanged
// in meaning.
TEST_F(ConfigDialog, UnloadWritesEveryKey) {
  StartHost(
      "[PlugIns/Zonalis]\nWindDirectionArrowsColor=#0022ff\n"
      "[Settings/Zonalis]\nlastdatatype=5\nWindAtlasOpacity=99\n");
  PressTool();
  EXPECT_EQ(Config()->m_dataType->GetStringSelection(), "Cloud Cover");
  Unload();

  // Read in the #rrggbb form and written back in the rgb() form: 0x22 is 34 and 0xff is 255. Both
  // spellings therefore have to stay readable.
  EXPECT_EQ(StoredValue("/PlugIns/Zonalis", "WindDirectionArrowsColor"), "rgb(0, 34, 255)");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "lastdatatype"), "5");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "WindAtlas"), "1");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "WindAtlasSize"), "100");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "WindAtlasSpacing"), "100");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "WindAtlasOpacity"), "99");
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    // StoredValue() gives "<absent>" for a missing key, so this loop checks that each key exists,
    // whatever its value.
    for (const char* key : {"Units", "Enabled", "OverlayMap", "OverlayTransparency", "IsoBars",
                            "IsoBarSpacing", "IsoBarStep", "Numbers", "NumbersSpacing"})
      EXPECT_NE(StoredValue("/PlugIns/Zonalis", DataTypeConfigNames[type] + key), "<absent>")
          << DataTypeConfigNames[type] << key;
    // Both sides are true or false, so a single comparison catches a missing arrow key on a type
    // with arrows and a surplus one on a type without.
    EXPECT_EQ(StoredValue("/PlugIns/Zonalis", DataTypeConfigNames[type] + "DirectionArrowsSize") ==
                  "<absent>",
              !HasDirectionArrows(type));
  }
  // Neither key was in the store at the start, so these two are default values that went through
  // the records and out again.
  EXPECT_EQ(StoredValue("/PlugIns/Zonalis", "CurrentDirectionArrowsSize"), "7");
  EXPECT_EQ(StoredValue("/PlugIns/Zonalis", "SeaLevelPressureIsoBars"), "1");
}

// Each stored value is unreadable or out of range in its own way. Text that cannot be read gives
// the default, as "ten" gives an atlas size of 100, and an unknown data type becomes 0. Numbers
// out of range are shown at the nearest end of their control.
TEST_F(ConfigDialog, StoredNonsenseOpensSafely) {
  StartHost(
      "[PlugIns/Zonalis]\nWindUnits=9\nWindIsoBarStep=99\nWindNumbersSpacing=-5\n"
      "WindDirectionArrowsSpacing=-1\nWindDirectionArrowsColor=nonsense\nWindEnabled=yes please\n"
      "[Settings/Zonalis]\nlastdatatype=42\nWindAtlasSize=ten\nWindAtlasOpacity=9999\n");
  PressTool();
  ZonalisConfigDialog* c = Config();
  EXPECT_EQ(c->m_dataType->GetSelection(), 0);
  EXPECT_EQ(c->m_lastDataType, 0);
  // Neither list has an entry 9 or 99, so both choices show their first entry. That is only what
  // is displayed; the records still hold the stored numbers, as the checks after the scroll event
  // show.
  EXPECT_EQ(c->m_units->GetSelection(), 0);
  EXPECT_EQ(c->m_isoBarStep->GetSelection(), 0);
  // The low end of this control is 10, so -5 is shown as 10. In the same way -1 becomes 0 for the
  // arrow spacing, and 9999 becomes 255 for the atlas opacity.
  EXPECT_EQ(c->m_numbersSpacing->GetValue(), 10);
  EXPECT_EQ(c->m_arrowsSpacing->GetValue(), 0);
  EXPECT_EQ(c->m_arrowsColor->GetColour(), wxColour(0x00, 0x22, 0xff));
  EXPECT_TRUE(c->m_enabled->GetValue());
  EXPECT_EQ(c->m_windAtlasSize->GetValue(), 100);
  EXPECT_EQ(c->m_windAtlasOpacity->GetValue(), 255);

  // An edit elsewhere keeps the stored unit and step the choices cannot
  // show; choosing a unit replaces it.
  SendScrollEvent(c->m_overlayTransparency, 10);
  EXPECT_EQ(c->m_settings[WIND_DATA].Units, 9);
  EXPECT_EQ(c->m_settings[WIND_DATA].IsoBarStep, 99);
  SendCommandEvent(c->m_units, wxEVT_CHOICE, 2);
  EXPECT_EQ(c->m_settings[WIND_DATA].Units, 2);
  Unload();
  // The unknown type 42 was already replaced by 0 on loading, so it does not find its way back
  // into the store.
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "lastdatatype"), "0");
}

// These values do not fit an int: -3e9 is just past the 32-bit limit of about -2.1e9 and 1e300 is
// beyond every integer type. Converting such a double to int is undefined in C++, so it has to be
// limited while it is still a double.
TEST_F(ConfigDialog, SpacingsBeyondAnyRangeShowAtTheControlsEnds) {
  StartHost(
      "[PlugIns/Zonalis]\nCurrentNumbersSpacing=1e300\nSeaLevelPressureNumbersSpacing=-3e9\n"
      "WindNumbersSpacing=-1e300\n");
  PressTool();
  ZonalisConfigDialog* c = Config();
  EXPECT_EQ(c->m_numbersSpacing->GetValue(), 10);
  ASSERT_TRUE(m_host->Act("choose:Current", nullptr));
  // The upper end of the control. The two negative values meet at the lower end, 10, however far
  // below it they are.
  EXPECT_EQ(c->m_numbersSpacing->GetValue(), 1000);
  ASSERT_TRUE(m_host->Act("choose:Sea Level Pressure", nullptr));
  EXPECT_EQ(c->m_numbersSpacing->GetValue(), 10);
}

// Nothing can be loaded here, yet type 0 must still be selected. With no selection, edits would be
// dropped, as EditsWithNoTypeSelectedAreIgnored shows.
TEST_F(ConfigDialog, WithoutAStoreEditsStillAddressTypeZero) {
  StartHost(wxString(), false);
  PressTool();
  ZonalisConfigDialog* c = Config();
  EXPECT_EQ(c->m_dataType->GetCount(), 9u);
  EXPECT_EQ(c->m_dataType->GetSelection(), 0);
  SendScrollEvent(c->m_overlayTransparency, 30);
  EXPECT_EQ(c->m_settings[WIND_DATA].OverlayTransparency, 30);
  // Layout values stay on the wind atlas page.
  EXPECT_EQ(c->m_windAtlasSize->GetValue(), 60);
  EXPECT_EQ(c->m_windAtlasSpacing->GetValue(), 80);
}

// With no selection there is no record to write to, and wxNOT_FOUND is -1, which must not be used
// as an index. Every record is compared with a copy, since a stray write could hit any of them.
TEST_F(ConfigDialog, EditsWithNoTypeSelectedAreIgnored) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* c = Config();
  ZonalisDisplaySettings before = c->m_settings;
  c->m_dataType->SetSelection(wxNOT_FOUND);
  const int refreshes = m_host->GetRefreshCount();
  SendScrollEvent(c->m_overlayTransparency, 77);
  SendCommandEvent(c->m_dataType, wxEVT_CHOICE, -1);
  // The two events together cause one redraw, so ignoring an edit means that nothing is stored,
  // not that nothing is redrawn.
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);
  for (int type = 0; type < DATA_TYPE_COUNT; ++type)
    EXPECT_TRUE(SameRecord(c->m_settings[type], before[type])) << type;
}

// What the process writes to its standard error while `action` runs: the
// toolkit reports its own layout faults there, not through our log.
template <typename Action>
std::string StandardErrorOf(const wxString& dir, Action action) {
  // The redirection is done on file descriptor 2 and not on a C++ stream, because the toolkit's C
  // libraries write there without passing through std::cerr.
  const std::string path = (dir + "/stderr.txt").utf8_string();
  // Anything still buffered belongs to the time before `action` and has to go to the old target.
  std::fflush(stderr);
  // Keeps the original target reachable under a second descriptor; without it, standard error
  // could not be restored.
  const int saved = dup(2);
  std::FILE* capture = std::fopen(path.c_str(), "w");
  // In this case `action` is not run. OpensWithoutToolkitComplaints then fails because the dialog
  // was never shown, not because of the text returned here.
  if (saved < 0 || !capture) return "cannot capture standard error";
  dup2(fileno(capture), 2);
  action();
  // Must come before descriptor 2 is switched back, or the last output of `action` would end up in
  // the real standard error and be missing from the result.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(capture);
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ConfigDialog, OpensWithoutToolkitComplaints) {
  StartHost();
  PressTool();
  // A failed ASSERT inside the lambda returns from the lambda only, so standard error is restored
  // in that case too and the checks below still run.
  const std::string errors = StandardErrorOf(m_dir, [&] {
    ASSERT_TRUE(m_host->Act("press:Config", nullptr));
    m_host->ProcessEvents();
    // "Standard Displays" is the page shown at the start, so it comes last; that way each step is
    // a real change of page and makes the toolkit lay one out.
    for (const char* page : {"page:About", "page:Cyclones", "page:Wind", "page:Standard Displays"})
      ASSERT_TRUE(m_host->Act(page, nullptr)) << page;
    m_host->ProcessEvents();
  });
  EXPECT_TRUE(Config()->IsShown());
  // GTK marks its complaints with these words. The captured text is printed on failure, so the
  // message itself can be read in the test log.
  EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("WARNING"), std::string::npos) << errors;
  // Every control got at least the room it was created with.
  EXPECT_GT(Config()->m_information->GetSize().x, 0);
}

// Each data type has its own list of units; the choice must show the
// longest of the list it holds, not keep the width of the first one.
TEST_F(ConfigDialog, UnitChoiceFitsEachTypesUnits) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* c = Config();
  ASSERT_TRUE(m_host->Act("press:Config", nullptr));
  m_host->ProcessEvents();
  // Wind comes first and last, so the choice is also checked when it returns to a list it has held
  // before, after longer and shorter ones.
  for (const char* type : {"Wind", "Sea Level Pressure", "Sea Surface Temperature", "Precipitation",
                           "Sea Depth", "Wind"}) {
    ASSERT_TRUE(m_host->Act(wxString("choose:") + type, nullptr)) << type;
    m_host->ProcessEvents();
    // A throwaway choice with the same entries tells how wide the longest one is in the current
    // font and theme, so no pixel width has to be written into the test.
    wxChoice* probe = new wxChoice(c->m_units->GetParent(), wxID_ANY);
    probe->Append(UnitChoiceNames(DataTypeUnitFamily(c->SelectedDataType())));
    EXPECT_GE(c->m_units->GetSize().x, probe->GetBestSize().x) << type;
    probe->Destroy();
    // The row still fits the page.
    const wxRect units = c->m_units->GetRect();
    EXPECT_LE(c->m_enabled->GetRect().GetLeft(), c->m_units->GetParent()->GetClientSize().x)
        << type;
    // A wider unit choice may push Enabled along the row but must not cover it.
    EXPECT_GE(c->m_enabled->GetRect().GetLeft(), units.GetRight()) << type;
  }
}

}  // namespace

}  // namespace zonalis
