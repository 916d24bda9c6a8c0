// One variable of a classic-format netCDF file (the 32-bit, 64-bit offset
// and 64-bit data layouts) read straight from the file: the header is
// parsed here, and steps along the variable's first dimension are read
// with one system call per batch and byte-swapped in place. netCDF-C goes
// through a buffer of its own one record at a time and swaps value by
// value, which makes long series of small steps (six-hourly reanalysis
// winds) cost several times the copy itself.
//
// Only the types the converters read in bulk are served: 16-bit integers,
// 32-bit floats and (for time axes) doubles. Open refuses anything it does not fully understand,
// so a caller can always fall back to netCDF-C.
#ifndef ZONALIS_TOOLS_CONVERT_CLASSIC_NETCDF_H
#define ZONALIS_TOOLS_CONVERT_CLASSIC_NETCDF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zonalis::convert {

class ClassicVariable {
 public:
  // The external type of the variable, numbered as netCDF-C numbers them.
  enum Type { kShort = 3, kFloat = 5, kDouble = 6, kUShort = 8 };

  ClassicVariable() = default;
  ~ClassicVariable();
  ClassicVariable(const ClassicVariable&) = delete;
  ClassicVariable& operator=(const ClassicVariable&) = delete;

  // Parses the header of the file at path and finds `var`. False, with
  // nothing kept open, when the file is not in a classic layout, its header
  // is damaged or streamed (no record count), the variable is absent or of
  // another type, or its data do not lie wholly inside the file.
  bool Open(const std::string& path, const std::string& var);
  void Close();
  bool open() const { return m_fd >= 0; }

  Type type() const { return m_type; }
  // Length of each dimension in the variable's order; the record dimension
  // counts the records written.
  const std::vector<uint64_t>& shape() const { return m_shape; }
  bool isRecord() const { return m_record; }
  // Steps along the first dimension, and values per step (the product of
  // the other dimensions); a variable without dimensions is one step.
  uint64_t steps() const { return m_steps; }
  uint64_t stepValues() const { return m_stepValues; }

  // Steps [first, first + count) one after the other, in native byte order,
  // into room for count * stepValues() values at out. False with *error on
  // a short or failed read, or a type that does not match. Thread-safe:
  // calls may run on several threads at once, on one object or many.
  bool ReadFloats(uint64_t first, uint64_t count, float* out, std::string* error) const {
    return ReadFloats(first, count, 0, m_stepValues, out, error);
  }
  bool Read16(uint64_t first, uint64_t count, uint16_t* out, std::string* error) const {
    return Read16(first, count, 0, m_stepValues, out, error);
  }
  bool ReadDoubles(uint64_t first, uint64_t count, double* out, std::string* error) const;
  // Only values [firstValue, firstValue + values) of each step, for a
  // reader that wants one part of every step: count * values values.
  bool ReadFloats(uint64_t first, uint64_t count, uint64_t firstValue, uint64_t values, float* out,
                  std::string* error) const;
  bool Read16(uint64_t first, uint64_t count, uint64_t firstValue, uint64_t values, uint16_t* out,
              std::string* error) const;

 private:
  bool ReadRaw(uint64_t first, uint64_t count, uint64_t firstValue, uint64_t values, void* out,
               std::string* error) const;
  uint64_t valueSize() const { return m_type == kDouble ? 8 : m_type == kFloat ? 4 : 2; }

  std::string m_path, m_var;
  int m_fd = -1;
  Type m_type = kFloat;
  std::vector<uint64_t> m_shape;
  bool m_record = false;
  uint64_t m_steps = 0;
  uint64_t m_stepValues = 0;
  uint64_t m_begin = 0;       // file offset of the first value
  uint64_t m_stepStride = 0;  // bytes from one step to the next in the file
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_CLASSIC_NETCDF_H
