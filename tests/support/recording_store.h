// Test support for the data store: one on the heap, and one that records
// every notification the loaders raise.
#ifndef ZONALIS_TESTS_SUPPORT_RECORDING_STORE_H
#define ZONALIS_TESTS_SUPPORT_RECORDING_STORE_H

#include <memory>
#include <utility>
#include <vector>

#include "data/data_store.h"

namespace zonalis {

// A store holds every grid of every month in place: far too large for a
// test's stack, so tests make theirs here.
template <typename T = ZonalisDataStore, typename... Args>
std::unique_ptr<T> MakeStore(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

// Each notification, in the order raised.
struct RecordingStore : ZonalisDataStore {
  int windOpened = 0, currentOpened = 0;
  std::vector<int> gridsLoaded;
  std::vector<std::pair<int, bool>> basins;
  std::vector<bool> allCyclones;
  std::vector<bool> elNino;
  void OnWindFileOpened() override { ++windOpened; }
  void OnCurrentFileOpened() override { ++currentOpened; }
  void OnScalarGridLoaded(int type) override { gridsLoaded.push_back(type); }
  void OnCyclonesLoaded(CycloneBasin basin, bool loaded) override {
    basins.emplace_back(static_cast<int>(basin), loaded);
  }
  void OnAllCyclonesLoaded(bool any) override { allCyclones.push_back(any); }
  void OnElNinoYearsLoaded(bool loaded) override { elNino.push_back(loaded); }
};

}  // namespace zonalis

#endif  // ZONALIS_TESTS_SUPPORT_RECORDING_STORE_H
