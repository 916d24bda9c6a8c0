/*
 * Fills wind and current records in memory, without going through a file. Cells lie row by row, so
 * cell (r, c) is at r * cols + c: with 360 columns, (2, 1) is at 721. Nothing here checks r and c,
 * so callers must keep them in range.
 */
#include "support/record_fixtures.h"

#include <cmath>

namespace zonalis {

WindFixture::WindFixture(int rows, int cols, int sectors) {
  *record = WindRecord(rows, cols, sectors);
}

void WindFixture::SetCell(int r, int c, const std::vector<uint8_t>& direction,
                          const std::vector<uint8_t>& speed) {
  const size_t index = static_cast<size_t>(r) * record->cols + c;
  // Only pointers are passed on, so each vector must hold at least one weight per sector.
  record->SetCell(index, 5, 2, direction.data(), speed.data());
}

void WindFixture::SetAll(const std::vector<uint8_t>& direction, const std::vector<uint8_t>& speed) {
  for (int r = 0; r < record->rows; r++) {
    for (int c = 0; c < record->cols; c++) SetCell(r, c, direction, speed);
  }
}

std::unique_ptr<CurrentRecord> MissingCurrents(int rows, int cols) {
  auto record = std::make_unique<CurrentRecord>();
  record->rows = rows;
  record->cols = cols;
  record->u.assign(static_cast<size_t>(rows) * cols, NAN);
  record->v.assign(static_cast<size_t>(rows) * cols, NAN);
  return record;
}

void SetCurrent(CurrentRecord& record, int r, int c, float u, float v) {
  record.u[static_cast<size_t>(r) * record.cols + c] = u;
  record.v[static_cast<size_t>(r) * record.cols + c] = v;
}

}  // namespace zonalis
