// Buffered, bounds-checked reading over a CompressedReader for the loaders
// that take a file apart field by field. A decoding error reads as the end
// of the data, so every caller sees one kind of failure: a short read.
#ifndef ZONALIS_DATA_BYTE_READER_H
#define ZONALIS_DATA_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/compressed_reader.h"

namespace zonalis {

class ByteReader {
 public:
  explicit ByteReader(CompressedReader* source) : m_source(source) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Copies exactly count bytes into out; false (with out partly filled) when
  // the data ends first.
  bool Read(void* out, size_t count) {
    auto* dst = static_cast<uint8_t*>(out);
    while (count > 0) {
      if (m_pos == m_end && !Fill()) return false;
      size_t n = m_end - m_pos;
      if (n > count) n = count;
      std::memcpy(dst, m_buffer + m_pos, n);
      m_pos += n;
      dst += n;
      count -= n;
    }
    return true;
  }

  // Read for large blocks: what is buffered is copied, the rest is read
  // straight into out, without passing through the buffer.
  bool ReadLarge(void* out, size_t count) {
    auto* dst = static_cast<uint8_t*>(out);
    const size_t buffered = m_end - m_pos < count ? m_end - m_pos : count;
    std::memcpy(dst, m_buffer + m_pos, buffered);
    m_pos += buffered;
    dst += buffered;
    count -= buffered;
    while (count > 0 && !m_failed) {
      const int chunk = count > (1u << 30) ? (1 << 30) : static_cast<int>(count);
      const int got = ReadCompressed(m_source, dst, chunk);
      if (got <= 0) {
        m_failed = true;
        break;
      }
      dst += got;
      count -= static_cast<size_t>(got);
    }
    return count == 0;
  }

  bool ReadU8(uint8_t& value) {
    if (m_pos == m_end && !Fill()) return false;
    value = m_buffer[m_pos++];
    return true;
  }

  bool ReadU16(uint16_t& value) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }

  bool ReadS16(int16_t& value) {
    uint16_t u;
    if (!ReadU16(u)) return false;
    value = static_cast<int16_t>(u);
    return true;
  }

  // Direct access to the buffered bytes, for loops that convert in place:
  // makes at least one byte available and returns how many are, 0 at the end.
  size_t Available() {
    if (m_pos == m_end && !Fill()) return 0;
    return m_end - m_pos;
  }
  const uint8_t* Data() const { return m_buffer + m_pos; }
  void Skip(size_t count) { m_pos += count; }

  // For formats whose header fixes their length: true when every byte has
  // been taken and the stream ends there intact (see FinishCompressed). A
  // byte left over means the header is not the one that wrote the file.
  bool AtEnd() { return m_pos == m_end && !m_failed && FinishCompressed(m_source, false); }
  // The source reported an error (not just its end) on some read.
  bool ReadError() const { return m_error; }

 private:
  bool Fill() {
    if (m_failed) return false;
    int got = ReadCompressed(m_source, m_buffer, static_cast<int>(sizeof(m_buffer)));
    if (got <= 0) {
      m_failed = true;
      m_error = got < 0;
      return false;
    }
    m_pos = 0;
    m_end = static_cast<size_t>(got);
    return true;
  }

  CompressedReader* m_source;
  size_t m_pos = 0;
  size_t m_end = 0;
  bool m_failed = false;
  bool m_error = false;
  uint8_t m_buffer[64 * 1024];
};

}  // namespace zonalis

#endif  // ZONALIS_DATA_BYTE_READER_H
