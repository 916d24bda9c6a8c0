// A variable's values taken straight from the pages of its file, where the
// file holds them in one uncompressed piece in this machine's float format:
// the values are then summed where they lie, one pass over each byte,
// instead of being copied into a buffer of ours first and read again.
#ifndef ZONALIS_TOOLS_CONVERT_MAPPED_VALUES_H
#define ZONALIS_TOOLS_CONVERT_MAPPED_VALUES_H

#include <cstddef>
#include <string>
#include <vector>

namespace zonalis::convert {

class MappedValues {
 public:
  MappedValues() = default;
  ~MappedValues() { Unmap(); }
  MappedValues(const MappedValues&) = delete;
  MappedValues& operator=(const MappedValues&) = delete;

  // Maps the values of the variable `name` of the netCDF-4 file at `path`
  // (root group) when its storage is one contiguous, unfiltered piece of
  // native floats of exactly the shape `dims`, present in the file. False,
  // with nothing mapped, in every other case: the caller then reads through
  // netCDF-C as usual.
  bool MapNetcdf4Floats(const std::string& path, const std::string& name,
                        const std::vector<size_t>& dims);
  void Unmap();

  bool mapped() const { return m_values != nullptr; }
  // Not necessarily aligned as floats: read with unaligned loads (or
  // memcpy) only.
  const float* values() const { return m_values; }
  size_t count() const { return m_count; }

  // Gives back the pages holding values [begin, end): they stay in the page
  // cache, but no longer count as this process's memory, which thus holds
  // about one step of the source at a time rather than the whole file.
  void Release(size_t begin, size_t end);

 private:
  bool Map(int fd, size_t offset, size_t count);

  void* m_base = nullptr;  // the mapping, from a page boundary
  size_t m_length = 0;
  const float* m_values = nullptr;
  size_t m_count = 0;
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_MAPPED_VALUES_H
