#include "wind_rose_encoding.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "data/records.h"
#include "query/lookup.h"

namespace zonalis::convert {

namespace {

// How many peak weights below 255 are tried. Rounding every weight to a
// whole number moves the rose's mean away from the counted one by up to
// half a unit per sector; some slightly smaller scale usually rounds
// closer, and a few dozen candidates find it while keeping nearly the whole
// 8-bit range for the rose's proportions.
constexpr int kPeakCandidates = 48;

uint8_t Percent(uint64_t part, uint64_t whole) {
  // Rounded half up, in integers.
  return static_cast<uint8_t>(std::min<uint64_t>(100, (200 * part + whole) / (2 * whole)));
}

void PutU16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

}  // namespace

void EncodeWindCell(const uint32_t* counts, const uint64_t* speeds, int sectors,
                    EncodedWindCell* cell) {
  const uint64_t n = counts[kCountSamples];
  cell->weights.assign(2 * static_cast<size_t>(sectors), 0);
  if (n == 0) {
    cell->noData = true;
    return;
  }
  cell->noData = false;
  cell->galePercent = Percent(counts[kCountGales], n);
  cell->calmPercent = Percent(counts[kCountCalms], n);

  const uint32_t* sectorCounts = counts + kCountSector0;
  uint64_t total = 0;
  double largest = 0;
  double meanU = 0, meanV = 0, speedSum = 0;
  for (int i = 0; i < sectors; ++i) {
    const double knots = speeds[i] / kSpeedUnitsPerKnot;
    total += sectorCounts[i];
    largest = std::max({largest, static_cast<double>(sectorCounts[i]), knots});
    const double theta = 2 * M_PI * i / sectors;
    meanU += std::cos(theta) * knots;
    meanV += std::sin(theta) * knots;
    speedSum += knots;
  }
  // Only calms: no direction and no mean speed to keep; the rose stays
  // empty.
  if (total == 0) return;
  const double meanSpeed = speedSum / total;
  meanU /= total;
  meanV /= total;
  const double resultant2 = meanU * meanU + meanV * meanV;

  std::vector<uint8_t> trial(2 * static_cast<size_t>(sectors));
  WindCell probe;
  probe.galePercent = 0;
  probe.directionWeights = trial.data();
  probe.speedWeights = trial.data() + sectors;
  double bestError = INFINITY;
  for (int peak = 255; peak > 255 - kPeakCandidates; --peak) {
    const double scale = peak / largest;
    bool anyDirection = false;
    for (int i = 0; i < sectors; ++i) {
      const double d = std::floor(sectorCounts[i] * scale + 0.5);
      const double s = std::floor(speeds[i] / kSpeedUnitsPerKnot * scale + 0.5);
      trial[i] = static_cast<uint8_t>(std::min(255.0, d));
      trial[sectors + i] = static_cast<uint8_t>(std::min(255.0, s));
      anyDirection |= trial[i] != 0;
    }
    if (!anyDirection) continue;
    // Read back exactly as the plug-in reads a cell.
    const double speed = WindCellValue(probe, ValueKind::Magnitude, sectors);
    const double u = WindCellValue(probe, ValueKind::U, sectors);
    const double v = WindCellValue(probe, ValueKind::V, sectors);
    // Speed error squared plus the chord between the directions at the
    // length of the counted mean vector: a direction matters in proportion
    // to how steady the wind is.
    double error = (speed - meanSpeed) * (speed - meanSpeed);
    if (resultant2 > 0) {
      const double length = std::sqrt((u * u + v * v) * resultant2);
      const double cosine = length > 0 ? (u * meanU + v * meanV) / length : 0;
      error += 2 * resultant2 * (1 - cosine);
    }
    if (error < bestError) {
      bestError = error;
      cell->weights = trial;
    }
  }
}

std::vector<uint8_t> EncodeWindMonth(const WindCounts& counts, int month) {
  const WindGridSpec& spec = counts.spec();
  const int sectors = spec.sectors;
  unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  threads = std::min<unsigned>(threads, static_cast<unsigned>(spec.rows));
  std::vector<std::vector<uint8_t>> parts(threads);
  auto encodeRows = [&](unsigned part) {
    const int first = static_cast<int>(static_cast<long>(spec.rows) * part / threads);
    const int last = static_cast<int>(static_cast<long>(spec.rows) * (part + 1) / threads);
    std::vector<uint8_t>& out = parts[part];
    EncodedWindCell cell;
    for (int r = first; r < last; ++r) {
      for (int c = 0; c < spec.cols; ++c) {
        const size_t index = static_cast<size_t>(r) * spec.cols + c;
        EncodeWindCell(counts.Counts(month, index), counts.Speeds(month, index), sectors, &cell);
        if (cell.noData) {
          out.push_back(WIND_NO_DATA);
          continue;
        }
        out.push_back(cell.galePercent);
        out.push_back(cell.calmPercent);
        out.insert(out.end(), cell.weights.begin(), cell.weights.end());
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned part = 1; part < threads; ++part) workers.emplace_back(encodeRows, part);
  encodeRows(0);
  for (std::thread& worker : workers) worker.join();

  std::vector<uint8_t> file;
  size_t size = 6;
  for (const auto& part : parts) size += part.size();
  file.reserve(size);
  PutU16(file, spec.rows);
  PutU16(file, spec.cols);
  PutU16(file, sectors);
  for (const auto& part : parts) file.insert(file.end(), part.begin(), part.end());
  return file;
}

}  // namespace zonalis::convert
