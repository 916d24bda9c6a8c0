// Every loader over a source that misbehaves: reads that give a few bytes at
// a time load exactly what whole reads load, and a read that fails at any
// point makes the load fail, or leaves it with exactly the clean result when
// the loader had already read all it needed. Never a half-read record
// reported as loaded.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "data/compressed_reader.h"
#include "data/loaders.h"
#include "support/data_files.h"
#include "zonalis_types.h"

namespace zonalis {

namespace {

// What a loader made of the bytes, in a form that compares; empty for a
// failed load.
using Outcome = std::vector<double>;

Outcome WindOutcome(CompressedReader* reader) {
  std::unique_ptr<WindRecord> r = ReadWindRecord(reader);
  if (!r) return {};
  Outcome out{double(r->rows), double(r->cols), double(r->directionCount)};
  for (double lat : {-60.0, 0.0, 45.0})
    for (double lon : {10.0, 200.0}) {
      const auto cell = r->CellAt(lat, lon);
      out.push_back(cell ? cell->galePercent : -1);
      out.push_back(cell ? cell->calmPercent : -1);
    }
  return out;
}

Outcome CurrentOutcome(CompressedReader* reader) {
  std::unique_ptr<CurrentRecord> r = ReadCurrentRecord(reader);
  if (!r) return {};
  Outcome out{double(r->rows), double(r->cols)};
  const CurrentRecord& c = *r;
  for (size_t i = 0; i < static_cast<size_t>(c.rows) * c.cols; ++i) {
    out.push_back(c.u[i]);
    out.push_back(c.v[i]);
  }
  return out;
}

Outcome GridOutcome(const ScalarGridSpec& spec, CompressedReader* reader) {
  const size_t n = static_cast<size_t>(spec.rows) * spec.cols * (spec.months == 12 ? 13 : 1);
  std::vector<int16_t> grid(n, 0);
  if (!ReadScalarGrid(spec, reader, grid.data())) return {};
  return Outcome(grid.begin(), grid.end());
}

Outcome CycloneOutcome(CompressedReader* reader) {
  std::vector<Cyclone> storms;
  if (!ReadCyclones(reader, storms, false)) return {};
  Outcome out{double(storms.size())};
  for (const Cyclone& s : storms)
    for (const CycloneState& p : s.states) {
      out.push_back(p.lat);
      out.push_back(p.lon);
      out.push_back(p.windSpeed);
    }
  return out;
}

struct Loader {
  const char* name;
  Bytes file;
  std::function<Outcome(CompressedReader*)> load;
  // Reads the file in pieces, so a source's short reads cannot cut it: the
  // grid takes its file in one read, and a real source reads short only at
  // its end, which the grid loader rightly takes for a truncated file.
  bool readsInPieces = true;
};

std::vector<Loader> Loaders() {
  std::vector<Loader> loaders;
  loaders.push_back({"wind", UniformWindFile(4, 6, 8, 12, 3, 9, 20), WindOutcome});
  loaders.push_back({"current", UniformCurrentFile(4, 6, 10, 7, -3), CurrentOutcome});
  const ScalarGridSpec& depth = *FindScalarGridSpec(SEADEPTH_DATA);
  Bytes grid(static_cast<size_t>(depth.fileSize));
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<uint8_t>(i * 37 % 200);
  loaders.push_back(
      {"sea depth", grid, [&depth](CompressedReader* r) { return GridOutcome(depth, r); }, false});
  Bytes storms;
  PutStorm(storms, 2005, {{'*', 61, 8, 255, -1200, 65, 980}, {'S', 63, 8, 260, -1190, 70, 975}});
  PutStorm(storms, 2006, {{'*', 20, 9, 150, 600, 40, 1000}});
  loaders.push_back({"cyclones", storms, CycloneOutcome});
  return loaders;
}

Outcome Load(const Loader& l, int maxChunk, int failOnRead) {
  CompressedReader* reader =
      OpenFaultyMemoryReader(l.file.data(), l.file.size(), maxChunk, failOnRead);
  Outcome out = l.load(reader);
  CloseCompressed(reader);
  return out;
}

TEST(FaultyReads, TheReaderCutsAndFailsAsAsked) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7};
  CompressedReader* reader = OpenFaultyMemoryReader(data.data(), data.size(), 3, 4);
  unsigned char buffer[8];
  EXPECT_EQ(ReadCompressed(reader, buffer, 8), 3);
  EXPECT_EQ(ReadCompressed(reader, buffer, 8), 3);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(ReadCompressed(reader, buffer, 8), 1);
  EXPECT_EQ(ReadCompressed(reader, buffer, 8), -1);  // the fourth read
  EXPECT_EQ(ReadCompressed(reader, buffer, 8), -1);  // and every later one
  CloseCompressed(reader);
}

TEST(FaultyReads, EveryLoaderFailsCleanlyWhereverTheSourceFails) {
  for (const Loader& l : Loaders()) {
    const Outcome clean = Load(l, 0, 0);
    ASSERT_FALSE(clean.empty()) << l.name;
    EXPECT_TRUE(Load(l, 0, 1).empty()) << l.name << ": the first read failed";
    // Small reads too, so that a failure can land inside every part of
    // the file.
    for (int chunk : {0, 5}) {
      for (int fail = 1; fail <= 400; ++fail) {
        const Outcome got = Load(l, chunk, fail);
        if (!got.empty()) {
          EXPECT_EQ(got, clean) << l.name << ", read " << fail << " failed";
        }
      }
    }
  }
}

TEST(FaultyReads, ShortReadsLoadWhatWholeReadsLoad) {
  for (const Loader& l : Loaders()) {
    const Outcome clean = Load(l, 0, 0);
    for (int chunk : {1, 3, 7}) {
      const Outcome got = Load(l, chunk, 0);
      if (l.readsInPieces || !got.empty()) {
        EXPECT_EQ(got, clean) << l.name << ", " << chunk;
      }
    }
  }
}

}  // namespace

}  // namespace zonalis
