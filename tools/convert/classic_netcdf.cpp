#include "classic_netcdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zonalis::convert {

namespace {

// Tags of the header's three lists.
constexpr uint32_t kDimensionTag = 0x0A;
constexpr uint32_t kVariableTag = 0x0B;
constexpr uint32_t kAttributeTag = 0x0C;
// The record count of a file still being streamed, which says nothing.
constexpr uint64_t kStreaming = 0xFFFFFFFFu;
// No header of a real file comes near this; beyond it the file is refused.
constexpr size_t kMaxHeader = size_t{64} << 20;
// Other record variables of at most this many bytes between two steps, and
// no larger than the step itself, are read along and dropped; larger gaps
// are skipped with a read per step.
constexpr uint64_t kMaxGap = 64 * 1024;

// Size in the file of one value of a type, 0 for a type not known.
uint64_t TypeSize(uint32_t type) {
  switch (type) {
    case 1:  // byte
    case 2:  // char
    case 7:  // unsigned byte
      return 1;
    case 3:  // short
    case 8:  // unsigned short
      return 2;
    case 4:  // int
    case 5:  // float
    case 9:  // unsigned int
      return 4;
    case 6:   // double
    case 10:  // 64-bit int
    case 11:  // unsigned 64-bit int
      return 8;
    default:
      return 0;
  }
}

uint64_t Padded(uint64_t bytes) { return (bytes + 3) & ~uint64_t{3}; }

// Overflow-checked a * b, false when it does not fit.
bool Multiply(uint64_t a, uint64_t b, uint64_t* out) {
  if (a != 0 && b > UINT64_MAX / a) return false;
  *out = a * b;
  return true;
}

// Reads the big-endian header a little at a time, fetching more of the file
// as the parse needs it; any read past the data sets failed().
class HeaderReader {
 public:
  HeaderReader(int fd, int version) : m_fd(fd), m_version(version) {}
  bool failed() const { return m_failed; }
  void Fail() { m_failed = true; }

  uint32_t U32() {
    const unsigned char* p = Take(4);
    if (!p) return 0;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  uint64_t U64() {
    const uint64_t high = U32();
    return high << 32 | U32();
  }
  // A count or a length: 64 bits in the 64-bit data layout, else 32.
  uint64_t Count() { return m_version == 5 ? U64() : U32(); }
  // A file offset: 32 bits only in the original layout.
  uint64_t Offset() { return m_version == 1 ? U32() : U64(); }
  std::string Name() {
    const uint64_t length = Count();
    if (length > 4096) {
      Fail();
      return "";
    }
    const unsigned char* p = Take(Padded(length));
    return p ? std::string(reinterpret_cast<const char*>(p), length) : "";
  }
  void Skip(uint64_t bytes) {
    if (bytes > kMaxHeader) {
      Fail();
      return;
    }
    Take(bytes);
  }
  // Skips an attribute list.
  void SkipAttributes() {
    const uint32_t tag = U32();
    const uint64_t count = Count();
    if (tag != kAttributeTag && !(tag == 0 && count == 0)) Fail();
    for (uint64_t i = 0; i < count && !m_failed; ++i) {
      Name();
      const uint64_t size = TypeSize(U32());
      const uint64_t values = Count();
      uint64_t bytes = 0;
      if (size == 0 || !Multiply(size, values, &bytes)) {
        Fail();
        return;
      }
      Skip(Padded(bytes));
    }
  }

 private:
  const unsigned char* Take(uint64_t bytes) {
    if (m_failed) return nullptr;
    if (m_pos + bytes > m_data.size()) {
      if (m_pos + bytes > kMaxHeader) {
        Fail();
        return nullptr;
      }
      // Read on in blocks of at least 64 kB, doubling, so that a big header
      // costs few reads.
      const size_t want = std::min<size_t>(
          kMaxHeader, std::max<size_t>({m_pos + bytes, 2 * m_data.size(), 64 * 1024}));
      const size_t have = m_data.size();
      m_data.resize(want);
      size_t got = have;
      while (got < want) {
        const ssize_t n = pread(m_fd, m_data.data() + got, want - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      m_data.resize(got);
      if (m_pos + bytes > m_data.size()) {
        Fail();
        return nullptr;
      }
    }
    const unsigned char* p = m_data.data() + m_pos;
    m_pos += bytes;
    return p;
  }

  int m_fd;
  int m_version;
  bool m_failed = false;
  std::vector<unsigned char> m_data;
  size_t m_pos = 0;
};

// Big-endian values turned native in place. Four or eight at a time with
// shifts, which SSE2 has (a byte shuffle would need SSSE3).
void Swap32(void* data, size_t count) {
  unsigned char* values = static_cast<unsigned char*>(data);
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * i));
    v = _mm_or_si128(_mm_slli_epi32(v, 16), _mm_srli_epi32(v, 16));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 4 * i), v);
  }
#endif
  for (; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, values + 4 * i, 4);
    v = __builtin_bswap32(v);
    std::memcpy(values + 4 * i, &v, 4);
  }
}

void Swap64(void* data, size_t count) {
  unsigned char* values = static_cast<unsigned char*>(data);
  for (size_t i = 0; i < count; ++i) {
    uint64_t v;
    std::memcpy(&v, values + 8 * i, 8);
    v = __builtin_bswap64(v);
    std::memcpy(values + 8 * i, &v, 8);
  }
}

void Swap16(uint16_t* values, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), v);
  }
#endif
  for (; i < count; ++i) values[i] = __builtin_bswap16(values[i]);
}

// Fills the iovecs with preadv, resuming after short reads; false on an
// error or the end of the file.
bool ReadAll(int fd, std::vector<iovec>& iov, uint64_t offset) {
  size_t next = 0;
  while (next < iov.size()) {
    const int n = static_cast<int>(std::min<size_t>(iov.size() - next, IOV_MAX));
    const ssize_t got = preadv(fd, iov.data() + next, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    offset += static_cast<uint64_t>(got);
    size_t left = static_cast<size_t>(got);
    while (left > 0 && next < iov.size()) {
      if (left >= iov[next].iov_len) {
        left -= iov[next].iov_len;
        ++next;
      } else {
        iov[next].iov_base = static_cast<char*>(iov[next].iov_base) + left;
        iov[next].iov_len -= left;
        left = 0;
      }
    }
    while (next < iov.size() && iov[next].iov_len == 0) ++next;
  }
  return true;
}

}  // namespace

ClassicVariable::~ClassicVariable() { Close(); }

void ClassicVariable::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_shape.clear();
}

bool ClassicVariable::Open(const std::string& path, const std::string& var) {
  Close();
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  // The swaps below turn big-endian values into little-endian ones only.
  return false;
#endif
  m_path = path;
  m_var = var;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char magic[4];
  struct stat st;
  if (pread(fd, magic, 4, 0) != 4 || magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F' ||
      (magic[3] != 1 && magic[3] != 2 && magic[3] != 5) || fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const int version = magic[3];
  HeaderReader header(fd, version);
  header.Skip(4);
  const uint64_t records = header.Count();

  struct Dim {
    uint64_t length;
  };
  std::vector<Dim> dims;
  {
    const uint32_t tag = header.U32();
    const uint64_t count = header.Count();
    if ((tag != kDimensionTag && !(tag == 0 && count == 0)) || count > 65536) header.Fail();
    for (uint64_t i = 0; i < count && !header.failed(); ++i) {
      header.Name();
      dims.push_back({header.Count()});
    }
  }
  header.SkipAttributes();

  struct Var {
    std::string name;
    std::vector<uint64_t> dimIds;
    uint32_t type = 0;
    uint64_t begin = 0;
  };
  std::vector<Var> vars;
  {
    const uint32_t tag = header.U32();
    const uint64_t count = header.Count();
    if ((tag != kVariableTag && !(tag == 0 && count == 0)) || count > 65536) header.Fail();
    for (uint64_t i = 0; i < count && !header.failed(); ++i) {
      Var v;
      v.name = header.Name();
      const uint64_t ndims = header.Count();
      if (ndims > 1024) header.Fail();
      for (uint64_t d = 0; d < ndims && !header.failed(); ++d) v.dimIds.push_back(header.Count());
      header.SkipAttributes();
      v.type = header.U32();
      header.Count();  // vsize: worked out below, as it cannot hold large sizes
      v.begin = header.Offset();
      vars.push_back(std::move(v));
    }
  }
  bool ok = !header.failed() && records != kStreaming;
  // Bytes of one step of each variable (a record's share for record ones),
  // and the record size as netCDF lays records out.
  uint64_t recordBytes = 0;
  int recordVars = 0;
  uint64_t lastRecordBytes = 0;
  const Var* found = nullptr;
  uint64_t foundStepBytes = 0;
  for (const Var& v : vars) {
    if (!ok) break;
    uint64_t bytes = TypeSize(v.type);
    bool isRecord = false;
    for (size_t d = 0; d < v.dimIds.size() && ok; ++d) {
      if (v.dimIds[d] >= dims.size()) {
        ok = false;
        break;
      }
      const uint64_t length = dims[v.dimIds[d]].length;
      if (length == 0) {
        // Only the first dimension may be the record dimension.
        if (d != 0) ok = false;
        isRecord = true;
        continue;
      }
      ok = Multiply(bytes, length, &bytes);
    }
    if (!ok || bytes == 0) {
      ok = false;
      break;
    }
    if (isRecord) {
      ++recordVars;
      lastRecordBytes = bytes;
      recordBytes += Padded(bytes);
    }
    if (v.name == var) {
      found = &v;
      foundStepBytes = bytes;
    }
  }
  // A single record variable is not padded within its records.
  if (recordVars == 1) recordBytes = lastRecordBytes;
  if (!ok || !found ||
      (found->type != kShort && found->type != kUShort && found->type != kFloat &&
       found->type != kDouble)) {
    ::close(fd);
    return false;
  }
  m_type = static_cast<Type>(found->type);
  m_shape.clear();
  for (uint64_t id : found->dimIds) m_shape.push_back(dims[id].length ? dims[id].length : records);
  m_record = !found->dimIds.empty() && dims[found->dimIds[0]].length == 0;
  const uint64_t valueSize = this->valueSize();
  if (m_record) {
    m_steps = records;
    m_stepValues = foundStepBytes / valueSize;
    m_stepStride = recordBytes;
  } else if (found->dimIds.empty()) {
    m_steps = 1;
    m_stepValues = 1;
    m_stepStride = valueSize;
  } else {
    m_steps = m_shape[0];
    m_stepValues = m_steps ? foundStepBytes / valueSize / m_steps : 0;
    m_stepStride = m_stepValues * valueSize;
  }
  m_begin = found->begin;
  // Every value must lie in the file: a truncated file is netCDF-C's to
  // report (or to fill), not ours to read past.
  uint64_t end = m_begin, span = 0;
  if (m_steps > 0) {
    ok = Multiply(m_steps - 1, m_stepStride, &span) && span <= UINT64_MAX - m_begin &&
         m_stepValues * valueSize <= UINT64_MAX - m_begin - span;
    end = m_begin + span + m_stepValues * valueSize;
  }
  if (!ok || m_stepValues == 0 || end > static_cast<uint64_t>(st.st_size) ||
      m_stepStride < m_stepValues * valueSize) {
    m_shape.clear();
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool ClassicVariable::ReadRaw(uint64_t first, uint64_t count, uint64_t firstValue, uint64_t values,
                              void* out, std::string* error) const {
  const uint64_t valueSize = this->valueSize();
  if (m_fd < 0 || first > m_steps || count > m_steps - first || firstValue > m_stepValues ||
      values > m_stepValues - firstValue) {
    *error = m_path + ": variable \"" + m_var + "\": read outside the variable";
    return false;
  }
  if (count == 0 || values == 0) return true;
  const uint64_t stepBytes = values * valueSize;
  const uint64_t gap = m_stepStride - stepBytes;
  const uint64_t offset = m_begin + first * m_stepStride + firstValue * valueSize;
  char* dest = static_cast<char*>(out);
  bool ok = true;
  if (gap == 0) {
    std::vector<iovec> iov = {{dest, static_cast<size_t>(stepBytes * count)}};
    ok = ReadAll(m_fd, iov, offset);
  } else if (gap <= kMaxGap && gap <= stepBytes) {
    // What lies between two steps (the other variables of each record) is
    // read into one buffer and dropped: one system call for the batch.
    thread_local std::vector<unsigned char> dropped;
    dropped.resize(static_cast<size_t>(gap));
    std::vector<iovec> iov;
    iov.reserve(static_cast<size_t>(2 * count));
    for (uint64_t i = 0; i < count; ++i) {
      if (i > 0) iov.push_back({dropped.data(), static_cast<size_t>(gap)});
      iov.push_back({dest + i * stepBytes, static_cast<size_t>(stepBytes)});
    }
    ok = ReadAll(m_fd, iov, offset);
  } else {
    for (uint64_t i = 0; i < count && ok; ++i) {
      std::vector<iovec> iov = {{dest + i * stepBytes, static_cast<size_t>(stepBytes)}};
      ok = ReadAll(m_fd, iov, offset + i * m_stepStride);
    }
  }
  if (!ok) {
    *error = m_path + ": variable \"" + m_var +
             "\": read failed: " + (errno ? std::strerror(errno) : "unexpected end of file");
    return false;
  }
  return true;
}

bool ClassicVariable::ReadFloats(uint64_t first, uint64_t count, uint64_t firstValue,
                                 uint64_t values, float* out, std::string* error) const {
  if (m_type != kFloat) {
    *error = m_path + ": variable \"" + m_var + "\": not of float values";
    return false;
  }
  errno = 0;
  if (!ReadRaw(first, count, firstValue, values, out, error)) return false;
  static_assert(sizeof(float) == sizeof(uint32_t), "32-bit floats");
  Swap32(out, static_cast<size_t>(count * values));
  return true;
}

bool ClassicVariable::Read16(uint64_t first, uint64_t count, uint64_t firstValue, uint64_t values,
                             uint16_t* out, std::string* error) const {
  if (m_type != kShort && m_type != kUShort) {
    *error = m_path + ": variable \"" + m_var + "\": not of 16-bit values";
    return false;
  }
  errno = 0;
  if (!ReadRaw(first, count, firstValue, values, out, error)) return false;
  Swap16(out, static_cast<size_t>(count * values));
  return true;
}

bool ClassicVariable::ReadDoubles(uint64_t first, uint64_t count, double* out,
                                  std::string* error) const {
  if (m_type != kDouble) {
    *error = m_path + ": variable \"" + m_var + "\": not of double values";
    return false;
  }
  errno = 0;
  if (!ReadRaw(first, count, 0, m_stepValues, out, error)) return false;
  Swap64(out, static_cast<size_t>(count * m_stepValues));
  return true;
}

}  // namespace zonalis::convert
