// The look-up by date, apart from the rest of the look-ups: it alone needs
// the toolkit's calendar, and programs that never pass a date (the
// converters) then link without the toolkit.
#include <wx/datetime.h>

#include "data/data_store.h"

namespace zonalis {

namespace {
// Only the month of a date counts, in local time; -1 for an invalid date.
// Kept out of line: the renderers never pass a date.
[[gnu::noinline]] int MonthOfDate(const wxDateTime& date) {
  return date.IsValid() ? date.GetTm(wxDateTime::Local).mon : -1;
}
}  // namespace

double ZonalisDataStore::LookupValue(ValueKind kind, int type, double lat, double lon,
                                     const wxDateTime* date) const {
  return LookupValueInMonth(kind, type, lat, lon, date ? MonthOfDate(*date) : m_selectedMonth);
}

}  // namespace zonalis
