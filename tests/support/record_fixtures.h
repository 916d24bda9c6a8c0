// Wind and current records filled by hand, for look-up tests.
#ifndef ZONALIS_TESTS_RECORD_FIXTURES_H
#define ZONALIS_TESTS_RECORD_FIXTURES_H

#include <cstdint>
#include <memory>
#include <vector>

#include "data/records.h"

namespace zonalis {

// A wind record of rows x cols cells, every cell without data until set.
// Cell weights live in the record's one block, as the loader keeps them.
struct WindFixture {
  std::unique_ptr<WindRecord> record = std::make_unique<WindRecord>();

  WindFixture(int rows, int cols, int sectors);
  // Gives cell (r, c) a rose: one direction and one speed weight per sector.
  void SetCell(int r, int c, const std::vector<uint8_t>& direction,
               const std::vector<uint8_t>& speed);
  void SetAll(const std::vector<uint8_t>& direction, const std::vector<uint8_t>& speed);
};

// A current record of `rows` x `cols` points, every point missing (NaN).
std::unique_ptr<CurrentRecord> MissingCurrents(int rows, int cols);
void SetCurrent(CurrentRecord& record, int r, int c, float u, float v);

}  // namespace zonalis

#endif  // ZONALIS_TESTS_RECORD_FIXTURES_H
