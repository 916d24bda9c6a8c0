// Reading one variable of a CF-convention latitude/longitude netCDF file,
// one time step (or a band of rows of it) at a time, as physical values:
// packing undone, fill and missing values as NaN, time steps as UTC dates.
// Every zonalis-convert subcommand that reads netCDF goes through it, so the
// rules for coordinates, packing and time live in one place.
#ifndef ZONALIS_TOOLS_CONVERT_NETCDF_GRID_H
#define ZONALIS_TOOLS_CONVERT_NETCDF_GRID_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "classic_netcdf.h"
#include "stored_values.h"

namespace zonalis::convert {

// A date and time of day on the calendar of the file, from its time axis.
struct CivilTime {
  int year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  double secondsOfDay = 0;
};

// Parsed CF time units "UNIT since DATE [TIME [ZONE]]" and calendar.
struct CfTimeUnits {
  double secondsPerUnit = 0;  // 0 for "months since" / "years since"
  int unitMonths = 0;         // 1 for "months since", 12 for "years since"
  CivilTime epoch;
  double epochZoneSeconds = 0;  // offset of the epoch's zone east of UTC
  enum Calendar {
    kStandard,
    kProlepticGregorian,
    kJulian,
    kNoLeap,
    kAllLeap,
    k360Day
  } calendar = kStandard;
};

// False when `units` is not "UNIT since DATE" with a known unit or the
// calendar is not one CF names.
bool ParseCfTimeUnits(const std::string& units, const std::string& calendar, CfTimeUnits* out);
// Value of the time coordinate to a UTC date on the file's calendar.
CivilTime DecodeCfTime(double value, const CfTimeUnits& units);

// One coordinate axis as stored in the file, in file order.
struct NetcdfAxis {
  std::string name;            // coordinate variable (or dimension) name
  std::vector<double> values;  // in file order; empty for a time axis without coordinate
  bool ascending = true;
};

class NetcdfGrid {
 public:
  NetcdfGrid() = default;
  ~NetcdfGrid();
  NetcdfGrid(const NetcdfGrid&) = delete;
  NetcdfGrid& operator=(const NetcdfGrid&) = delete;

  // Opens the file; false with *error ("FILE: is not a netCDF file ...").
  bool Open(const std::string& path, std::string* error);

  // Names of the data variables that have both a latitude and a longitude
  // dimension (coordinate and bounds variables left out), in file order.
  std::vector<std::string> GridVariables() const;
  // Variable name whose standard_name attribute is one of `standardNames`,
  // else the first of `names` present; empty when none is.
  std::string FindVariable(const std::vector<std::string>& standardNames,
                           const std::vector<std::string>& names) const;

  // Makes VAR the variable read. Its dimensions must be latitude and
  // longitude, optionally time, and any others of size 1 (a single level).
  // Checks the coordinates (numeric, strictly monotonic) and decodes the
  // time axis when it has CF units. False with *error naming the file, the
  // variable and the problem.
  bool Select(const std::string& var, std::string* error);

  const std::string& path() const { return m_path; }
  const std::string& variable() const { return m_var; }
  // The variable's `units` attribute, "" when it has none.
  const std::string& units() const { return m_units; }
  // Any text attribute of the variable, "" when absent.
  std::string TextAttribute(const std::string& name) const;

  const NetcdfAxis& latitudes() const { return m_lat; }
  const NetcdfAxis& longitudes() const { return m_lon; }
  int rows() const { return static_cast<int>(m_lat.values.size()); }
  int columns() const { return static_cast<int>(m_lon.values.size()); }

  // Number of time steps; 1 when the variable has no time dimension.
  int timeSteps() const { return m_timeSteps; }
  bool hasTime() const { return m_timeDim >= 0; }
  // True when the time axis has CF units ("days since ..."): then times()
  // holds one UTC date per step.
  bool timesDecoded() const { return m_timesDecoded; }
  const std::vector<CivilTime>& times() const { return m_times; }

  // The calendar month 0..11 of every step, for monthly data: a 12-step axis
  // (a long-term monthly mean, or a climatological month axis without CF
  // units, taken January first) or whole years of monthly steps. False with
  // *error otherwise. *years is 1 for a 12-step axis.
  bool MonthOfSteps(std::vector<int>* months, int* years, std::string* error) const {
    return MonthOfSteps(months, years, error, 0, 0);
  }
  // The same over the steps of the years firstYear..lastYear only (needs CF
  // time units); steps outside get month -1. 0, 0 selects every step.
  bool MonthOfSteps(std::vector<int>* months, int* years, std::string* error, int firstYear,
                    int lastYear) const;

  // Reads rows [firstRow, firstRow + rowCount) (file order of the latitude
  // axis) of time step `step` into out, row-major with the longitude axis in
  // file order, whatever the dimension order in the file. Missing values
  // (fill, missing_value, outside valid_min/valid_max/valid_range, NaN) are
  // NaN; others are unpacked with scale_factor and add_offset. False with
  // *error on a read failure.
  bool ReadRows(int step, int firstRow, int rowCount, std::vector<float>* out, std::string* error);
  // Float values that stand for "no data" besides NaN; unused ones are NaN.
  struct FillValues {
    float a = NAN, b = NAN;
  };
  // ReadRows that may leave the fill values in place where that saves a
  // pass over the data (a plain float variable without a valid range): then
  // *fills names them; otherwise every missing value is NaN and *fills holds
  // NaNs. For callers that test each value anyway.
  bool ReadRowsKeepingFills(int step, int firstRow, int rowCount, std::vector<float>* out,
                            FillValues* fills, std::string* error);
  // The same into room for rowCount * columns() values at out, so that a
  // caller may fill one buffer a part at a time.
  bool ReadRowsKeepingFills(int step, int firstRow, int rowCount, float* out, FillValues* fills,
                            std::string* error);
  // True when the variable is stored in chunks (compressed, say), which a
  // read of part of a chunk decodes whole.
  bool chunked() const { return m_chunked; }
  // True when a read of a few rows costs nearly as much as one of the whole
  // step (netCDF-4 storage in one piece, which the library reads straight
  // into the caller's memory): such steps are best read whole. Elsewhere
  // the values pass through a buffer of the library's own (classic files,
  // chunks), and reads of a few hundred kilobytes keep it in cache.
  bool wholeStepReads() const { return m_netcdf4 && !m_chunked; }
  // True when ReadStoredRows serves the variable: a plain float variable
  // (no packing, no valid range) that a netCDF-4 file holds in one
  // uncompressed piece, steps one after the other.
  bool storedInPlace() const { return m_stored.found(); }
  // Rows as ReadRowsKeepingFills gives them (with storedFills()), read
  // straight from the file's bytes into room for rowCount * columns()
  // values at out. Safe to call from several threads at once. False (with
  // *error) outside the grid, when not storedInPlace(), or when the file
  // can no longer be read.
  bool ReadStoredRows(int step, int firstRow, int rowCount, float* out, std::string* error) const;
  FillValues storedFills() const;
  // The whole step: ReadRows(step, 0, rows(), ...).
  bool ReadStep(int step, std::vector<float>* out, std::string* error) {
    return ReadRows(step, 0, rows(), out, error);
  }
  // Steps [firstStep, firstStep + stepCount) one after the other, each as
  // ReadStep gives it; one read where the file's layout allows, for long
  // series of small steps.
  bool ReadSteps(int firstStep, int stepCount, std::vector<float>* out, std::string* error);
  // True when the variable's values need no unpacking and every value its
  // missing-value rules mean (fill values, missing_value, the netCDF
  // default fill) is NaN or at least `bound` in magnitude, with no valid
  // range: a caller that skips such values itself can then take the steps
  // as stored (ReadStepsAsStored) and save a pass over them.
  bool MissingOnlyBeyond(double bound) const;
  // ReadSteps without turning missing values into NaN; only meaningful when
  // MissingOnlyBeyond holds for the caller's bound (else it is ReadSteps).
  bool ReadStepsAsStored(int firstStep, int stepCount, double bound, std::vector<float>* out,
                         std::string* error);
  // True when ReadSteps and ReadStepsAsStored read the file themselves
  // (a classic-format file whose layout was parsed and checked against
  // netCDF-C) and touch no netCDF-C state: then two grids may read at the
  // same time on two threads.
  bool readsWithoutLibrary() const { return m_classic.open(); }
  // Values [firstValue, firstValue + valueCount) of each of the steps
  // [firstStep, firstStep + stepCount), as ReadStepsAsStored gives them,
  // into room for stepCount * valueCount values at out: for readers that
  // each want one part of every step. Only when readsWithoutLibrary() (else
  // false with *error); then calls may run on several threads at once.
  bool ReadStepPartsAsStored(int firstStep, int stepCount, size_t firstValue, size_t valueCount,
                             double bound, float* out, std::string* error) const;

 private:
  struct Packing;
  bool Fail(std::string* error, const std::string& message) const;
  bool ReadAxis(int dim, NetcdfAxis* axis, bool spatial, std::string* error);
  // Float values read as stored: missing ones become NaN.
  void MaskMissingFloats(float* values, size_t count) const;
  bool Read(int step, int firstRow, int rowCount, float* out, FillValues* fills,
            std::string* error);

  std::string m_path;
  int m_ncid = -1;
  int m_varid = -1;
  std::string m_var;
  std::string m_units;
  int m_type = 0;
  int m_ndims = 0;
  int m_latDim = -1, m_lonDim = -1, m_timeDim = -1;  // positions in the variable's dims
  NetcdfAxis m_lat, m_lon;
  int m_timeSteps = 1;
  bool m_timesDecoded = false;
  std::vector<CivilTime> m_times;
  // Unpacking and missing-value rules of the variable.
  double m_scale = 1, m_offset = 0;
  bool m_unsigned = false;
  std::vector<double> m_missing;  // raw values that mean "no data"
  bool m_hasValidMin = false, m_hasValidMax = false;
  double m_validMin = 0, m_validMax = 0;
  // Some packed files give their valid range in unpacked units, as floats.
  bool m_validUnpacked = false;
  bool m_chunked = false;
  bool m_netcdf4 = false;
  bool m_classicFormat = false;
  // The variable read straight from a classic-format file, when it opened
  // and agreed with netCDF-C; else closed.
  ClassicVariable m_classic;
  void UseClassicReader(const int* dims);
  // Shrinks the library's chunk cache for the selected variable to what one
  // step reads.
  void LimitChunkCache(const int* dims);
  bool ReadClassicTimes(int coord, std::vector<double>* values);
  std::vector<double> m_raw;  // one read's raw values, reused
  // Sixteen-bit variables: one read as stored, and the value of each
  // stored value (empty until the first read after Select).
  std::vector<uint16_t> m_raw16;
  std::vector<float> m_shortValues;
  void BuildShortTable();
  bool m_skipMask = false;  // within ReadStepsAsStored
  // The variable's values in the file, when storedInPlace().
  StoredValues m_stored;
  void FindStoredValues(const int* dims);
};

// Longitude brought into [0, 360).
double NormalizeLongitude(double lon);

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_NETCDF_GRID_H
