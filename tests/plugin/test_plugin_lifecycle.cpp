// The plug-in object as the host sees it: exports, names, the toolbar tool,
// dialog geometry and the gating of renders and cursor reports.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "engine/overlay_engine.h"
#include "support/plugin_host_fixture.h"
#include "ui/main_dialog.h"
#include "zonalis_pi.h"

namespace zonalis {

namespace {

using PluginLifecycle = PluginHostTest;

// Draws into a throwaway 64 by 64 bitmap, since callers look only at the result: whether the
// plug-in agreed to draw. The viewport is held in a local because the plug-in takes it by pointer.
bool RenderDC(zonalis_pi* pi, PlotaraHost& host) {
  wxBitmap bitmap(64, 64);
  wxMemoryDC dc(bitmap);
  PlugIn_ViewPort vp = host.GetViewPort();
  return pi->RenderOverlay(dc, &vp);
}

// Passes a null GL context, so the tests that use this need no GL canvas; as with RenderDC, just
// the returned flag counts.
bool RenderGL(zonalis_pi* pi, PlotaraHost& host) {
  PlugIn_ViewPort vp = host.GetViewPort();
  return pi->RenderGLOverlay(nullptr, &vp);
}

// A host that loads plug-ins with global symbols would let any other
// library's function of the same name replace ours (and ours replace its):
// the library offers the host its two functions and nothing else.
TEST(PluginLibrary, ExportsOnlyCreateAndDestroy) {
  // Error text from nm is folded into its output, so a failed run explains itself in the assertion
  // message. The quotes keep a library path with spaces in one piece.
  FILE* pipe = popen("nm -D --defined-only '" ZONALIS_PLUGIN_FILE "' 2>&1", "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose returns the exit status of the command. Stopping here on failure keeps an error message
  // from being parsed as symbol names below.
  ASSERT_EQ(pclose(pipe), 0) << out;
  std::set<std::string> names;
  // Defined symbols are listed as three words, address, kind and name, so every third word is a
  // name. The set makes the listing order irrelevant.
  std::istringstream lines(out);
  std::string address, kind, name;
  while (lines >> address >> kind >> name) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"create_pi", "destroy_pi"})) << out;
}

TEST_F(PluginLifecycle, ReportsItsNamesVersionsAndServices) {
  StartHost();
  zonalis_pi* pi = Plugin();
  // Compared as a whole, so a capability gained fails the test just as one lost does.
  EXPECT_EQ(m_loaded->capabilities, 0xC01F);
  EXPECT_EQ(pi->GetAPIVersionMajor(), 1);
  EXPECT_EQ(pi->GetAPIVersionMinor(), 9);
  EXPECT_EQ(pi->GetPlugInVersionMajor(), 0);
  EXPECT_EQ(pi->GetPlugInVersionMinor(), 2);
  EXPECT_EQ(pi->GetToolbarToolCount(), 1);
  EXPECT_EQ(pi->GetCommonName(), "Zonalis");
  EXPECT_EQ(pi->GetShortDescription(), "Zonalis PlugIn for Plotara");
  EXPECT_EQ(pi->GetLongDescription(),
            "Zonalis PlugIn for Plotara\nProvides overlay capabilities for history weather "
            "data.\n\nSupported ZONALIS file types include:\n- Average wind directions and "
            "speed\n- Percentage of gale and calm conditions\n- Average swell and seastate (not "
            "yet implemented)\n- ITCZ (doldrum) positions (not yet implemented)\n- Monthly "
            "average Sea Level pressure and Sea Temperature\n- Tropical Storm tracks.- "
            "Additional data.");

  ASSERT_NE(pi->GetPlugInBitmap(), nullptr);
  EXPECT_TRUE(pi->GetPlugInBitmap()->IsOk());
  EXPECT_EQ(pi->GetPlugInBitmap()->GetWidth(), 32);
  EXPECT_EQ(pi->GetPlugInBitmap()->GetHeight(), 32);

  EXPECT_NE(m_host->GetLocaleCatalogs().Index("plotara-zonalis_pi"), wxNOT_FOUND);
  // This has to be an ASSERT, because the next line takes element 0.
  ASSERT_EQ(m_host->GetTools().size(), 1u);
  const PlotaraTool& tool = m_host->GetTools()[0];
  EXPECT_EQ(tool.label, "");
  EXPECT_EQ(tool.shortHelp, "Zonalis");
  EXPECT_EQ(tool.longHelp, "");
  EXPECT_EQ(tool.kind, wxITEM_NORMAL);
  EXPECT_EQ(tool.bitmap.GetWidth(), 32);
}

TEST_F(PluginLifecycle, DeInitBeforeAnyPressOnlyWithdrawsTheLookup) {
  StartHost();
  zonalis_pi* pi = Plugin();
  pi->SetCursorLatLon(10, 20);  // no dialog yet: nothing happens
  EXPECT_EQ(pi->m_dialog, nullptr);
  // Drops whatever was sent during start-up, so the count of one below covers DeInit alone.
  m_host->ClearMessages();
  EXPECT_TRUE(pi->DeInit());
  ASSERT_EQ(m_host->GetMessages().size(), 1u);
  EXPECT_EQ(m_host->GetMessages()[0].id, "ZONALIS");
  // "(nil)" is how glibc prints a null pointer; a C library that prints it differently would fail
  // this check.
  EXPECT_NE(m_host->GetMessages()[0].body.Find("(nil)"), wxNOT_FOUND);
  EXPECT_EQ(pi->m_dialog, nullptr);
  EXPECT_EQ(pi->m_engine, nullptr);
  // The host's own unload calls DeInit once more; that must be harmless.
  Unload();
}

TEST_F(PluginLifecycle, DrawsOnlyWhileTheDialogIsShown) {
  StartHost();
  zonalis_pi* pi = Plugin();
  EXPECT_FALSE(RenderDC(pi, *m_host));
  EXPECT_FALSE(RenderGL(pi, *m_host));

  // The count is compared with this starting value, not with zero, because starting the host may
  // already have asked for refreshes.
  const int refreshes = m_host->GetRefreshCount();
  PressTool();
  ASSERT_NE(pi->m_dialog, nullptr);
  ASSERT_NE(pi->m_engine, nullptr);
  EXPECT_EQ(g_engine, pi->m_engine);
  EXPECT_GT(m_host->GetRefreshCount(), refreshes);
  EXPECT_TRUE(pi->m_dialog->IsShown());
  EXPECT_EQ(pi->m_dialog->GetTitle(), "Zonalis Display Control");
  EXPECT_TRUE(RenderDC(pi, *m_host));
  EXPECT_TRUE(RenderGL(pi, *m_host));

  // Kept to compare after hiding and showing again: equal pointers prove that the second press
  // only hid the dialog and did not rebuild it or the engine.
  ZonalisOverlayEngine* engine = pi->m_engine;
  ZonalisDialog* dialog = pi->m_dialog;
  PressTool();
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_FALSE(RenderDC(pi, *m_host));
  EXPECT_FALSE(RenderGL(pi, *m_host));

  PressTool();  // shown again, same dialog and data
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(pi->m_engine, engine);
  EXPECT_EQ(pi->m_dialog, dialog);
  EXPECT_TRUE(RenderDC(pi, *m_host));

  Unload();
  // After the unload only the global is examined; pi, engine and dialog must not be followed any
  // more.
  EXPECT_EQ(g_engine, nullptr);
}

TEST_F(PluginLifecycle, PlacesTheDialogAtTheStoredPosition) {
  struct Case {
    const char* store;
    int x, y, w, h;
  };
  // With an empty store the defaults are position 20, 170 and size 300 by 540. In the last case
  // "left", an empty entry and "1.5e" are all rejected, and the absent DialogSizeY takes 540 as
  // well.
  const Case cases[] = {
      {"", 20, 170, 300, 540},
      {"[Settings/Zonalis]\nDialogPosX=120\nDialogPosY=90\nDialogSizeX=10\nDialogSizeY=20\n", 120,
       90, 10, 20},
      // Entries that are not numbers take the defaults.
      {"[Settings/Zonalis]\nDialogPosX=left\nDialogPosY=\nDialogSizeX=1.5e\n", 20, 170, 300, 540},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    // Removes what an earlier case left on disk, so the entries read are this case's own.
    wxRemoveFile(m_configPath);
    StartHost(c.store);
    zonalis_pi* pi = Plugin();
    EXPECT_EQ(pi->m_dialogPosX, c.x);
    EXPECT_EQ(pi->m_dialogPosY, c.y);
    EXPECT_EQ(pi->m_dialogSizeX, c.w);
    EXPECT_EQ(pi->m_dialogSizeY, c.h);
    PressTool();
    EXPECT_EQ(pi->m_dialog->GetPosition(), wxPoint(c.x, c.y));
    // Ends this host before the next pass deletes the store and starts another; pi is not used
    // beyond this point.
    m_host.reset();
  }
}

TEST_F(PluginLifecycle, WithoutAStoreKeepsInitialGeometryAndSavesNothing) {
  // The false starts the host without a store. The geometry then stays at 0, 0 and 200 by 400,
  // which differs from the defaults used when a store exists but lacks the entries.
  StartHost(wxString(), false);
  zonalis_pi* pi = Plugin();
  EXPECT_EQ(pi->m_config, nullptr);
  EXPECT_EQ(pi->m_dialogPosX, 0);
  EXPECT_EQ(pi->m_dialogPosY, 0);
  EXPECT_EQ(pi->m_dialogSizeX, 200);
  EXPECT_EQ(pi->m_dialogSizeY, 400);
  EXPECT_FALSE(pi->SaveConfig());
  PressTool();
  EXPECT_TRUE(pi->m_dialog->IsShown());
  Unload();
  // Checked after the unload, so a save made while shutting down would be caught too.
  EXPECT_FALSE(wxFileExists(m_configPath));
}

TEST_F(PluginLifecycle, PreferencesSaveTheGeometryOnlyOnOk) {
  StartHost();
  zonalis_pi* pi = Plugin();
  // The answer is set beforehand because the modal dialog is answered during the call that shows
  // it.
  m_host->SetModalAnswer(PlotaraModalAnswer::No);
  pi->ShowPreferencesDialog(m_host->GetCanvas());
  ASSERT_FALSE(m_host->GetAnsweredDialogs().empty());
  EXPECT_EQ(m_host->GetAnsweredDialogs().back().title, "Zonalis Preferences");
  // Flushed before reading, so that a value saved despite the refusal would show up in the store.
  m_host->FlushConfig();
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "DialogPosX"), "<absent>");

  m_host->SetModalAnswer(PlotaraModalAnswer::Yes);
  pi->ShowPreferencesDialog(m_host->GetCanvas());
  EXPECT_EQ(m_host->GetAnsweredDialogs().back().answer, wxID_OK);
  m_host->FlushConfig();
  // No dialog was opened and the store began without entries, so the saved geometry is the set of
  // defaults taken at start-up.
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "DialogSizeX"), "300");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "DialogSizeY"), "540");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "DialogPosX"), "20");
  EXPECT_EQ(StoredValue("/Settings/Zonalis", "DialogPosY"), "170");
}

TEST_F(PluginLifecycle, CursorReportsReachTheDialogOnceItExists) {
  StartHost();
  m_host->ReportCursor(12.5, -30.25);  // before the dialog: ignored
  PressTool();
  // Differs from the first report in both coordinates, so the values checked can only come from
  // this one.
  m_host->ReportCursor(35.5, -20.25);
  EXPECT_DOUBLE_EQ(Dialog()->m_cursorLat, 35.5);
  EXPECT_DOUBLE_EQ(Dialog()->m_cursorLon, -20.25);
}

TEST_F(PluginLifecycle, ColourSchemeDimsTheDialog) {
  StartHost();
  Plugin()->SetColorScheme(PI_GLOBAL_COLOR_SCHEME_NIGHT);  // no dialog: harmless
  PressTool();
  // Taken after the press, so dimming done while the dialog is created does not count towards the
  // increase.
  const int dimmed = m_host->GetDimeCount();
  m_host->SetColorScheme(PI_GLOBAL_COLOR_SCHEME_DUSK);
  EXPECT_GT(m_host->GetDimeCount(), dimmed);
}

}  // namespace

}  // namespace zonalis
