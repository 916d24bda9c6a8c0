// netCDF-C reading every three-dimensional variable of some files one time
// step at a time into a buffer: the least any converter of them must do.
// Shared by the wind benchmark and the program that does only this.
#ifndef ZONALIS_BENCH_NETCDF_READ_STEPS_H
#define ZONALIS_BENCH_NETCDF_READ_STEPS_H

#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zonalis {

#define NC_OK(call)                                                          \
  do {                                                                       \
    int status_ = (call);                                                    \
    if (status_ != NC_NOERR) {                                               \
      std::fprintf(stderr, "netCDF: %s: %s\n", #call, nc_strerror(status_)); \
      std::exit(1);                                                          \
    }                                                                        \
  } while (0)

// A checksum of what was read, so that no read can be left out.
inline double ReadEveryStep(const std::vector<std::string>& files) {
  std::vector<float> buffer;
  double checksum = 0;
  for (const std::string& path : files) {
    int ncid, nvars;
    NC_OK(nc_open(path.c_str(), NC_NOWRITE, &ncid));
    NC_OK(nc_inq_nvars(ncid, &nvars));
    for (int var = 0; var < nvars; ++var) {
      int ndims;
      NC_OK(nc_inq_varndims(ncid, var, &ndims));
      if (ndims != 3) continue;
      int dims[3];
      size_t len[3];
      NC_OK(nc_inq_vardimid(ncid, var, dims));
      for (int d = 0; d < 3; ++d) NC_OK(nc_inq_dimlen(ncid, dims[d], &len[d]));
      buffer.resize(len[1] * len[2]);
      for (size_t t = 0; t < len[0]; ++t) {
        size_t start[3] = {t, 0, 0}, count[3] = {1, len[1], len[2]};
        NC_OK(nc_get_vara_float(ncid, var, start, count, buffer.data()));
        checksum += buffer[t % buffer.size()];
      }
    }
    NC_OK(nc_close(ncid));
  }
  return checksum;
}

}  // namespace zonalis

#endif  // ZONALIS_BENCH_NETCDF_READ_STEPS_H
