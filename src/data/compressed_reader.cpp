#include "data/compressed_reader.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace zonalis {

namespace {
// A grid file may carry bytes after its grid, and a compressed one can only
// be checked at its end; this many decoded bytes past what a loader needed
// are read looking for that end, and a stream that goes on beyond is not
// taken for the file it claims to be (it would be a decompression bomb).
constexpr long long kMaxDrainedBytes = 64LL << 20;
}  // namespace

struct CompressedReader {
  CompressedFormat format = CompressedFormat::Plain;
  FILE* file = nullptr;  // Plain, and the file under a bzip2 handle
  gzFile gz = nullptr;
  bool notGzip = false;  // read as gzip, but without the gzip magic
  BZFILE* bz = nullptr;
  int bzStatus = BZ_OK;  // last status of BZ2_bzRead: BZ_STREAM_END, or an error
  // A memory reader is not a file format: it reads memory, whatever format says.
  bool inMemory = false;
  const unsigned char* memory = nullptr;
  size_t memorySize = 0;
  size_t memoryOffset = 0;
  // A faulty memory reader: at most maxChunk bytes a read (0: any), and
  // from read number failOnRead on (0: never), -1.
  int maxChunk = 0;
  int failOnRead = 0;
  int reads = 0;
};

CompressedFormat FormatFromName(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot) return CompressedFormat::Plain;
  std::string ext;
  for (const char* p = dot; *p && ext.size() < 4; ++p)
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (ext == ".gz") return CompressedFormat::Gzip;
  if (ext == ".bz2" || ext == ".bz") return CompressedFormat::Bzip2;
  return CompressedFormat::Plain;
}

CompressedReader* OpenCompressed(const char* path, const char* mode, int format) {
  if (!path || !*path || !mode) return nullptr;
  auto* reader = new CompressedReader;
  reader->format = format == -1 ? FormatFromName(path) : static_cast<CompressedFormat>(format);
  bool opened = false;
  switch (reader->format) {
    case CompressedFormat::Plain:
      reader->file = std::fopen(path, mode);
      opened = reader->file != nullptr;
      break;
    case CompressedFormat::Gzip:
      reader->gz = gzopen(path, mode);
      // The size the inflate-only reference reads with: fewer, larger reads.
      if (reader->gz) gzbuffer(reader->gz, 64 * 1024);
      opened = reader->gz != nullptr;
      // zlib reads a file without the magic transparently, so a damaged
      // header would turn compressed bytes into data. The file opened, so
      // it is not missing: it reads as damaged instead.
      if (opened && std::strchr(mode, 'r')) reader->notGzip = gzdirect(reader->gz) != 0;
      break;
    case CompressedFormat::Bzip2:
      reader->file = std::fopen(path, mode);
      if (reader->file) {
        int error = BZ_OK;
        reader->bz = BZ2_bzReadOpen(&error, reader->file, 0, 0, nullptr, 0);
        if (error != BZ_OK) {
          BZ2_bzReadClose(&error, reader->bz);
          reader->bz = nullptr;
          std::fclose(reader->file);
          reader->file = nullptr;
        } else {
          opened = true;
        }
      }
      break;
    default:
      break;
  }
  if (!opened) {
    delete reader;
    return nullptr;
  }
  return reader;
}

CompressedReader* OpenMemoryReader(const void* data, size_t size) {
  auto* reader = new CompressedReader;
  reader->inMemory = true;
  reader->memory = static_cast<const unsigned char*>(data);
  reader->memorySize = data ? size : 0;
  return reader;
}

CompressedReader* OpenFaultyMemoryReader(const void* data, size_t size, int maxChunk,
                                         int failOnRead) {
  CompressedReader* reader = OpenMemoryReader(data, size);
  reader->maxChunk = maxChunk > 0 ? maxChunk : 0;
  reader->failOnRead = failOnRead > 0 ? failOnRead : 0;
  return reader;
}

int ReadCompressed(CompressedReader* reader, unsigned char* buffer, int count) {
  if (!reader || !buffer || count <= 0) return 0;
  if (reader->inMemory) {
    ++reader->reads;
    if (reader->failOnRead && reader->reads >= reader->failOnRead) return -1;
    size_t left = reader->memorySize - reader->memoryOffset;
    size_t n = std::min(left, static_cast<size_t>(count));
    if (reader->maxChunk) n = std::min(n, static_cast<size_t>(reader->maxChunk));
    if (n) std::memcpy(buffer, reader->memory + reader->memoryOffset, n);
    reader->memoryOffset += n;
    return static_cast<int>(n);
  }
  switch (reader->format) {
    case CompressedFormat::Plain:
      return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), reader->file));
    case CompressedFormat::Gzip:
      if (reader->notGzip) return -1;
      return gzread(reader->gz, buffer, static_cast<unsigned>(count));
    case CompressedFormat::Bzip2: {
      // A stream that has ended or failed gives no more bytes, which the
      // callers read as a short file; the status is kept for
      // FinishCompressed.
      if (reader->bzStatus != BZ_OK) return 0;
      int error = BZ_OK;
      int got = BZ2_bzRead(&error, reader->bz, buffer, count);
      reader->bzStatus = error;
      return got < 0 ? 0 : got;
    }
    default:
      return 0;
  }
}

bool FinishCompressed(CompressedReader* reader, bool extraBytesAllowed) {
  if (!reader) return false;
  if (reader->inMemory) return extraBytesAllowed || reader->memoryOffset == reader->memorySize;
  switch (reader->format) {
    case CompressedFormat::Plain:
      if (std::ferror(reader->file)) return false;
      return extraBytesAllowed || std::fgetc(reader->file) == EOF;
    case CompressedFormat::Gzip:
    case CompressedFormat::Bzip2: {
      unsigned char sink[16 * 1024];
      long long drained = 0;
      for (;;) {
        const int got = ReadCompressed(reader, sink, static_cast<int>(sizeof sink));
        if (got < 0) return false;
        if (got == 0) break;
        drained += got;
        if (!extraBytesAllowed || drained > kMaxDrainedBytes) return false;
      }
      if (reader->format == CompressedFormat::Bzip2) return reader->bzStatus == BZ_STREAM_END;
      // A clean end leaves no error; a stream cut short leaves Z_BUF_ERROR.
      int error = Z_OK;
      gzerror(reader->gz, &error);
      return error == Z_OK;
    }
    default:
      return false;
  }
}

int CloseCompressed(CompressedReader* reader) {
  if (!reader) return 0;
  if (reader->inMemory) {
    delete reader;
    return 0;
  }
  switch (reader->format) {
    case CompressedFormat::Plain:
      std::fclose(reader->file);
      break;
    case CompressedFormat::Gzip:
      gzclose(reader->gz);
      break;
    case CompressedFormat::Bzip2: {
      int error = BZ_OK;
      BZ2_bzReadClose(&error, reader->bz);
      std::fclose(reader->file);
      break;
    }
    default:
      break;
  }
  delete reader;
  return 0;
}

}  // namespace zonalis
