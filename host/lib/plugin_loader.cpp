// Loading plug-ins: dlopen, create_pi, Init with its capability word, and
// the reverse.
#include <dlfcn.h>
#include <wx/filename.h>

#include "chart_canvas.h"
#include "plotara_host.h"

namespace zonalis {

namespace {

// A caller that doesn't want the message may pass null for error.
void SetError(wxString* error, const wxString& text) {
  if (error) *error = text;
}

}  // namespace

PlotaraLoadedPlugin* PlotaraHost::LoadPlugin(const wxString& path, wxString* error) {
  if (path.empty()) {
    SetError(error, "no plug-in file given");
    return nullptr;
  }
  if (!wxFileName::FileExists(path)) {
    SetError(error, wxString::Format("plug-in file %s does not exist", path));
    return nullptr;
  }
  // Drops any error left from an earlier dl call, so the text read below belongs to this dlopen.
  dlerror();
  // RTLD_NOW resolves every function the library needs here, so a missing one gives an error
  // message now and not a crash at its first call. RTLD_GLOBAL offers its symbols to libraries
  // loaded later.
  void* handle = dlopen(path.utf8_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = dlerror();
    SetError(error, wxString::Format("cannot load plug-in %s: %s", path,
                                     wxString::FromUTF8(why ? why : "unknown error")));
    return nullptr;
  }
  // The library stays mapped even when it turns out unusable or is unloaded
  // later: a toolkit plug-in registers classes and event tables at load time
  // that the toolkit may still reach after the plug-in object is gone.
  auto create = reinterpret_cast<plotara_create_fn>(dlsym(handle, "create_pi"));
  auto destroy = reinterpret_cast<plotara_destroy_fn>(dlsym(handle, "destroy_pi"));
  if (!create || !destroy) {
    SetError(error, wxString::Format("plug-in %s does not export %s", path,
                                     !create ? "create_pi" : "destroy_pi"));
    return nullptr;
  }
  auto loaded = std::make_unique<PlotaraLoadedPlugin>();
  loaded->path = path;
  loaded->handle = handle;
  loaded->destroy = destroy;
  plotara_plugin* plugin = create(this);
  if (!plugin) {
    SetError(error, wxString::Format("plug-in %s: create_pi made no plug-in", path));
    return nullptr;
  }
  loaded->plugin = plugin;
  return Initialise(std::move(loaded), error);
}

// For a plug-in linked into the program: path and handle are left unset, and from Initialise on it
// is treated like one loaded from a file.
PlotaraLoadedPlugin* PlotaraHost::LoadPlugin(plotara_create_fn create, plotara_destroy_fn destroy,
                                             wxString* error) {
  if (!create || !destroy) {
    SetError(error, "in-process plug-in lacks create_pi or destroy_pi");
    return nullptr;
  }
  auto loaded = std::make_unique<PlotaraLoadedPlugin>();
  loaded->destroy = destroy;
  loaded->plugin = create(this);
  if (!loaded->plugin) {
    SetError(error, "in-process plug-in: create_pi made no plug-in");
    return nullptr;
  }
  return Initialise(std::move(loaded), error);
}

// Takes ownership and adds the record to m_plugins only once Init has returned. The list holds
// pointers, so the returned address stays good while other plug-ins come and go, until
// UnloadPlugin removes this one.
PlotaraLoadedPlugin* PlotaraHost::Initialise(std::unique_ptr<PlotaraLoadedPlugin> loaded,
                                             wxString*) {
  plotara_plugin* plugin = loaded->plugin;
  // Kept and put back so that loads can nest: if A's Init loads B, m_initialising goes A, B, then
  // A again.
  plotara_plugin* outer = m_initialising;
  m_initialising = plugin;
  loaded->capabilities = plugin->Init();
  m_initialising = outer;
  loaded->apiMajor = plugin->GetAPIVersionMajor();
  loaded->apiMinor = plugin->GetAPIVersionMinor();
  // Tools are inserted during Init, before its capability word is known, so those of a plug-in
  // that didn't claim any are taken out afterwards.
  if (!loaded->Wants(INSTALLS_TOOLBAR_TOOL)) RemoveTools(plugin);
  m_plugins.push_back(std::move(loaded));
  if (m_canvas) m_canvas->RefreshChart();
  return m_plugins.back().get();
}

// The pointer is only compared until it is found in the list, so null or an unknown one yields
// false. After true it is dangling.
bool PlotaraHost::UnloadPlugin(PlotaraLoadedPlugin* plugin) {
  auto it = std::find_if(m_plugins.begin(), m_plugins.end(),
                         [plugin](const auto& p) { return p.get() == plugin; });
  if (!plugin || it == m_plugins.end()) return false;
  // It stays on the bus during DeInit so that its farewell messages go out.
  plugin->plugin->DeInit();
  RemoveTools(plugin->plugin);
  std::unique_ptr<PlotaraLoadedPlugin> owned = std::move(*it);
  // The move above left a null slot, which this finds. The record leaves the list before destroy
  // runs, so nothing walking m_plugins meets a half-destroyed plug-in.
  m_plugins.erase(std::find(m_plugins.begin(), m_plugins.end(), nullptr));
  owned->destroy(owned->plugin);
  // Comes after DeInit and destroy, so that settings stored by either are included.
  FlushConfig();
  if (m_canvas) m_canvas->RefreshChart();
  return true;
}

void PlotaraHost::UnloadAllPlugins() {
  while (!m_plugins.empty()) UnloadPlugin(m_plugins.back().get());
}

}  // namespace zonalis
