// The file formats, parsed from any byte source. The data store's loaders
// open the files and wrap these with logging and notifications; fuzzers and
// tests call them on bytes in memory. None of them reads past what it was
// given or allocates more than the header's bounded dimensions need.
#ifndef ZONALIS_DATA_LOADERS_H
#define ZONALIS_DATA_LOADERS_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "data/compressed_reader.h"
#include "data/cyclones.h"
#include "data/records.h"
#include "data/scalar_grids.h"

namespace zonalis {

// A monthly wind file; null when it is corrupt (short, bytes after the last
// cell, a stream that fails its check, or a header out of bounds: no rows, no
// columns, no sectors, or more than the maxima).
std::unique_ptr<WindRecord> ReadWindRecord(CompressedReader* reader);
// The same, refused before anything is allocated for its cells (null, and
// *overBudget set) when the header's cells could hold more than
// budgetBytes.
std::unique_ptr<WindRecord> ReadWindRecord(CompressedReader* reader, size_t budgetBytes,
                                           bool* overBudget);

// A monthly current file; null when it is corrupt (not exactly
// 6 + 2 * rows * cols bytes, a stream that fails its check, dimensions 0 or
// beyond the wind maxima, divisor 0).
std::unique_ptr<CurrentRecord> ReadCurrentRecord(CompressedReader* reader);
// The same with a memory budget, as for wind.
std::unique_ptr<CurrentRecord> ReadCurrentRecord(CompressedReader* reader, size_t budgetBytes,
                                                 bool* overBudget);

// Reads the grid with one read of its exact size into grid, laid out as
// [month][row][col]; monthly grids also get the whole-year average at month
// 12 (so grid must hold 13 months). Bytes after the grid are ignored, but a
// compressed stream must pass its check to its end. False when the data is
// short or damaged, in which case grid is untouched; *corrupt then tells
// damage (a decoding error, a failed check) from a file that ends early, and
// *longer says whether any byte followed the grid.
bool ReadScalarGrid(const ScalarGridSpec& spec, CompressedReader* reader, int16_t* grid,
                    bool* corrupt = nullptr, bool* longer = nullptr);

// Appends every storm of a track file to storms. Points whose day or month
// cannot be a date are left out and counted in *skippedPoints; points with a
// latitude beyond 90 degrees or a longitude beyond 360 either way, in
// *misplacedPoints. False, with storms as it was, when the stream fails its
// check (a file without length fields ends wherever it is cut, so that is the
// only damage it can show).
bool ReadCyclones(CompressedReader* reader, std::vector<Cyclone>& storms, bool negateLatitude,
                  size_t* skippedPoints = nullptr, size_t* misplacedPoints = nullptr);

// Reads the El Nino table from an open text stream (header line first).
void ReadElNinoYears(std::FILE* file, ElNinoTable& table);

}  // namespace zonalis

#endif  // ZONALIS_DATA_LOADERS_H
