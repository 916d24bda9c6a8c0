// The look-up handed to other plug-ins, and the "ZONALIS" message that
// carries its address.
#include <wx/datetime.h>
#include <wx/string.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/overlay_engine.h"
#include "zonalis_pi.h"

namespace zonalis {

ZonalisOverlayEngine* g_engine = nullptr;

bool DataProviderLookup(int type, wxDateTime* date, double lat, double lon, double* direction,
                        double* speed) {
  // Callers in other plug-ins may pass anything; refuse rather than write
  // through a null pointer.
  if (!g_engine || !direction || !speed) return false;
  const double s = g_engine->LookupValue(ValueKind::Magnitude, type, lat, lon, date);
  *speed = s;
  if (std::isnan(s)) return false;
  const double d = g_engine->LookupValue(ValueKind::Direction, type, lat, lon, date);
  *direction = d;
  return !std::isnan(d);
}

void zonalis_pi::AnnounceDataProvider(ZonalisLookupFunction function) {
  // Insertion order keeps the members in the order receivers document them.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["ZonalisVersionMajor"] = ZONALIS_VERSION_MAJOR;
  body["ZonalisVersionMinor"] = ZONALIS_VERSION_MINOR;
  // Receivers read the address back with the same "%p" conversion.
  char address[64];
  std::snprintf(address, sizeof address, "%p", reinterpret_cast<void*>(function));
  body["ZonalisDataPtr"] = address;
  SendPluginMessage("ZONALIS", wxString::FromUTF8(body.dump(3)));
}

void zonalis_pi::SetPluginMessage(wxString& id, wxString& /*body*/) {
  if (id == "ZONALIS_REQUEST") AnnounceDataProvider(DataProviderLookup);
}

}  // namespace zonalis
