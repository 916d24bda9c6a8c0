// The engine's construction (the loading sequence under a progress dialog,
// with its effects on the dialogs' controls) and teardown.
#include "engine/overlay_engine.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/progdlg.h>

#include "settings/display_settings.h"
#include "settings/stored_values.h"

namespace zonalis {

namespace {
// Today's day and month in 1985; 29 February, which 1985 lacks, becomes the
// 28th.
wxDateTime TodayIn1985() {
  const wxDateTime today = wxDateTime::Today();
  wxDateTime::wxDateTime_t day = today.GetDay();
  const wxDateTime::Month month = today.GetMonth();
  const wxDateTime::wxDateTime_t last = wxDateTime::GetNumberOfDays(month, 1985);
  if (day > last) day = last;
  return wxDateTime(day, month, 1985);
}
}  // namespace

ZonalisOverlayEngine::ZonalisOverlayEngine(zonalis::EngineUi* dialog) : m_dialog(dialog) {
  // The dialogs of the moment, not the ones given here: whoever owns the
  // engine may point it at other dialogs, or at none.
  m_view.SetPublisher([this](zonalis::ViewSettings* view) {
    if (m_dialog) m_dialog->PublishView(view);
  });
  if (m_dialog)
    if (ZonalisDisplaySettings* settings = m_dialog->DisplaySettings())
      m_displaySettings = settings;

  ReadMemoryBudget();
  wxProgressDialog progress(_("Zonalis"), wxEmptyString, LOAD_PROGRESS_MAXIMUM, DialogWindow(),
                            wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
  const wxString dir = DataDirectory();
  const bool completed = LoadAll(dir, [&progress](int value, const wxString& message) {
    return progress.Update(value, message);
  });
  if (!completed) return;  // a cancel skips the start date and the prompt

  if (m_dialog) m_dialog->SetStartDate(TodayIn1985());
  if (m_loadFailed && m_dialog) m_dialog->ShowMissingDataPrompt(dir);
}

ZonalisOverlayEngine::~ZonalisOverlayEngine() {
  // Tracks and the El Nino table, the label images, the textures; the
  // records go last, with the data store.
  ReleaseTracks();
  m_render.m_numberLabels.clear();
  m_render.m_numberLabelBitmaps.clear();
  ReleaseOverlayTextures();
}

void ZonalisOverlayEngine::ReadMemoryBudget() {
  wxConfigBase* config = GetPlotaraConfigObject();
  if (!config) return;
  constexpr long long kMegabyte = 1 << 20;
  const wxString path = config->GetPath();
  config->SetPath(DIALOG_SETTINGS_GROUP);
  // Absent, unreadable or not positive: the default stays.
  long long megabytes = 0;
  zonalis::StoredValues().ReadLong(config, "MemoryBudgetMB", &megabytes, 0, 0,
                                   static_cast<long long>(SIZE_MAX / kMegabyte));
  config->SetPath(path);
  if (megabytes > 0) m_memoryBudgetBytes = static_cast<size_t>(megabytes) * kMegabyte;
}

bool ZonalisOverlayEngine::DisableIsoBarsInDialog(int type) {
  return m_dialog && m_dialog->UntickIsoBars(type);
}

void ZonalisOverlayEngine::OnWindFileOpened() {
  if (m_dialog) m_dialog->DataTypeLoaded(WIND_DATA);
}

void ZonalisOverlayEngine::OnCurrentFileOpened() {
  if (m_dialog) m_dialog->DataTypeLoaded(CURRENT_DATA);
}

void ZonalisOverlayEngine::OnScalarGridLoaded(int type) {
  if (m_dialog) m_dialog->DataTypeLoaded(type);
}

void ZonalisOverlayEngine::OnCyclonesLoaded(CycloneBasin basin, bool loaded) {
  if (!loaded && m_dialog) m_dialog->BasinMissing(basin);
}

void ZonalisOverlayEngine::OnAllCyclonesLoaded(bool anyLoaded) {
  if (anyLoaded && m_dialog) m_dialog->CyclonesLoaded();
}

void ZonalisOverlayEngine::OnElNinoYearsLoaded(bool loaded) {
  if (!loaded && m_dialog) m_dialog->ElNinoYearsMissing();
}

wxString DataDirectory() {
  const wxString* shared = GetpSharedDataLocation();
  const wxString sep = wxFileName::GetPathSeparator();
  return (shared ? *shared : wxString()) + "plugins" + sep + "zonalis" + sep + "data" + "/";
}

}  // namespace zonalis
