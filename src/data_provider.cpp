// Placeholder: data-provider message.
#include "zonalis_pi.h"

ZonalisOverlayEngine* g_engine = nullptr;

bool DataProviderLookup(int, wxDateTime*, double, double, double*, double*) { return false; }
void zonalis_pi::AnnounceDataProvider(ZonalisLookupFunction) {}
void zonalis_pi::SetPluginMessage(wxString&, wxString&) {}
