// Byte source over plain, gzip and bzip2 files, and over bytes in memory.
#ifndef ZONALIS_DATA_COMPRESSED_READER_H
#define ZONALIS_DATA_COMPRESSED_READER_H

#include <cstddef>

namespace zonalis {

enum class CompressedFormat : int {
  Plain = 0,
  Gzip = 1,
  Bzip2 = 2,
};

struct CompressedReader;

// format is a CompressedFormat, or -1 to choose it from the file name.
CompressedReader* OpenCompressed(const char* path, const char* mode, int format);
inline CompressedReader* OpenCompressed(const char* path, const char* mode,
                                        CompressedFormat format) {
  return OpenCompressed(path, mode, static_cast<int>(format));
}
// Bytes placed in buffer, at most count; -1 on a gzip decoding error, and
// for a file read as gzip that does not start with the gzip magic (zlib would
// hand its bytes over as they are).
int ReadCompressed(CompressedReader* reader, unsigned char* buffer, int count);
// Once a loader has what it needs: reads the rest of a compressed stream, so
// that its own checks (gzip's checksum and length, bzip2's end of stream)
// are made, and tells whether the bytes read were the file's. False when a
// check fails, the stream is cut short or was damaged earlier, and, unless
// extraBytesAllowed, when any byte is left. Plain files and memory have no
// check; their remaining bytes are looked at only when none may be left.
bool FinishCompressed(CompressedReader* reader, bool extraBytesAllowed);
// Always 0; a null reader is ignored.
int CloseCompressed(CompressedReader* reader);

// A reader over size bytes at data, which must outlive it; reads never go
// past them. Lets fuzzers and tests feed the loaders without files. Closed
// with CloseCompressed like any other reader.
CompressedReader* OpenMemoryReader(const void* data, size_t size);
// The same over a source that misbehaves as a damaged disk or stream can:
// each read gives at most maxChunk bytes (0: no limit), and the read
// numbered failOnRead (1 is the first; 0: never) and every later one fail
// with -1. For the tests and fuzzers of every loader.
CompressedReader* OpenFaultyMemoryReader(const void* data, size_t size, int maxChunk,
                                         int failOnRead);

// The format a file name selects: from the last "." of the whole path, at
// most four characters compared without case; ".gz" is Gzip, ".bz2" and ".bz"
// are Bzip2, anything else Plain.
CompressedFormat FormatFromName(const char* path);

}  // namespace zonalis

#endif  // ZONALIS_DATA_COMPRESSED_READER_H
