// A program that only reads the files given with netCDF-C (every
// three-dimensional variable, step by step): the wind benchmark times it as
// the reference a converter run as a program is held to, start-up of the
// same libraries included.
#include <cstdio>
#include <string>
#include <vector>

#include "netcdf_read_steps.h"

int main(int argc, char** argv) {
  const std::vector<std::string> files(argv + 1, argv + argc);
  const double checksum = zonalis::ReadEveryStep(files);
  // Written where it costs nothing, so that the reads cannot be left out.
  return checksum == 0.5 ? 3 : 0;
}
