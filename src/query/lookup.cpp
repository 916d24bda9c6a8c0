// Placeholder: value look-up.
#include <cmath>

#include "data/data_store.h"

double ZonalisDataStore::LookupValue(ValueKind, int, double, double, const wxDateTime*) const {
  return NAN;
}
double ZonalisDataStore::LookupDisplayValue(ValueKind, int, double, double) const { return NAN; }
