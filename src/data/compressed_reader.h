// Byte source over plain, gzip and bzip2 files.
#ifndef ZONALIS_DATA_COMPRESSED_READER_H
#define ZONALIS_DATA_COMPRESSED_READER_H

enum CompressedFormat : int {
  Plain = 0,
  Gzip = 1,
  Bzip2 = 2,
};

struct CompressedReader;

// format is a CompressedFormat, or -1 to choose it from the file name.
CompressedReader* OpenCompressed(const char* path, const char* mode, int format);
// Bytes placed in buffer, at most count; -1 on a gzip decoding error.
int ReadCompressed(CompressedReader* reader, unsigned char* buffer, int count);
// Always 0; a null reader is ignored.
int CloseCompressed(CompressedReader* reader);

#endif  // ZONALIS_DATA_COMPRESSED_READER_H
