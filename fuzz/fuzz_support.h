// What every fuzz target shares: wxWidgets' base started once with logging
// off, and a data store kept across inputs (it is too large to build per
// input at fuzzing speed).
#ifndef ZONALIS_FUZZ_FUZZ_SUPPORT_H
#define ZONALIS_FUZZ_FUZZ_SUPPORT_H

#include <wx/init.h>
#include <wx/log.h>

#include "data/data_store.h"

namespace zonalis {

inline ZonalisDataStore& FuzzStore() {
  static wxInitializer initializer;
  static ZonalisDataStore* store = [] {
    wxLog::EnableLogging(false);
    return new ZonalisDataStore;
  }();
  return *store;
}

}  // namespace zonalis

#endif  // ZONALIS_FUZZ_FUZZ_SUPPORT_H
