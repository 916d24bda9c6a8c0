// The engine's construction (the loading sequence under a progress dialog,
// with its effects on the dialogs' controls) and teardown.
#include "engine/overlay_engine.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "ui/config_dialog.h"
#include "ui/main_dialog.h"
#include "settings/stored_values.h"
#include "ui/web_pages.h"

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

ZonalisOverlayEngine::ZonalisOverlayEngine(ZonalisDialog* dialog) : m_dialog(dialog) {
  // The dialog of the moment, not the one given here: whoever owns the
  // engine may point it at another dialog, or at none.
  m_view.SetPublisher([this](zonalis::ViewSettings* view) {
    if (m_dialog) m_dialog->PublishView(view);
  });
  if (m_dialog && m_dialog->m_configDialog)
    m_displaySettings = &m_dialog->m_configDialog->m_settings;

  ReadMemoryBudget();
  wxProgressDialog progress(_("Zonalis"), wxEmptyString, LOAD_PROGRESS_MAXIMUM, m_dialog,
                            wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
  const wxString dir = DataDirectory();
  const bool completed = LoadAll(dir, [&progress](int value, const wxString& message) {
    return progress.Update(value, message);
  });
  if (!completed) return;  // a cancel skips the start date and the prompt

  if (ZonalisConfigDialog* config = ConfigDialog()) config->m_startDate->SetValue(TodayIn1985());
  if (m_loadFailed) ShowMissingDataPrompt(dir);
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

wxWindow* ZonalisOverlayEngine::DialogWindow() const { return m_dialog; }

bool ZonalisOverlayEngine::DisableIsoBarsInDialog(int type) {
  ZonalisConfigDialog* config = ConfigDialog();
  if (!config) return false;
  config->DisableIsoBars(type);
  return true;
}

ZonalisConfigDialog* ZonalisOverlayEngine::ConfigDialog() const {
  return m_dialog ? m_dialog->m_configDialog : nullptr;
}

void ZonalisOverlayEngine::ShowMissingDataPrompt(const wxString& dir) {
  wxMessageDialog ask(m_dialog,
                      _("Some Data Failed to load.  Would you like to try to download it?"),
                      _("Zonalis"), wxYES_NO | wxICON_EXCLAMATION);
  if (ask.ShowModal() != wxID_YES) return;
  wxLaunchDefaultBrowser(DataDownloadPageAddress());
  wxMessageDialog where(
      m_dialog, _("You must extract this data, and place in:") + dir + _("\nthen restart plotara"),
      _("Zonalis"), wxOK);
  where.ShowModal();
}

void ZonalisOverlayEngine::OnWindFileOpened() {
  if (m_dialog) m_dialog->m_showWind->Enable();
}

void ZonalisOverlayEngine::OnCurrentFileOpened() {
  if (m_dialog) m_dialog->m_showCurrent->Enable();
}

void ZonalisOverlayEngine::OnScalarGridLoaded(int type) {
  if (!m_dialog) return;
  if (wxCheckBox* box = m_dialog->DataTypeCheckBox(type)) box->Enable();
}

void ZonalisOverlayEngine::OnCyclonesLoaded(CycloneBasin basin, bool loaded) {
  if (loaded) return;
  if (ZonalisConfigDialog* config = ConfigDialog())
    if (wxCheckBox* box = config->BasinCheckBox(basin)) box->Disable();
}

void ZonalisOverlayEngine::OnAllCyclonesLoaded(bool anyLoaded) {
  if (anyLoaded && m_dialog) m_dialog->m_showCyclones->Enable();
}

void ZonalisOverlayEngine::OnElNinoYearsLoaded(bool loaded) {
  if (loaded) return;
  if (ZonalisConfigDialog* config = ConfigDialog()) {
    config->m_elNino->Disable();
    config->m_laNina->Disable();
    config->m_neutral->Disable();
  }
}

wxString DataDirectory() {
  const wxString* shared = GetpSharedDataLocation();
  const wxString sep = wxFileName::GetPathSeparator();
  return (shared ? *shared : wxString()) + "plugins" + sep + "zonalis" + sep + "data" + "/";
}
