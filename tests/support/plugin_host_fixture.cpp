/*
 * Gives each test its own folder, configuration file and host, then lets it drive the plug-in and
 * read back what was stored. SetUp only prepares the folder; StartHost must succeed before
 * PressTool or Unload is called. The accessors walk from the loaded plug-in to its dialogs and
 * return null at the first missing link, which includes the time after Unload. The Send functions
 * bring a control of the matching type to its new state first and then dispatch the event, so a
 * handler may read either one.
 */
#include "support/plugin_host_fixture.h"

#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/sstream.h>

#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

wxString TestTempRoot() {
  wxString root;
  if (!wxGetEnv("ZONALIS_TEST_TMP", &root) || root.empty()) root = wxFileName::GetTempDir();
  return root;
}

}  // namespace

void PluginHostTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  wxString name = wxString(info->test_suite_name()) + "_" + info->name();
  // Parameterized tests have "/" in their names, which would create nested folders: "All/Grid" and
  // "Reads/0" become "All_Grid_Reads_0".
  name.Replace("/", "_");
  m_dir = TestTempRoot() + "/" + name + wxString::Format("_%d", static_cast<int>(getpid()));
  // A failed test keeps its folder, so one from an earlier process with the same id may still be
  // here.
  if (wxDirExists(m_dir)) wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
  wxFileName::Mkdir(m_dir + "/share", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  m_configPath = m_dir + "/plotara.conf";
}

void PluginHostTest::TearDown() {
  m_host.reset();
  m_loaded = nullptr;
  if (!HasFailure()) wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
}

void PluginHostTest::StartHost(const wxString& configText, bool withStore) {
  if (!configText.empty()) {
    // The file closes at the end of this block, so the text is on disk before the host is given
    // the path.
    wxFFile file(m_configPath, "w");
    file.Write(configText);
  }
  m_host = std::make_unique<PlotaraHost>();
  if (withStore)
    ASSERT_TRUE(m_host->SetConfigFile(m_configPath));
  else
    m_host->SetNoConfig();
  m_host->SetSharedDataLocation(m_dir + "/share");
  m_host->CreateCanvas(wxSize(640, 480), PlotaraRenderMode::DrawingContext);
  m_host->SetView(20, -40, 3);
  wxString error;
  m_loaded = m_host->LoadPlugin(create_pi, destroy_pi, &error);
  // A failed ASSERT leaves only this function, not the calling test; m_loaded is then null.
  ASSERT_NE(m_loaded, nullptr) << error;
}

void PluginHostTest::Unload() {
  ASSERT_TRUE(m_host->UnloadPlugin(m_loaded));
  m_loaded = nullptr;
  // Flushing after the unload also catches values the plug-in changes while it shuts down.
  m_host->FlushConfig();
}

void PluginHostTest::PressTool() {
  ASSERT_TRUE(m_host->PressPluginTool(m_loaded));
  m_host->ProcessEvents();
}

wxString PluginHostTest::ConfigFileText() const {
  wxString text;
  wxFFile file(m_configPath, "r");
  if (file.IsOpened()) file.ReadAll(&text);
  return text;
}

wxString PluginHostTest::StoredValue(const wxString& group, const wxString& key) const {
  // Parsing the file's text afresh shows what was really written, not what the host holds in
  // memory. An entry stored as empty gives an empty string, not "<absent>".
  wxStringInputStream in(ConfigFileText());
  wxFileConfig config(in);
  config.SetPath(group);
  if (!config.HasEntry(key)) return "<absent>";
  return config.Read(key, wxString());
}

zonalis_pi* PluginHostTest::Plugin() const {
  return m_loaded ? dynamic_cast<zonalis_pi*>(m_loaded->plugin) : nullptr;
}

ZonalisDialog* PluginHostTest::Dialog() const { return Plugin() ? Plugin()->m_dialog : nullptr; }

ZonalisConfigDialog* PluginHostTest::Config() const {
  return Dialog() ? Dialog()->m_configDialog : nullptr;
}

void SendCommandEvent(wxWindow* control, wxEventType type, int selection) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  if (selection >= 0) event.SetInt(selection);
  // A check box reports its own state whatever selection says, so set the box before calling: a
  // ticked box sends 1.
  if (auto* box = dynamic_cast<wxCheckBox*>(control)) event.SetInt(box->GetValue() ? 1 : 0);
  if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    // With selection -1 the choice keeps its current item, and the event carries that item's index
    // and text.
    if (selection >= 0) choice->SetSelection(selection);
    event.SetInt(choice->GetSelection());
    event.SetString(choice->GetStringSelection());
  }
  control->ProcessWindowEvent(event);
}

void SendScrollEvent(wxWindow* slider, int position) {
  if (auto* s = dynamic_cast<wxSlider*>(slider)) s->SetValue(position);
  wxScrollEvent event(wxEVT_SCROLL_CHANGED, slider->GetId(), position, wxHORIZONTAL);
  event.SetEventObject(slider);
  slider->ProcessWindowEvent(event);
}

void SendSpinEvent(wxWindow* spin, int value) {
  if (auto* s = dynamic_cast<wxSpinCtrl*>(spin)) s->SetValue(value);
  wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
  event.SetEventObject(spin);
  event.SetPosition(value);
  spin->ProcessWindowEvent(event);
}

}  // namespace zonalis
