// zonalis-viewer: a chart window on the minimal host with one plug-in
// loaded, for trying the plug-in by hand and for scripted snapshots.
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <string>

#include "plotara_host.h"
#include "viewer_options.h"
#include "window_capture.h"

namespace zonalis {

namespace {

constexpr int kChartbarHeight = 18;

// Parsed before the toolkit starts, so that help and option errors need no display.
ViewerOptions g_options;

enum {
  ID_USE_GL = wxID_HIGHEST + 1,
  ID_ZOOM_IN,
  ID_ZOOM_OUT,
  ID_SAVE_IMAGE,
};

void Say(FILE* stream, const wxString& text) {
  std::fprintf(stream, "zonalis-viewer: %s\n", static_cast<const char*>(text.utf8_str()));
  std::fflush(stream);
}

wxString ExecutableDir() {
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

// `relative` below the installation prefix this program sits in (bin/..).
wxFileName BesideUs(const wxString& relativeDir) {
  wxFileName dir = wxFileName::DirName(ExecutableDir() + "/../" + relativeDir);
  dir.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  return dir;
}

// The plug-in installed beside this program, else the build's own.
wxString DefaultPlugin() {
  wxFileName installed = BesideUs(ZONALIS_PLUGIN_INSTALL_DIR);
  installed.SetFullName("libzonalis_pi.so");
#ifdef ZONALIS_BUILD_PLUGIN
  if (!installed.FileExists()) return ZONALIS_BUILD_PLUGIN;
#endif
  return installed.GetFullPath();
}

// An installed (or unpacked) viewer takes the catalogues installed beside it;
// one in the build tree takes the build's. Then those of the prefix it was
// configured for.
wxArrayString CatalogDirs() {
  wxArrayString dirs;
  const wxFileName beside = BesideUs(ZONALIS_LOCALE_INSTALL_DIR);
  dirs.Add(beside.DirExists() ? beside.GetPath() : wxString(ZONALIS_BUILD_LOCALE_DIR));
  dirs.Add(ZONALIS_INSTALLED_LOCALE_DIR);
  return dirs;
}

wxString DefaultDataRoot() {
  const wxFileName installed = BesideUs(ZONALIS_SHARED_INSTALL_DIR);
  if (installed.DirExists()) return installed.GetPath(wxPATH_GET_SEPARATOR);
  return PLOTARA_DEFAULT_SHARED_DIR;
}

class ViewerApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;
  int ExitCode() const { return m_exitCode; }

 private:
  bool Start(const ViewerOptions& options);
  bool ReleaseHost();  // false when the configuration could not be written
  void BuildMenus();
  void RunScript();
  bool TakeSnapshot();
  void Finish(int code);
  void UpdateStatus();
  void SaveImage();
  // Runs File -> Save Image... as a click on it would, with `path` standing
  // in for what a person types into the file dialog; false when it failed.
  bool ScriptedSaveImage(const wxString& path);

  ViewerOptions m_options;
  std::unique_ptr<PlotaraHost> m_host;
  wxTimer m_statusTimer;
  wxString m_saveDir;            // where the last image was saved
  wxString m_scriptedImagePath;  // while a script saves an image: its file
  bool m_imageSaved = false;     // the last Save Image wrote its file
  int m_exitCode = 0;
  bool m_failedToStart = false;
  int m_startFailure = 1;  // exit status when Start fails
};

bool ViewerApp::OnInit() {
  m_options = g_options;
  if (m_options.Scripted()) PlotaraHost::TurnOffToolkitAnimations();
  PlotaraStartLocale(CatalogDirs());
  wxInitAllImageHandlers();
  // Plug-in log lines go to standard error, as a host's log would take them,
  // rather than into message boxes.
  wxLog::SetActiveTarget(new wxLogStderr());
  wxLog::DisableTimestamp();
  if (!Start(m_options)) {
    m_exitCode = m_startFailure;
    m_failedToStart = true;
  }
  return true;
}

bool ViewerApp::Start(const ViewerOptions& o) {
  m_host = std::make_unique<PlotaraHost>();
  // A script may do only what a person could; and the view, like any a
  // person zooms, keeps the world at least as wide as the canvas.
  m_host->SetActOnShownOnly(true);
  m_host->SetWorldFillsWidth(true);
  if (o.Scripted() || o.answerGiven) {
    m_host->SetModalAnswer(o.answer);
    m_host->SetModalAnswerListener([](const PlotaraAnsweredDialog& d) {
      const char* answer = d.answer == wxID_YES  ? "yes"
                           : d.answer == wxID_NO ? "no"
                           : d.answer == wxID_OK ? "ok"
                                                 : "cancel";
      std::printf("dialog: %s\n%s\nanswer: %s\n", static_cast<const char*>(d.title.utf8_str()),
                  static_cast<const char*>(d.message.utf8_str()), answer);
      std::fflush(stdout);
    });
  } else {
    m_host->SetModalAnswer(PlotaraModalAnswer::Ask);
  }
  if (o.config.empty()) {
    m_host->SetNoConfig();
  } else if (!m_host->SetConfigFile(o.config)) {
    Say(stderr,
        wxString::Format("cannot use configuration file %s (its folder cannot be made)", o.config));
    m_startFailure = 2;  // a bad --config, like the ones the option checks catch
    return false;
  }
  m_host->SetSharedDataLocation(o.dataRoot.empty() ? DefaultDataRoot() : o.dataRoot);

  wxFrame* frame = m_host->CreateCanvas(
      o.size, o.gl ? PlotaraRenderMode::OpenGL : PlotaraRenderMode::DrawingContext,
      "Zonalis Viewer");
  if (o.gl && m_host->GetRenderMode() != PlotaraRenderMode::OpenGL)
    Say(stderr, "OpenGL is not available here; drawing with a drawing context");
  m_host->SetChartbarHeight(kChartbarHeight);
  m_host->SetView(o.centreLat, o.centreLon, o.zoom);
  m_host->SetRoute(o.route);
  BuildMenus();
  SetTopWindow(frame);

  const wxString path = o.plugin.empty() ? DefaultPlugin() : o.plugin;
  wxString error;
  if (!m_host->LoadPlugin(path, &error)) {
    Say(stderr, error);
    m_host.reset();
    return false;
  }
  if (!m_host->ShowFrame()) {
    Say(stderr, "the chart window did not come up (is there a display?)");
    m_host.reset();
    return false;
  }
  if (m_host->GetZoom() > o.zoom + 0.005)
    Say(stderr, wxString::Format("at zoom %.2f the world would be narrower than the canvas; "
                                 "showing zoom %.2f",
                                 o.zoom, m_host->GetZoom()));
  if (o.Scripted()) CallAfter([this] { RunScript(); });
  return true;
}

void ViewerApp::BuildMenus() {
  wxFrame* frame = m_host->GetFrame();
  auto* file = new wxMenu;
  file->Append(ID_SAVE_IMAGE, "Save &Image...\tCtrl-S");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "&Quit\tCtrl-Q");
  auto* view = new wxMenu;
  view->AppendCheckItem(ID_USE_GL, "&OpenGL\tCtrl-G");
  view->Check(ID_USE_GL, m_host->GetRenderMode() == PlotaraRenderMode::OpenGL);
  view->Append(ID_ZOOM_IN, "Zoom &in\tCtrl-+");
  view->Append(ID_ZOOM_OUT, "Zoom &out\tCtrl--");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(view, "&View");
  frame->SetMenuBar(bar);
  frame->CreateStatusBar();

  frame->Bind(
      wxEVT_MENU, [frame](wxCommandEvent&) { frame->Close(); }, wxID_EXIT);
  frame->Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { SaveImage(); }, ID_SAVE_IMAGE);
  frame->Bind(
      wxEVT_MENU,
      [this, view](wxCommandEvent& e) {
        const bool gl = e.IsChecked();
        if (!m_host->SetRenderMode(gl ? PlotaraRenderMode::OpenGL
                                      : PlotaraRenderMode::DrawingContext))
          Say(stderr, "OpenGL is not available here");
        view->Check(ID_USE_GL, m_host->GetRenderMode() == PlotaraRenderMode::OpenGL);
      },
      ID_USE_GL);
  auto zoom = [this](double factor) {
    const wxSize s = m_host->GetCanvasSize();
    m_host->ZoomAt(factor, wxPoint(s.x / 2, s.y / 2));
  };
  frame->Bind(
      wxEVT_MENU, [zoom](wxCommandEvent&) { zoom(2); }, ID_ZOOM_IN);
  frame->Bind(
      wxEVT_MENU, [zoom](wxCommandEvent&) { zoom(0.5); }, ID_ZOOM_OUT);

  m_statusTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateStatus(); });
  m_statusTimer.Start(150);
}

// The chart with its overlays as the window shows it, at the window's size:
// the picture --snapshot writes.
void ViewerApp::SaveImage() {
  wxFrame* frame = m_host->GetFrame();
  m_imageSaved = false;
  wxString path = m_scriptedImagePath;
  if (path.empty()) {
    wxFileDialog dialog(frame, "Save Image", m_saveDir, "chart.png", "PNG images (*.png)|*.png",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    path = dialog.GetPath();
  }
  wxFileName target(path);
  target.MakeAbsolute();
  if (target.GetExt().Lower() != "png") target.SetFullName(target.GetFullName() + ".png");
  m_saveDir = target.GetPath();
  wxString error;
  if (!m_host->SaveFrame(target.GetFullPath(), &error)) {
    Say(stderr, error);
    wxMessageBox(error, "Save Image", wxOK | wxICON_ERROR, frame);
    return;
  }
  frame->SetStatusText(wxString::Format("Saved %s", target.GetFullPath()));
  m_imageSaved = true;
}

bool ViewerApp::ScriptedSaveImage(const wxString& path) {
  wxFrame* frame = m_host->GetFrame();
  if (!frame || path.empty()) return false;
  m_scriptedImagePath = path;
  m_imageSaved = false;
  wxCommandEvent click(wxEVT_MENU, ID_SAVE_IMAGE);
  click.SetEventObject(frame);
  frame->ProcessWindowEvent(click);
  m_scriptedImagePath.clear();
  return m_imageSaved;
}

void ViewerApp::UpdateStatus() {
  if (!m_host || !m_host->GetFrame() || !m_host->HasCursor()) return;
  m_host->GetFrame()->SetStatusText(
      wxString::Format("%.4f %s  %.4f %s   zoom %.2f", std::fabs(m_host->GetCursorLat()),
                       m_host->GetCursorLat() >= 0 ? "N" : "S", std::fabs(m_host->GetCursorLon()),
                       m_host->GetCursorLon() >= 0 ? "E" : "W", m_host->GetZoom()));
}

void ViewerApp::RunScript() {
  m_host->ProcessEvents();
  for (const wxString& action : m_options.actions) {
    wxString error, file;
    if (action.StartsWith("save-image:", &file)) {
      if (!ScriptedSaveImage(file)) {
        Say(stderr, wxString::Format("save-image:%s did not write the image", file));
        Finish(1);
        return;
      }
      continue;
    }
    if (!m_host->Act(action, &error)) {
      Say(stderr, error);
      Finish(1);
      return;
    }
  }
  if (m_options.snapshot.empty()) return;  // stays open for a person
  Finish(TakeSnapshot() ? 0 : 1);
}

bool ViewerApp::TakeSnapshot() {
  m_host->ProcessEvents();
  // The folder and the format were checked with the options.
  wxFileName target(m_options.snapshot);
  target.MakeAbsolute();
  wxString error;
  if (m_options.snapshotWindow.empty()) {
    m_host->FitCanvasToRequest();
    const wxImage image = m_host->RenderFrame();
    if (!image.IsOk()) {
      Say(stderr, "could not render the chart");
      return false;
    }
    // A window manager or theme may refuse the size; a picture of another
    // size than asked is not the snapshot that was asked for.
    if (image.GetSize() != m_options.size) {
      Say(stderr, wxString::Format("the window could not take the size %dx%d (it has %dx%d)",
                                   m_options.size.x, m_options.size.y, image.GetWidth(),
                                   image.GetHeight()));
      return false;
    }
    if (!PlotaraHost::SaveImageFile(image, target.GetFullPath(), &error)) {
      Say(stderr, error);
      return false;
    }
  } else {
    wxTopLevelWindow* window = m_host->FindTopLevelWindow(m_options.snapshotWindow);
    if (!window || !window->IsShown()) {
      Say(stderr, wxString::Format("no window titled \"%s\" is shown", m_options.snapshotWindow));
      return false;
    }
    const wxImage image = CaptureWindow(window);
    if (!image.IsOk()) {
      Say(stderr,
          wxString::Format("could not capture the window \"%s\"", m_options.snapshotWindow));
      return false;
    }
    if (!PlotaraHost::SaveImageFile(image, target.GetFullPath(), &error)) {
      Say(stderr, error);
      return false;
    }
  }
  Say(stdout, wxString::Format("snapshot written to %s", target.GetFullPath()));
  return true;
}

void ViewerApp::Finish(int code) {
  m_exitCode = code;
  m_statusTimer.Stop();
  if (!ReleaseHost() && m_exitCode == 0) m_exitCode = 1;
  ExitMainLoop();
}

bool ViewerApp::ReleaseHost() {
  if (!m_host) return true;
  // The plug-in puts its settings into the store as it is unloaded (while
  // its windows still exist); then the store is written once, and a failure
  // is said rather than lost.
  m_host->UnloadAllPlugins();
  bool saved = true;
  if (m_host->GetConfig() && !m_host->FlushConfig()) {
    Say(stderr,
        wxString::Format("cannot write the configuration file %s", m_host->GetConfigPath()));
    saved = false;
  }
  m_host.reset();
  return saved;
}

int ViewerApp::OnRun() {
  if (m_failedToStart) return m_exitCode;
  const int code = wxApp::OnRun();
  return m_exitCode != 0 ? m_exitCode : code;
}

int ViewerApp::OnExit() {
  m_statusTimer.Stop();
  if (!ReleaseHost() && m_exitCode == 0) m_exitCode = 1;
  PlotaraStopLocale();  // while the toolkit is still up
  return wxApp::OnExit();
}

// Arguments as the file system spells them (UTF-8 here), whatever the locale.
wxArrayString Arguments(int argc, char** argv) {
  wxArrayString args;
  for (int i = 1; i < argc; ++i) {
    wxString arg = wxString::FromUTF8(argv[i]);
    if (arg.empty() && *argv[i]) arg = wxString(argv[i]);
    args.Add(arg);
  }
  return args;
}

}  // namespace

}  // namespace zonalis

wxIMPLEMENT_APP_NO_MAIN(zonalis::ViewerApp);

// Usage, version and bad options are answered before the toolkit starts, so
// they need no display (help2man reads --help at build time).
int main(int argc, char** argv) {
  using namespace zonalis;
  wxString error;
  if (!ParseViewerOptions(Arguments(argc, argv), &g_options, &error) ||
      (!g_options.help && !CheckViewerPaths(g_options, &error))) {
    Say(stderr, error);
    std::fputs(ViewerUsage().utf8_str(), stderr);
    return 2;
  }
  if (g_options.help) {
    std::fputs(ViewerUsage().utf8_str(), stdout);
    return 0;
  }
  if (g_options.version) {
    std::puts("zonalis-viewer " ZONALIS_VERSION);
    return 0;
  }
  {
    wxLogNull quiet;  // the toolkit's own complaint is less helpful than ours
    if (!wxEntryStart(argc, argv)) {
      Say(stderr, "cannot open the display (is DISPLAY set? without one, run under xvfb-run -a)");
      return 1;
    }
  }
  int code = 1;
  if (wxTheApp->CallOnInit()) {
    code = wxTheApp->OnRun();
    wxTheApp->OnExit();
    if (code == 0) code = wxGetApp().ExitCode();
  }
  wxEntryCleanup();
  return code;
}
