// From counts to the plug-in's monthly wind files: each cell's sums become
// the 8-bit gale and calm percentages and sector weights.
#ifndef ZONALIS_TOOLS_CONVERT_WIND_ROSE_ENCODING_H
#define ZONALIS_TOOLS_CONVERT_WIND_ROSE_ENCODING_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wind_counts.h"

namespace zonalis::convert {

// One cell as the file stores it. noData cells are written as the single
// byte 255.
struct EncodedWindCell {
  bool noData = true;
  uint8_t galePercent = 0;
  uint8_t calmPercent = 0;
  // Direction weights of the sectors, then their speed weights.
  std::vector<uint8_t> weights;
};

// Direction weights are proportional to the sector counts and speed weights
// to the sector speed sums, with one scale for both (so that a sector's speed
// weight over its direction weight stays its mean speed in knots). Of the
// scales that put the largest weight near 255, the one is taken whose rose
// gives, through the plug-in's own cell arithmetic, the mean speed and the
// mean direction nearest the exact ones.
void EncodeWindCell(const uint32_t* counts, const uint64_t* speeds, int sectors,
                    EncodedWindCell* cell);

// The bytes of month's wind file (header and every cell), encoding the rows
// on `threads` threads (0: as many as the machine has, up to 8).
std::vector<uint8_t> EncodeWindMonth(const WindCounts& counts, int month, unsigned threads = 0);

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_WIND_ROSE_ENCODING_H
