// The byte source under every binary loader: format by name, the three
// file formats, the memory source, and OpenDataFile's ".gz" fallback.
#include <gtest/gtest.h>

#include "data/compressed_reader.h"
#include "data/data_store.h"
#include "support/data_files.h"
#include "support/recording_store.h"

namespace zonalis {

namespace {

// Checks the byte source with files made on the spot: a repeatable pattern is written plain, gzip
// or bzip2 into a scratch directory, then read back in small chunks and compared. ReadAll() stops
// at 0 or at an error, so a broken stream yields just the bytes before the break. The damage tests
// take packed bytes as written, alter or cut them, and save them under a name whose ending still
// selects the decoder. The OpenDataFile tests go through a data store and also watch its log and
// failure flag.
Bytes ReadAll(CompressedReader* reader, int chunk = 7) {
  Bytes out;
  unsigned char buffer[64];
  for (;;) {
    const int got = ReadCompressed(reader, buffer, chunk);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

// The step 37 is odd, so the bytes pass through all 256 values before they repeat: 11, 48, 85 and
// so on. Lost or shifted bytes therefore show up in a comparison. A shorter pattern is the
// beginning of a longer one.
Bytes Pattern(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 37 + 11);
  return out;
}

// Pins two different matches. Gzip needs exactly ".gz", in either case, so ".gzip" is plain; bzip2
// needs only a ".bz" beginning, so ".Bz2x" counts. A dot in a directory name must not make
// "wind01" a packed file, and a trailing dot leaves an empty ending, which is plain.
TEST(CompressedReader, FormatFollowsTheLastDotOfThePath) {
  struct Case {
    const char* path;
    CompressedFormat format;
  } cases[] = {
      {"wind01", CompressedFormat::Plain},           {"wind01.gz", CompressedFormat::Gzip},       {"WIND01.GZ", CompressedFormat::Gzip},
      {"wind01.gzip", CompressedFormat::Plain},      {"wind01.bz2", CompressedFormat::Bzip2},     {"wind01.bz", CompressedFormat::Bzip2},
      {"wind01.Bz2x", CompressedFormat::Bzip2},      {"/data.d/wind01", CompressedFormat::Plain}, {"/data.gz/wind01", CompressedFormat::Plain},
      {"/data/wind01.gz.", CompressedFormat::Plain}, {"/data/w.tar.gz", CompressedFormat::Gzip},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFromName(c.path), c.format) << c.path;
}

TEST(CompressedReader, ReadsEachFormatWhole) {
  ScratchDir dir;
  const Bytes content = Pattern(5000);
  ASSERT_TRUE(WriteFile(dir / "plain", content));
  ASSERT_TRUE(WriteGzipFile(dir / "packed.gz", content));
  ASSERT_TRUE(WriteBzip2File(dir / "packed.bz2", content));
  for (const char* name : {"plain", "packed.gz", "packed.bz2"}) {
    // Format -1 leaves the choice to the name. In chunks of 7, the 5000 bytes take 714 full reads
    // and a last one of 2.
    CompressedReader* reader = OpenCompressed((dir / name).c_str(), "rb", -1);
    ASSERT_NE(reader, nullptr) << name;
    EXPECT_EQ(ReadAll(reader), content) << name;
    EXPECT_EQ(CloseCompressed(reader), 0);
  }
  // An explicit format overrides the name.
  CompressedReader* reader = OpenCompressed((dir / "packed.bz2").c_str(), "rb", CompressedFormat::Plain);
  ASSERT_NE(reader, nullptr);
  // Read as plain, the file gives its packed bytes, which differ from the content.
  EXPECT_NE(ReadAll(reader), content);
  CloseCompressed(reader);
}

// The counts follow from ten bytes: 4 are taken, a request for 32 gets the remaining 6, and the
// next gets 0. The end of data is thus 0 and not an error, for files and for the memory source
// alike.
TEST(CompressedReader, AskingForMoreThanRemainsGivesWhatRemains) {
  ScratchDir dir;
  ASSERT_TRUE(WriteFile(dir / "plain", Pattern(10)));
  ASSERT_TRUE(WriteGzipFile(dir / "packed.gz", Pattern(10)));
  ASSERT_TRUE(WriteBzip2File(dir / "packed.bz2", Pattern(10)));
  for (const char* name : {"plain", "packed.gz", "packed.bz2"}) {
    CompressedReader* reader = OpenCompressed((dir / name).c_str(), "rb", -1);
    ASSERT_NE(reader, nullptr);
    unsigned char buffer[32];
    EXPECT_EQ(ReadCompressed(reader, buffer, 4), 4) << name;
    EXPECT_EQ(ReadCompressed(reader, buffer, 32), 6) << name;
    EXPECT_EQ(ReadCompressed(reader, buffer, 32), 0) << name;
    CloseCompressed(reader);
  }
  const Bytes bytes = Pattern(10);
  CompressedReader* memory = OpenMemoryReader(bytes.data(), bytes.size());
  unsigned char buffer[32];
  EXPECT_EQ(ReadCompressed(memory, buffer, 32), 10);
  EXPECT_EQ(ReadCompressed(memory, buffer, 32), 0);
  CloseCompressed(memory);
}

TEST(CompressedReader, DamagedStreamsEndEarlyWithoutHarm) {
  ScratchDir dir;
  const Bytes content = Pattern(100000);
  ASSERT_TRUE(WriteGzipFile(dir / "whole.gz", content));
  ASSERT_TRUE(WriteBzip2File(dir / "whole.bz2", content));
  for (const char* name : {"whole.gz", "whole.bz2"}) {
    // Opened as plain so that the packed bytes arrive undecoded and can be damaged.
    CompressedReader* raw = OpenCompressed((dir / name).c_str(), "rb", CompressedFormat::Plain);
    ASSERT_NE(raw, nullptr);
    const Bytes packed = ReadAll(raw, 64);
    CloseCompressed(raw);
    // Cut the compressed stream in half, and separately flip bytes in it.
    Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    Bytes flipped = packed;
    // Starting at byte 20 leaves the leading magic bytes intact, so the file is still taken for
    // its format and the damage lies further in.
    for (size_t i = 20; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
    // Drops the five letters of "whole" and keeps ".gz" or ".bz2", so the damaged copies are
    // opened with the matching decoder.
    const std::string ext = std::string(name).substr(5);
    ASSERT_TRUE(WriteFile(dir / ("cut" + ext), cut));
    ASSERT_TRUE(WriteFile(dir / ("flipped" + ext), flipped));
    for (const std::string stem : {"cut", "flipped"}) {
      CompressedReader* damaged = OpenCompressed((dir / (stem + ext)).c_str(), "rb", -1);
      ASSERT_NE(damaged, nullptr);
      // How many bytes come out before the damage is noticed is left open; the test requires only
      // that the result is not the full content.
      EXPECT_NE(ReadAll(damaged, 64), content) << stem << ext;
      CloseCompressed(damaged);
    }
  }
}

// The bytes of a compressed file as written, to be damaged by hand.
Bytes Packed(const ScratchDir& dir, const char* name, const Bytes& content) {
  const std::string ext = std::string(name).substr(std::string(name).rfind('.'));
  const bool ok =
      ext == ".gz" ? WriteGzipFile(dir / name, content) : WriteBzip2File(dir / name, content);
  // A failed write gives an empty result, which a caller can test before it indexes from the end.
  return ok ? ReadFileBytes(dir / name) : Bytes();
}

// Reads `need` bytes, then asks whether the stream behind them is intact.
bool FinishAfter(const std::string& path, size_t need, bool extraAllowed) {
  CompressedReader* reader = OpenCompressed(path.c_str(), "rb", -1);
  if (!reader) return false;
  Bytes buffer(need + 1);
  const int got = ReadCompressed(reader, buffer.data(), static_cast<int>(need));
  // A short read already counts as not intact, and FinishCompressed() is then not asked. The
  // reader is closed either way.
  const bool intact = got == static_cast<int>(need) && FinishCompressed(reader, extraAllowed);
  CloseCompressed(reader);
  return intact;
}

TEST(CompressedReader, FinishChecksTheStreamToItsEnd) {
  ScratchDir dir;
  const Bytes content = Pattern(3000);
  ASSERT_TRUE(WriteFile(dir / "plain", content));
  const Bytes gz = Packed(dir, "whole.gz", content);
  const Bytes bz = Packed(dir, "whole.bz2", content);
  ASSERT_FALSE(gz.empty());
  ASSERT_FALSE(bz.empty());
  // Writes the altered copy and returns its name, so the table below can create its files while it
  // is being initialised, before the loop opens them.
  auto damaged = [&](const Bytes& packed, const char* name, size_t at, uint8_t mask) {
    Bytes bytes = packed;
    bytes[at] ^= mask;
    WriteFile(dir / name, bytes);
    return std::string(name);
  };
  auto cut = [&](const Bytes& packed, const char* name, size_t keep) {
    WriteFile(dir / name, Bytes(packed.begin(), packed.begin() + keep));
    return std::string(name);
  };
  // A gzip file ends in a four-byte CRC and a four-byte length, low byte first. Size minus 8
  // therefore hits the CRC, and size minus 3 the second length byte: 3000 is 0x0BB8, and the mask
  // 0x20 turns it into 0x2BB8, or 11192. Keeping size minus 4 drops the length. The cases that
  // read 1000 bytes put the damage far behind the data taken, so the check has to run on to the
  // end; extraAllowed forgives unread data but not damage.
  const struct {
    std::string file;
    size_t need;
    bool extraAllowed, intact;
  } cases[] = {
      {"plain", 3000, false, true},
      {"plain", 2999, false, false},
      {"plain", 2999, true, true},
      {"whole.gz", 3000, false, true},
      {"whole.gz", 1000, false, false},
      {"whole.gz", 1000, true, true},
      {damaged(gz, "crc.gz", gz.size() - 8, 0x01), 1000, true, false},
      {damaged(gz, "length.gz", gz.size() - 3, 0x20), 3000, false, false},
      {cut(gz, "cut.gz", gz.size() - 4), 1000, true, false},
      {"whole.bz2", 3000, false, true},
      {"whole.bz2", 1000, true, true},
      {"whole.bz2", 1000, false, false},
      // The stream's own checksum sits in its last bytes.
      {damaged(bz, "crc.bz2", bz.size() - 2, 0x01), 1000, true, false},
      {cut(bz, "cut.bz2", bz.size() - 6), 1000, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FinishAfter(dir / c.file, c.need, c.extraAllowed), c.intact)
        << c.file << " after " << c.need << (c.extraAllowed ? " (extra allowed)" : "");

  CompressedReader* memory = OpenMemoryReader(content.data(), content.size());
  unsigned char buffer[16];
  ReadCompressed(memory, buffer, 16);
  // 16 of 3000 bytes are read, so the rest is accepted only when extra data is allowed. The first
  // call must leave the second able to tell that bytes remain.
  EXPECT_TRUE(FinishCompressed(memory, true));
  EXPECT_FALSE(FinishCompressed(memory, false));
  CloseCompressed(memory);
  EXPECT_FALSE(FinishCompressed(nullptr, true));
}

// zlib's own gzread() passes a file without the magic bytes through unchanged. The reader is held
// to a stricter rule: the open succeeds, but the first read gives -1.
TEST(CompressedReader, AFileReadAsGzipMustBeGzip) {
  ScratchDir dir;
  const Bytes content = Pattern(500);
  Bytes gz = Packed(dir, "whole.gz", content);
  gz[1] ^= 0x01;  // the second magic byte
  ASSERT_TRUE(WriteFile(dir / "nomagic.gz", gz));
  // The pattern begins with 11 and 48, not with the gzip magic bytes 0x1F and 0x8B.
  ASSERT_TRUE(WriteFile(dir / "plain.gz", content));
  for (const char* name : {"nomagic.gz", "plain.gz"}) {
    CompressedReader* reader = OpenCompressed((dir / name).c_str(), "rb", -1);
    // It opened, so it is not missing; but nothing reads as data.
    ASSERT_NE(reader, nullptr) << name;
    unsigned char buffer[64];
    EXPECT_EQ(ReadCompressed(reader, buffer, 64), -1) << name;
    EXPECT_FALSE(FinishCompressed(reader, true)) << name;
    CloseCompressed(reader);
  }
  // A plain file named without ".gz" is plain even when it starts like one.
  ASSERT_TRUE(WriteFile(dir / "looks-packed", Packed(dir, "again.gz", content)));
  CompressedReader* reader = OpenCompressed((dir / "looks-packed").c_str(), "rb", -1);
  ASSERT_NE(reader, nullptr);
  // The bytes must come back still packed, since the name alone decides the format here.
  EXPECT_EQ(ReadAll(reader), ReadFileBytes(dir / "again.gz"));
  CloseCompressed(reader);
}

TEST(CompressedReader, RefusesWhatCannotBeOpened) {
  ScratchDir dir;
  EXPECT_EQ(OpenCompressed(nullptr, "rb", -1), nullptr);
  EXPECT_EQ(OpenCompressed("", "rb", -1), nullptr);
  EXPECT_EQ(OpenCompressed((dir / "absent").c_str(), "rb", -1), nullptr);
  EXPECT_EQ(OpenCompressed((dir / "absent.gz").c_str(), "rb", -1), nullptr);
  EXPECT_EQ(OpenCompressed((dir / "absent.bz2").c_str(), "rb", -1), nullptr);
  ASSERT_TRUE(WriteFile(dir / "plain", Pattern(4)));
  // The file exists, so the refusal comes from 7 not being a format.
  EXPECT_EQ(OpenCompressed((dir / "plain").c_str(), "rb", 7), nullptr);
  // Closing null counts as success, so cleanup code needs no test of its own.
  EXPECT_EQ(CloseCompressed(nullptr), 0);
}

TEST(OpenDataFile, FallsBackToTheGzipForm) {
  ScratchDir dir;
  ASSERT_TRUE(WriteGzipFile(dir / "wind01.gz", Pattern(9)));
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  LogCatcher log;
  CompressedReader* reader = store.OpenDataFile(dir.wxPath() + "wind01");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader), Pattern(9));
  CloseCompressed(reader);
  // The plain name is missing, but that is no failure once the gzip form opens: no line is logged
  // and the flag stays false.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(store.m_loadFailed);
}

// Both forms exist with different lengths. The short pattern is the beginning of the long one, so
// it is the length, 3 against 8, that tells which was opened.
TEST(OpenDataFile, PrefersThePlainForm) {
  ScratchDir dir;
  ASSERT_TRUE(WriteFile(dir / "seadepth", Pattern(3)));
  ASSERT_TRUE(WriteGzipFile(dir / "seadepth.gz", Pattern(8)));
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  CompressedReader* reader = store.OpenDataFile(dir.wxPath() + "seadepth");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader), Pattern(3));
  CloseCompressed(reader);
}

TEST(OpenDataFile, MissingInBothFormsIsFlaggedAndLoggedOnce) {
  ScratchDir dir;
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  LogCatcher log;
  const wxString path = dir.wxPath() + "cloud";
  EXPECT_EQ(store.OpenDataFile(path), nullptr);
  EXPECT_TRUE(store.m_loadFailed);
  // Two names are missing but one line is expected, and it gives the path as the caller passed it,
  // without ".gz".
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "zonalis_pi: failed to read file: " + path);
}

TEST(OpenDataFile, OpensABzip2FileOnlyByItsFullName) {
  ScratchDir dir;
  ASSERT_TRUE(WriteBzip2File(dir / "cyclone-atl.bz2", Pattern(12)));
  auto storeOwner = MakeStore<ZonalisDataStore>();
  ZonalisDataStore& store = *storeOwner;
  LogCatcher log;
  // The fallback adds only ".gz", so the bzip2 file next to it is not found by the bare name. With
  // its full name the ending selects the decoder.
  EXPECT_EQ(store.OpenDataFile(dir.wxPath() + "cyclone-atl"), nullptr);
  CompressedReader* reader = store.OpenDataFile(dir.wxPath() + "cyclone-atl.bz2");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader), Pattern(12));
  CloseCompressed(reader);
}

}  // namespace

}  // namespace zonalis
