// The program's language, taken from the environment as any desktop program
// takes it, and where the translation catalogues of plug-ins are found.
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <memory>

#include "plotara_host.h"

namespace zonalis {

namespace {

std::unique_ptr<wxLocale>& TheLocale() {
  static std::unique_ptr<wxLocale> locale;
  return locale;
}

// The C library's rule for the messages' language: the first of LC_ALL,
// LC_MESSAGES and LANG that is set. "C" and "POSIX" there mean untranslated
// text, whatever the variables after it say (the toolkit would read on).
bool AsksForPlainText() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    wxString value;
    if (!wxGetEnv(name, &value) || value.empty()) continue;
    return value == "C" || value == "POSIX" || value.StartsWith("C.");
  }
  return false;
}

}  // namespace

wxString PlotaraStartLocale(const wxArrayString& catalogDirs) {
  // Prefixes must be known before the first catalogue is looked up; a plug-in
  // adds its own from Init, after this.
  for (const wxString& dir : catalogDirs)
    if (!dir.empty() && wxFileName::DirExists(dir))
      wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir);

  if (TheLocale()) return TheLocale()->GetCanonicalName();
  if (AsksForPlainText()) {
    // Left alone, the translations would pick a language from the variables
    // after the one that said "C".
    if (!wxTranslations::Get()) wxTranslations::Set(new wxTranslations);
    wxTranslations::Get()->SetLanguage(wxLANGUAGE_ENGLISH_US);
    return wxString();
  }
  const int language = wxLocale::GetSystemLanguage();
  if (language == wxLANGUAGE_UNKNOWN || language == wxLANGUAGE_DEFAULT ||
      !wxLocale::IsAvailable(language))
    return wxString();
  auto locale = std::make_unique<wxLocale>();
  {
    // A language the system cannot start leaves the text untranslated; that
    // is not worth a message box.
    wxLogNull quiet;
    if (!locale->Init(language, wxLOCALE_LOAD_DEFAULT)) return wxString();
  }
  TheLocale() = std::move(locale);
  return TheLocale()->GetCanonicalName();
}

void PlotaraStopLocale() { TheLocale().reset(); }

}  // namespace zonalis
