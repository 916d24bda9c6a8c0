// The seven fixed-size grids, one table-driven loader for all of them.
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <memory>

#include "data/data_store.h"
#include "data/loaders.h"

namespace zonalis {

bool ReadScalarGrid(const ScalarGridSpec& spec, CompressedReader* reader, int16_t* grid,
                    bool* corrupt, bool* longer) {
  if (corrupt) *corrupt = false;
  if (longer) *longer = false;
  // Left uninitialised: the one read fills it, or the grid is not used.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<size_t>(spec.fileSize)]);
  const int got = ReadCompressed(reader, buffer.get(), spec.fileSize);
  // Whatever follows the grid is ignored, but a file that goes on (a grid of
  // another size, say) is worth a word.
  unsigned char extra;
  const int more = got == spec.fileSize ? ReadCompressed(reader, &extra, 1) : 0;
  if (longer) *longer = more > 0;
  // The read stops at the grid's size, short of a compressed file's
  // checksum: a damaged stream can inflate to enough bytes of wrong values.
  const bool damaged =
      got < 0 || more < 0 || (got == spec.fileSize && !FinishCompressed(reader, true));
  if (damaged || got < spec.fileSize) {
    if (corrupt) *corrupt = damaged;
    return false;
  }

  const size_t cells = static_cast<size_t>(spec.rows) * spec.cols;
  const size_t values = cells * static_cast<size_t>(spec.months);
  const unsigned char* src = buffer.get();
  if (spec.fileValue == ScalarFileValue::Int16LE) {
    for (size_t i = 0; i < values; ++i) {
      const int f = static_cast<int16_t>(src[2 * i] | (src[2 * i + 1] << 8));
      grid[i] = f == spec.missingCode ? GRID_MISSING : static_cast<int16_t>(f * spec.scale);
    }
  } else {
    // A byte has 256 possible stored values: decoded once, then looked up.
    int16_t stored[256];
    for (int b = 0; b < 256; ++b) {
      const int f = spec.fileValue == ScalarFileValue::Int8 ? static_cast<int8_t>(b) : b;
      stored[b] = f == spec.missingCode ? GRID_MISSING : static_cast<int16_t>(f * spec.scale);
    }
    for (size_t i = 0; i < values; ++i) grid[i] = stored[src[i]];
  }

  if (spec.months == MONTH_COUNT) {
    // The whole year averages stored values over the months that have data,
    // truncating toward zero. Month by month over blocks of cells, so that
    // the sums vectorise; the same sums as cell by cell.
    int16_t* year = grid + MONTH_COUNT * cells;
    constexpr size_t kBlock = 1024;
    int32_t sum[kBlock], count[kBlock];
    for (size_t begin = 0; begin < cells; begin += kBlock) {
      const size_t n = std::min(kBlock, cells - begin);
      std::fill(sum, sum + n, 0);
      std::fill(count, count + n, 0);
      for (int m = 0; m < MONTH_COUNT; ++m) {
        const int16_t* month = grid + m * cells + begin;
        for (size_t i = 0; i < n; ++i) {
          const bool present = month[i] != GRID_MISSING;
          sum[i] += present ? month[i] : 0;
          count[i] += present ? 1 : 0;
        }
      }
      for (size_t i = 0; i < n; ++i)
        year[begin + i] = count[i] ? static_cast<int16_t>(sum[i] / count[i]) : GRID_MISSING;
    }
  }
  return true;
}

bool ZonalisDataStore::LoadScalarGrid(const ScalarGridSpec& spec, const wxString& path) {
  int16_t* grid = ScalarGrid(spec.type);
  if (!grid) return false;
  CompressedReader* reader = OpenDataFile(path);
  if (!reader) {
    m_gridState[spec.type] = LoadState::Missing;
    return false;
  }
  bool corrupt = false;
  bool longer = false;
  const bool complete = ReadScalarGrid(spec, reader, grid, &corrupt, &longer);
  CloseCompressed(reader);
  if (corrupt) {
    m_gridState[spec.type] = LoadState::Corrupt;
    wxLogMessage("%s", wxString("zonalis_pi: ") + _("grid data file corrupt: ") + path);
    return false;
  }
  if (longer)
    wxLogMessage("%s", wxString("zonalis_pi: ") +
                           _("file longer than expected, extra bytes ignored: ") + path);
  if (!complete) {
    m_gridState[spec.type] = LoadState::Truncated;
    wxLogMessage("%s", wxString("zonalis_pi: ") + wxGetTranslation(spec.truncatedMessage));
    return false;
  }
  m_gridState[spec.type] = LoadState::Loaded;
  OnScalarGridLoaded(spec.type);
  return true;
}

bool ZonalisDataStore::LoadScalarGrid(int type, const wxString& path) {
  const ScalarGridSpec* spec = FindScalarGridSpec(type);
  return spec && LoadScalarGrid(*spec, path);
}

}  // namespace zonalis
