/*
 * Turns a compressed outline file into rings of land and answers which level to use and whether a
 * position is on land. Load reads a file and hands its bytes to Decode, which checks the header,
 * inflates the body and lets DecodeLevel pull each level through one shared Reader. The body has
 * no index, so fields must be read in exactly the order they were written. Levels are stored only
 * when the whole body has proved sound, sorted so that LevelFor can take the first or the last.
 */
#include "land_outlines.h"

#include <wx/ffile.h>
#include <wx/log.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mercator.h"

extern const unsigned char land_outlines_bin[];
extern const std::size_t land_outlines_bin_size;

namespace zonalis {
namespace {

constexpr unsigned char kMagic[8] = {'Z', 'L', 'A', 'N', 'D', 0, 1, 0};
// The magic is followed by four bytes giving the size of the inflated body, 12 in all.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4;
// Far above what Natural Earth's finest layer needs; a file claiming more is damaged.
constexpr std::uint32_t kMaxBodyBytes = 64u << 20;
constexpr std::uint64_t kMaxLevels = 8;
constexpr std::uint64_t kMaxRingsPerLevel = 1u << 20;
constexpr std::uint64_t kMaxPointsPerLevel = 1u << 24;
// Quantised coordinates stay within a few turns of the world.
constexpr double kMaxAbsLongitude = 720;
constexpr double kMaxAbsLatitude = 90.5;
// Switch to the finer level once a degree spans this many pixels (a
// 1:110m outline then shows its corners).
constexpr double kFinerLevelPixelsPerDegree = 10;

// Reads the body; every read checks what is left, so a damaged file ends
// in an error and never past the end of the buffer.
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : m_p(data), m_end(data + size) {}

  // Seven bits per byte, lowest first, with the high bit set on all but the last: AC 02 reads as
  // 44 + (2 << 7) = 300. Ten bytes without an end are refused.
  bool Varint(std::uint64_t* out) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (m_p == m_end) return false;
      const unsigned char byte = *m_p++;
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) {
        *out = value;
        return true;
      }
    }
    return false;
  }

  // The lowest bit carries the sign, so small steps either way stay short: 0, 1, 2, 3 read as 0,
  // -1, 1, -2.
  bool Zigzag(std::int64_t* out) {
    std::uint64_t u = 0;
    if (!Varint(&u)) return false;
    *out = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    return true;
  }

  bool Double(double* out) {
    if (m_end - m_p < 8) return false;
    std::uint64_t bits = 0;
    // Builds the value from its lowest byte up, so the file reads the same whatever the machine's
    // byte order.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | m_p[i];
    m_p += 8;
    std::memcpy(out, &bits, sizeof(bits));
    // Infinities and NaN are refused here, so the range checks on scales need not consider them.
    return std::isfinite(*out);
  }

  bool AtEnd() const { return m_p == m_end; }

 private:
  const unsigned char* m_p;
  const unsigned char* m_end;
};

bool DecodeLevel(Reader& in, LandLevel* level, wxString* why) {
  std::uint64_t denominator = 0, rings = 0;
  double sx = 0, sy = 0, tx = 0, ty = 0;
  if (!in.Varint(&denominator) || !in.Double(&sx) || !in.Double(&sy) || !in.Double(&tx) ||
      !in.Double(&ty) || !in.Varint(&rings)) {
    *why = "truncated level header";
    return false;
  }
  // The upper limit on the denominator also lets it fit a 32-bit long.
  if (denominator == 0 || denominator > 1000000000 || sx <= 0 || sy <= 0 || sx > 1 || sy > 1) {
    *why = "implausible level header";
    return false;
  }
  // Checked before the resize, so a damaged count cannot ask for a huge allocation.
  if (rings > kMaxRingsPerLevel) {
    *why = "too many rings";
    return false;
  }
  level->denominator = static_cast<long>(denominator);
  level->rings.resize(rings);
  for (LandRing& ring : level->rings) {
    std::uint64_t n = 0;
    if (!in.Varint(&n) || n < 3 || level->points + n > kMaxPointsPerLevel) {
      *why = "bad ring length";
      return false;
    }
    level->points += n;
    ring.lon.resize(n);
    ring.lat.resize(n);
    ring.northing.resize(n);
    // Every segment starts as coastline; the stretches read after the points clear the cuts.
    ring.coast.assign(n, 1);
    // Points are stored as steps from the one before, starting at zero in each ring. With sx =
    // 0.01 and tx = -180, steps of 500 and 20 give longitudes -175 and -174.8.
    std::int64_t qx = 0, qy = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      std::int64_t dx = 0, dy = 0;
      if (!in.Zigzag(&dx) || !in.Zigzag(&dy)) {
        *why = "truncated ring";
        return false;
      }
      qx += dx;
      qy += dy;
      const double lon = qx * sx + tx, lat = qy * sy + ty;
      // Written as a negated <= so that NaN would fail too.
      if (!(std::fabs(lon) <= kMaxAbsLongitude) || !(std::fabs(lat) <= kMaxAbsLatitude)) {
        *why = "point off the world";
        return false;
      }
      ring.lon[i] = lon;
      // The check above lets a latitude pass slightly beyond the pole; 90.3 is kept as 90.
      ring.lat[i] = std::clamp(lat, -90.0, 90.0);
      ring.northing[i] = plotara::MercatorY(lat);
    }
    std::uint64_t cuts = 0;
    if (!in.Varint(&cuts) || cuts > n) {
      *why = "bad coast stretches";
      return false;
    }
    for (std::uint64_t c = 0; c < cuts; ++c) {
      std::uint64_t first = 0, count = 0;
      // Comparing with n - first avoids a sum that could overflow, and relies on first > n being
      // tested before it. For n = 10 and first = 8, a count of 2 passes and 3 fails. A stretch
      // cannot wrap past the ring's end.
      if (!in.Varint(&first) || !in.Varint(&count) || first > n || count > n - first) {
        *why = "bad coast stretch";
        return false;
      }
      std::fill(ring.coast.begin() + first, ring.coast.begin() + first + count, 0);
    }
    // Needs at least one point, which the minimum ring length ensures.
    const auto lon = std::minmax_element(ring.lon.begin(), ring.lon.end());
    const auto y = std::minmax_element(ring.northing.begin(), ring.northing.end());
    ring.west = *lon.first;
    ring.east = *lon.second;
    ring.south = *y.first;
    ring.north = *y.second;
  }
  return true;
}

}  // namespace

// Earlier outlines are dropped at once, so a failed call leaves none behind. The error pointer may
// be null.
bool LandOutlines::Decode(const unsigned char* data, std::size_t size, wxString* error) {
  m_levels.clear();
  wxString why;
  auto fail = [&](const wxString& reason) {
    m_levels.clear();
    if (error) *error = reason;
    return false;
  };
  if (!data || size < kHeaderSize || std::memcmp(data, kMagic, sizeof(kMagic)) != 0)
    return fail("not a land outline file");
  // Lowest byte first. The top byte is widened before its shift, as it could otherwise reach the
  // sign bit of an int.
  const std::uint32_t bodySize =
      data[8] | data[9] << 8 | data[10] << 16 | static_cast<std::uint32_t>(data[11]) << 24;
  if (bodySize == 0 || bodySize > kMaxBodyBytes) return fail("implausible size");
  std::vector<unsigned char> body(bodySize);
  // Goes in as the room available and comes back as the bytes written, which must match the header
  // exactly.
  uLongf have = bodySize;
  if (uncompress(body.data(), &have, data + kHeaderSize, size - kHeaderSize) != Z_OK ||
      have != bodySize)
    return fail("damaged compressed data");

  Reader in(body.data(), body.size());
  std::uint64_t levels = 0;
  if (!in.Varint(&levels) || levels == 0 || levels > kMaxLevels) return fail("bad level count");
  // Filled apart from m_levels, so that a failure midway leaves no partial result.
  std::vector<LandLevel> decoded(levels);
  for (LandLevel& level : decoded)
    if (!DecodeLevel(in, &level, &why)) return fail(why);
  if (!in.AtEnd()) return fail("data after the last level");
  // Coarsest first, whatever order the file used.
  std::sort(decoded.begin(), decoded.end(),
            [](const LandLevel& a, const LandLevel& b) { return a.denominator > b.denominator; });
  m_levels = std::move(decoded);
  return true;
}

bool LandOutlines::Load(const wxString& path, wxString* error) {
  m_levels.clear();
  wxLogNull quiet;  // the caller says it, once
  wxFFile file;
  if (!wxFileExists(path) || !file.Open(path, "rb")) {
    if (error) *error = "cannot be opened";
    return false;
  }
  const wxFileOffset length = file.Length();
  // A negative length means it could not be determined, and is reported like one over the limit.
  if (length <= 0 || length > static_cast<wxFileOffset>(kMaxBodyBytes)) {
    if (error) *error = length == 0 ? "is empty" : "cannot be read";
    return false;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
    if (error) *error = "cannot be read";
    return false;
  }
  return Decode(bytes.data(), bytes.size(), error);
}

// Null when nothing is loaded. The pointer leads into m_levels, so the next Decode or Load
// invalidates it. With a single level both branches return that one.
const LandLevel* LandOutlines::LevelFor(double pixelsPerDegree) const {
  if (m_levels.empty()) return nullptr;
  return pixelsPerDegree >= kFinerLevelPixelsPerDegree ? &m_levels.back() : &m_levels.front();
}

// Counts crossings along the parallel east of the point, over all rings together, so a ring lying
// within another turns its inside back to water.
bool LandOutlines::Contains(const LandLevel& level, double lat, double lon) {
  bool inside = false;
  for (const LandRing& ring : level.rings) {
    if (lat < -90 || lat > 90) break;
    // Try the copy of the longitude that falls within the ring's span.
    double x = lon;
    while (x < ring.west) x += 360;
    while (x - 360 >= ring.west) x -= 360;
    // By now x lies less than 360 east of the ring's west edge: for a ring from 170 to 190,
    // longitude -175 has become 185 and is tested.
    if (x > ring.east) continue;
    const std::size_t n = ring.lon.size();
    // j trails i by one and starts at the last point, which brings in the closing segment.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const double yi = ring.lat[i], yj = ring.lat[j];
      // A vertex exactly at this latitude counts as below, so it is not counted twice where two
      // segments meet. Level segments are skipped, which keeps yj - yi from being zero.
      if ((yi > lat) != (yj > lat)) {
        const double cross = ring.lon[i] + (lat - yi) * (ring.lon[j] - ring.lon[i]) / (yj - yi);
        if (x < cross) inside = !inside;
      }
    }
  }
  return inside;
}

// Belongs with the size below; the pair is in the form Decode takes.
const unsigned char* EmbeddedLandData() { return land_outlines_bin; }
std::size_t EmbeddedLandSize() { return land_outlines_bin_size; }

}  // namespace zonalis
