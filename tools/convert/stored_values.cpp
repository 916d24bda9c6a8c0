#include "stored_values.h"

#include <fcntl.h>
#include <hdf5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zonalis::convert {

namespace {

// Where the variable's values lie in its netCDF-4 (that is, HDF5) file, in
// bytes from the start of the file; false when they do not lie there in one
// piece of native floats of the shape `dims`.
bool ContiguousFloats(const std::string& path, const std::string& name,
                      const std::vector<size_t>& dims, size_t* offset) {
  bool found = false;
  // The library reports its own errors on stderr unless told otherwise; here
  // every failure only means "read as usual".
  H5E_BEGIN_TRY {
    // netCDF-C has the file open already, and HDF5 lets a second opening
    // share it only with the same close degree, which depends on how the
    // library was built: one of the two that leave the other opening alone.
    hid_t file = -1;
    for (H5F_close_degree_t degree : {H5F_CLOSE_WEAK, H5F_CLOSE_SEMI}) {
      const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
      if (access < 0) break;
      if (H5Pset_fclose_degree(access, degree) >= 0)
        file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, access);
      H5Pclose(access);
      if (file >= 0) break;
    }
    if (file >= 0) {
      // Addresses count from the end of a user block, which netCDF-4 files
      // do not have; a file that does is read as usual.
      hsize_t userBlock = 1;
      const hid_t creation = H5Fget_create_plist(file);
      if (creation >= 0) {
        H5Pget_userblock(creation, &userBlock);
        H5Pclose(creation);
      }
      const hid_t set = userBlock == 0 ? H5Dopen2(file, name.c_str(), H5P_DEFAULT) : -1;
      if (set >= 0) {
        bool plain = false;
        const hid_t layout = H5Dget_create_plist(set);
        if (layout >= 0) {
          plain = H5Pget_layout(layout) == H5D_CONTIGUOUS && H5Pget_nfilters(layout) == 0 &&
                  H5Pget_external_count(layout) == 0;
          H5Pclose(layout);
        }
        const hid_t type = H5Dget_type(set);
        if (type >= 0) {
          plain = plain && H5Tequal(type, H5T_NATIVE_FLOAT) > 0;
          H5Tclose(type);
        }
        const hid_t space = H5Dget_space(set);
        size_t count = 1;
        if (space >= 0) {
          std::vector<hsize_t> extent(dims.size() + 1);
          plain = plain && H5Sget_simple_extent_ndims(space) == static_cast<int>(dims.size()) &&
                  H5Sget_simple_extent_dims(space, extent.data(), nullptr) >= 0;
          for (size_t d = 0; plain && d < dims.size(); ++d) {
            plain = extent[d] == dims[d];
            count *= dims[d];
          }
          H5Sclose(space);
        }
        // A variable never written has no storage yet (HADDR_UNDEF).
        const haddr_t address = plain ? H5Dget_offset(set) : HADDR_UNDEF;
        if (address != HADDR_UNDEF && H5Dget_storage_size(set) == count * sizeof(float)) {
          *offset = static_cast<size_t>(address);
          found = true;
        }
        H5Dclose(set);
      }
      H5Fclose(file);
    }
  }
  H5E_END_TRY;
  return found;
}

}  // namespace

bool StoredValues::FindNetcdf4Floats(const std::string& path, const std::string& name,
                                     const std::vector<size_t>& dims) {
  Close();
  size_t offset = 0;
  if (dims.empty() || !ContiguousFloats(path, name, dims, &offset)) return false;
  size_t count = 1;
  for (size_t d : dims) count *= d;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset > static_cast<size_t>(st.st_size) ||
      count > (static_cast<size_t>(st.st_size) - offset) / sizeof(float)) {
    close(fd);
    return false;
  }
  m_fd = fd;
  m_offset = offset;
  m_count = count;
  return true;
}

void StoredValues::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_offset = 0;
  m_count = 0;
}

bool StoredValues::Read(size_t first, size_t n, float* out) const {
  if (m_fd < 0 || first > m_count || n > m_count - first) return false;
  char* to = reinterpret_cast<char*>(out);
  size_t left = n * sizeof(float);
  off_t at = static_cast<off_t>(m_offset + first * sizeof(float));
  while (left > 0) {
    const ssize_t got = pread(m_fd, to, left, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the end of a file cut short
    to += got;
    at += got;
    left -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace zonalis::convert
