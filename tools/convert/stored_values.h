// A variable's values read straight from the bytes of its file, where the
// file holds them in one uncompressed piece in this machine's float format.
// Reads take no lock and share no buffer, so several threads can each read
// and sum their own rows of a step at once: the copy out of the page cache
// then runs on every summing core instead of one, a part at a time that
// stays in cache while it is summed.
#ifndef ZONALIS_TOOLS_CONVERT_STORED_VALUES_H
#define ZONALIS_TOOLS_CONVERT_STORED_VALUES_H

#include <cstddef>
#include <string>
#include <vector>

namespace zonalis::convert {

class StoredValues {
 public:
  StoredValues() = default;
  ~StoredValues() { Close(); }
  StoredValues(const StoredValues&) = delete;
  StoredValues& operator=(const StoredValues&) = delete;

  // Finds the values of the variable `name` of the netCDF-4 file at `path`
  // (root group) when its storage is one contiguous, unfiltered piece of
  // native floats of exactly the shape `dims`, present in the file, and
  // opens the file for reading them. False, with nothing open, in every
  // other case: the caller then reads through netCDF-C as usual.
  bool FindNetcdf4Floats(const std::string& path, const std::string& name,
                         const std::vector<size_t>& dims);
  void Close();

  bool found() const { return m_fd >= 0; }
  size_t count() const { return m_count; }

  // Values [first, first + n) into out. False when they lie outside the
  // variable, or the file no longer holds them (cut short since it was
  // opened) or cannot be read.
  bool Read(size_t first, size_t n, float* out) const;

 private:
  int m_fd = -1;
  size_t m_offset = 0;  // of the first value, in bytes from the file's start
  size_t m_count = 0;
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_STORED_VALUES_H
