// A PlotaraHost with the Zonalis plug-in loaded in-process, on a private
// configuration file and an empty data location, for tests that drive the
// plug-in and its dialogs as the host and a user would.
#ifndef ZONALIS_TESTS_PLUGIN_HOST_FIXTURE_H
#define ZONALIS_TESTS_PLUGIN_HOST_FIXTURE_H

#include <gtest/gtest.h>
#include <wx/string.h>

#include <memory>

#include "plotara_host.h"

namespace zonalis {

class zonalis_pi;
class ZonalisDialog;
class ZonalisConfigDialog;

}  // namespace zonalis
class wxWindow;

namespace zonalis {

class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `configText` (wxFileConfig syntax; empty: no file) as the host's
  // store, or gives the host no store at all, then loads the plug-in.
  void StartHost(const wxString& configText = wxString(), bool withStore = true);
  // Unloads the plug-in (DeInit, destroy_pi) and writes the store.
  void Unload();
  // Presses the plug-in's toolbar tool.
  void PressTool();
  // The store as written to disk (Unload or FlushConfig first).
  wxString ConfigFileText() const;
  // A value read back from the written file; "<absent>" when missing.
  wxString StoredValue(const wxString& group, const wxString& key) const;

  zonalis_pi* Plugin() const;
  ZonalisDialog* Dialog() const;
  ZonalisConfigDialog* Config() const;

  wxString m_dir;         // private folder of this test
  wxString m_configPath;  // the host's store
  std::unique_ptr<PlotaraHost> m_host;
  PlotaraLoadedPlugin* m_loaded = nullptr;
};

// One event each, as a click would send it (a slider sends "changed").
void SendCommandEvent(wxWindow* control, wxEventType type, int selection = -1);
void SendScrollEvent(wxWindow* slider, int position);
void SendSpinEvent(wxWindow* spin, int value);

}  // namespace zonalis

#endif  // ZONALIS_TESTS_PLUGIN_HOST_FIXTURE_H
