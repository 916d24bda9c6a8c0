// "Zonalis Display Control": month controls, check boxes, rows and values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/overlay_engine.h"
#include "support/plugin_host_fixture.h"
#include "ui/config_dialog.h"
#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

using MainDialog = PluginHostTest;

TEST_F(MainDialog, StartsOnJanuaryWithEverySwitchOffAndDisabled) {
  StartHost();
  // A dialog built before the engine exists, as during the first press.
  auto* dialog = new ZonalisDialog(m_host->GetCanvas(), Plugin());
  // Twelve months and "All", so index 0 is January and 12 is "All". The slider covers the same 0
  // to 12, which lets either control be set from the other without conversion.
  ASSERT_EQ(dialog->m_month->GetCount(), 13u);
  EXPECT_EQ(dialog->m_month->GetString(1), "Febuary");
  EXPECT_EQ(dialog->m_month->GetString(12), "All");
  EXPECT_EQ(dialog->m_month->GetSelection(), 0);
  EXPECT_EQ(dialog->m_monthSlider->GetMin(), 0);
  EXPECT_EQ(dialog->m_monthSlider->GetMax(), 12);
  EXPECT_EQ(dialog->m_monthSlider->GetValue(), 0);
  // One box for each of the nine data types and one for the cyclones.
  ASSERT_EQ(dialog->CheckBoxes().size(), 10u);
  for (wxCheckBox* box : dialog->CheckBoxes()) {
    EXPECT_FALSE(box->GetValue()) << box->GetLabel();
    EXPECT_FALSE(box->IsEnabled()) << box->GetLabel();
  }
  EXPECT_EQ(dialog->m_showCyclones->GetLabel(), "Cyclones");
  for (int type = 0; type < DATA_TYPE_COUNT; ++type)
    for (wxTextCtrl* field : dialog->ValueFields(type)) EXPECT_TRUE(field->GetValue().empty());
  EXPECT_EQ(dialog->m_windSpeed->GetSize().GetWidth(), 70);
  EXPECT_EQ(dialog->m_windDirection->GetSize().GetWidth(), 60);
  ASSERT_NE(dialog->m_configDialog, nullptr);
  EXPECT_FALSE(dialog->m_configDialog->IsShown());
  EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
  // The position must start as real numbers, because a change of month looks up values even if the
  // cursor has never been reported.
  EXPECT_TRUE(std::isfinite(dialog->m_cursorLat) && std::isfinite(dialog->m_cursorLon));
  delete dialog;
}

TEST_F(MainDialog, MonthControlsStayInStepWithoutAnEngine) {
  StartHost();
  auto* dialog = new ZonalisDialog(m_host->GetCanvas(), Plugin());
  // A marker that no number format could produce, so any rewriting of the field would show.
  dialog->m_windSpeed->ChangeValue("untouched");

  int refreshes = m_host->GetRefreshCount();
  SendScrollEvent(dialog->m_monthSlider, 12);
  EXPECT_EQ(dialog->m_month->GetSelection(), 12);
  EXPECT_EQ(dialog->m_month->GetStringSelection(), "All");
  // Exactly one redraw: moving the other control into step must not set off its handler as well,
  // or the two would answer each other.
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);

  refreshes = m_host->GetRefreshCount();
  SendCommandEvent(dialog->m_month, wxEVT_CHOICE, 6);
  EXPECT_EQ(dialog->m_monthSlider->GetValue(), 6);
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);
  // No engine: the fields keep their text.
  EXPECT_EQ(dialog->m_windSpeed->GetValue(), "untouched");
  delete dialog;
}

TEST_F(MainDialog, MonthChangesPublishTheMonthAndRewriteTheValues) {
  StartHost();
  PressTool();
  ZonalisDialog* dialog = Dialog();
  ASSERT_NE(Plugin()->m_engine, nullptr);

  ASSERT_TRUE(m_host->Act("choose:All", nullptr));
  EXPECT_EQ(dialog->m_monthSlider->GetValue(), 12);
  // The engine keeps its own month for drawing and lookup, so it has to follow whichever of the
  // two controls was used. The slider is tried next for the same reason.
  EXPECT_EQ(Plugin()->m_engine->m_selectedMonth, 12);

  SendScrollEvent(dialog->m_monthSlider, 3);
  EXPECT_EQ(dialog->m_month->GetSelection(), 3);
  EXPECT_EQ(Plugin()->m_engine->m_selectedMonth, 3);

  // Nothing loaded: every field has been written with the formatted
  // missing value, sea depth too (no depth grid is no depth, not 0 m).
  const wxString missing = wxString::Format("%.2f", NAN);
  // The spelling of a missing number comes from the C library, so it is pinned here once before
  // the fields are compared with it.
  EXPECT_EQ(missing, "nan");
  for (int type = 0; type < DATA_TYPE_COUNT; ++type)
    for (wxTextCtrl* field : dialog->ValueFields(type))
      EXPECT_EQ(field->GetValue(), missing) << type;
  // Arithmetic on NaN gives NaN again, so a reversed direction has to stay missing and must not
  // turn into a believable angle.
  EXPECT_EQ(dialog->FormatValue(WIND_DATA, ValueKind::ReverseDirection), missing);

  const int refreshes = m_host->GetRefreshCount();
  // The boxes start disabled and no data has been loaded, so this one is enabled by hand before it
  // is ticked.
  dialog->m_showWind->Enable();
  ASSERT_TRUE(m_host->Act("tick:Wind", nullptr));
  EXPECT_EQ(m_host->GetRefreshCount(), refreshes + 1);
}

TEST_F(MainDialog, ValuesAreShownInTheChosenUnit) {
  StartHost();
  PressTool();
  ZonalisOverlayEngine* engine = Plugin()->m_engine;
  ASSERT_NE(engine, nullptr);
  // Points at the dialog's own settings and not at a copy, so a unit chosen further down reaches
  // the engine at once.
  if (!engine->m_displaySettings) engine->m_displaySettings = &Config()->m_settings;
  // 20 degrees Celsius everywhere, every month.
  for (auto& month : engine->m_seaTemperature)
    for (auto& row : month)
      for (auto& cell : row) cell = 5000;

  m_host->ReportCursor(10, 20);
  EXPECT_EQ(Dialog()->m_seaTemperatureValue->GetValue(), "20.00");
  ASSERT_TRUE(m_host->Act("choose:Sea Surface Temperature", nullptr));
  ASSERT_TRUE(m_host->Act("choose:Fahrenheit", nullptr));
  // Reporting another position makes the fields be written again. The grid is the same everywhere,
  // so only the unit can change the text: 20 * 1.8 + 32 = 68.
  m_host->ReportCursor(10, 21);
  EXPECT_EQ(Dialog()->m_seaTemperatureValue->GetValue(), "68.00");
}

TEST_F(MainDialog, ValueFieldsSayWhatTheyShowInTheChosenUnit) {
  StartHost();
  PressTool();
  ZonalisDialog* d = Dialog();
  ASSERT_NE(d, nullptr);
  struct Case {
    wxTextCtrl* field;
    const char* tip;
  };
  // Wind is named by where it comes from and current by where it sets, so the two direction tips
  // must not be swapped. Directions stay in degrees true whatever speed unit is chosen.
  for (const Case& c : {Case{d->m_windSpeed, "Wind speed, Knots"},
                        Case{d->m_windDirection, "Wind from, degrees true"},
                        Case{d->m_currentDirection, "Current set, degrees true"},
                        Case{d->m_currentSpeed, "Current speed, Knots"},
                        Case{d->m_pressureValue, "Sea Level Pressure, MilliBars"},
                        Case{d->m_seaTemperatureValue, "Sea Surface Temperature, Celcius"}})
    EXPECT_EQ(c.field->GetToolTipText(), c.tip);
  ASSERT_TRUE(m_host->Act("choose:Sea Surface Temperature", nullptr));
  ASSERT_TRUE(m_host->Act("choose:Fahrenheit", nullptr));
  // The tip has to change together with the unit, or a field showing 68.00 would still be
  // described as Celsius.
  EXPECT_EQ(d->m_seaTemperatureValue->GetToolTipText(), "Sea Surface Temperature, Fahrenheit");
  ASSERT_TRUE(m_host->Act("choose:Wind", nullptr));
  ASSERT_TRUE(m_host->Act("choose:KPH", nullptr));
  EXPECT_EQ(d->m_windSpeed->GetToolTipText(), "Wind speed, KPH");
}

TEST_F(MainDialog, RowsFollowTheEnabledSettings) {
  StartHost();
  PressTool();
  ZonalisDialog* dialog = Dialog();
  // Defaults: only wind and current have rows; cyclones always do.
  for (int type = 0; type < DATA_TYPE_COUNT; ++type) {
    // Wind and current are numbered first among the types, so one comparison covers both.
    const bool shown = type <= CURRENT_DATA;
    EXPECT_EQ(dialog->DataTypeCheckBox(type)->IsShown(), shown) << type;
    for (wxTextCtrl* field : dialog->ValueFields(type)) EXPECT_EQ(field->IsShown(), shown) << type;
  }
  EXPECT_TRUE(dialog->m_showCyclones->IsShown());
  const int smallHeight = dialog->GetSize().GetHeight();

  for (int type = 0; type < DATA_TYPE_COUNT; ++type)
    dialog->m_configDialog->m_settings[type].Enabled = true;
  // Writing to the records directly sends no event, so the update that normally follows a click on
  // Enabled has to be called here.
  dialog->UpdateRowVisibility();
  for (int type = 0; type < DATA_TYPE_COUNT; ++type)
    EXPECT_TRUE(dialog->DataTypeCheckBox(type)->IsShown()) << type;
  const int fullHeight = dialog->GetSize().GetHeight();
  EXPECT_GT(fullHeight, smallHeight);

  // A ticked box that is hidden stays ticked.
  dialog->m_showPressure->SetValue(true);
  // The tick is set before the row is hidden, to show that visibility and the user's choice are
  // kept apart: the row goes away and the dialog shrinks, but the choice survives.
  dialog->m_configDialog->m_settings[SEALEVELPRESSURE_DATA].Enabled = false;
  dialog->UpdateRowVisibility();
  EXPECT_FALSE(dialog->m_showPressure->IsShown());
  EXPECT_FALSE(dialog->m_pressureValue->IsShown());
  EXPECT_TRUE(dialog->m_showPressure->GetValue());
  EXPECT_LT(dialog->GetSize().GetHeight(), fullHeight);
}

TEST_F(MainDialog, ConfigButtonTogglesTheConfigurationDialog) {
  StartHost();
  PressTool();
  ZonalisConfigDialog* config = Config();
  ASSERT_TRUE(m_host->Act("press:Config", nullptr));
  EXPECT_TRUE(config->IsShown());
  ASSERT_TRUE(m_host->Act("press:Config", nullptr));
  EXPECT_FALSE(config->IsShown());
  // The same object is still there after hiding, so the button toggles one dialog and does not
  // build a new one each time.
  EXPECT_EQ(Config(), config);
}

}  // namespace

}  // namespace zonalis
