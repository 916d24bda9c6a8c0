// Web pages the plug-in opens in the user's browser. Both addresses are
// settings: an entry in "/Settings/Zonalis" of the host's store overrides the
// built-in default, so a distributor can point them elsewhere without a
// rebuild.
#ifndef ZONALIS_UI_WEB_PAGES_H
#define ZONALIS_UI_WEB_PAGES_H

#include <wx/string.h>

namespace zonalis {

// Store keys, in "/Settings/Zonalis".
extern const char* const DONATION_PAGE_KEY;       // "DonationPage"
extern const char* const DATA_DOWNLOAD_PAGE_KEY;  // "DataDownloadPage"

// Built-in defaults: the project's pages.
extern const char* const DEFAULT_DONATION_PAGE;
extern const char* const DEFAULT_DATA_DOWNLOAD_PAGE;

// The address to open: the stored entry when there is a non-empty one,
// otherwise the default. The store's current path is left as it was.
wxString DonationPageAddress();
wxString DataDownloadPageAddress();

}  // namespace zonalis

#endif  // ZONALIS_UI_WEB_PAGES_H
