// Addresses of the donation and data download pages.
#include "ui/web_pages.h"

#include <wx/config.h>

#include "plotara/plugin.h"
#include "settings/display_settings.h"

namespace zonalis {

// Works out each page address anew at every call, from the host's settings store or else from the
// built-in constants, through one shared helper.
const char* const DONATION_PAGE_KEY = "DonationPage";
const char* const DATA_DOWNLOAD_PAGE_KEY = "DataDownloadPage";

const char* const DEFAULT_DONATION_PAGE = "https://zonalis.example.org/donate";
const char* const DEFAULT_DATA_DOWNLOAD_PAGE = "https://zonalis.example.org/data";

namespace {

wxString StoredAddress(const char* key, const char* fallback) {
  wxConfigBase* config = GetPlotaraConfigObject();
  if (!config) return fallback;
  // The store belongs to the host, so its current path is remembered and put back after the read.
  const wxString oldPath = config->GetPath();
  config->SetPath(DIALOG_SETTINGS_GROUP);
  wxString address = config->Read(key, wxString());
  config->SetPath(oldPath);
  // Trimming comes before the test, so an entry of blanks counts as unset.
  address.Trim(true).Trim(false);
  return address.empty() ? wxString(fallback) : address;
}

}  // namespace

wxString DonationPageAddress() { return StoredAddress(DONATION_PAGE_KEY, DEFAULT_DONATION_PAGE); }

wxString DataDownloadPageAddress() {
  return StoredAddress(DATA_DOWNLOAD_PAGE_KEY, DEFAULT_DATA_DOWNLOAD_PAGE);
}

}  // namespace zonalis
