// The fixed colour scales of the nine data types, and the interpolation that
// turns a base-unit value into a colour and a transparency. Plain data, no
// toolkit types, so that texture builders and tools can use it anywhere.
#ifndef ZONALIS_RENDER_GEOMETRY_COLOUR_MAP_TABLES_H
#define ZONALIS_RENDER_GEOMETRY_COLOUR_MAP_TABLES_H

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>

namespace zonalis {

struct ColourMapEntry {
  double value;          // base unit of the data type
  uint32_t rgb;          // 0xrrggbb
  uint8_t transparency;  // 0 opaque .. 255 fully transparent
};

struct ColourMap {
  const ColourMapEntry* entries;
  int count;  // at least two
};

// One scale per data type 0..8; an empty map (count 0) for any other index.
const ColourMap& ColourMapForType(int type);

// A colour with its transparency, every channel already brought into 0..255.
struct MapColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t transparency;
};

// NaN (and an unknown type) gives black with transparency 255. Values beyond
// either end extrapolate along the end pair and are clamped per channel.
MapColour MapColourForValue(int type, double value);

// The slow path of MapColourFor, for t outside 0..1.
MapColour ExtrapolatedMapColour(const ColourMapEntry& lo, const ColourMapEntry& hi, double t);

// The colour of one value within the pair (lo, hi) that the search picked.
inline MapColour PairColour(const ColourMapEntry& lo, const ColourMapEntry& hi, double value) {
  const double t = (value - lo.value) / (hi.value - lo.value);
  if (!(t >= 0 && t <= 1)) return ExtrapolatedMapColour(lo, hi, t);

  // Inside the pair every blend lies between two bytes, so truncation toward
  // zero (the int conversion) is all the rounding there is.
  const double s = 1 - t;
  auto blend = [s, t](unsigned from, unsigned to) {
    return static_cast<uint8_t>(static_cast<int>(from * s + to * t));
  };
  return MapColour{
      blend((lo.rgb >> 16) & 0xff, (hi.rgb >> 16) & 0xff),
      blend((lo.rgb >> 8) & 0xff, (hi.rgb >> 8) & 0xff), blend(lo.rgb & 0xff, hi.rgb & 0xff),
      static_cast<uint8_t>(static_cast<int>(hi.transparency * t + lo.transparency * s))};
}

// MapColourForValue for a run of values, remembering the last pair: texture
// columns walk neighbouring latitudes, whose values mostly fall into the
// pair of the one before, so the search is seldom needed. Gives exactly what
// MapColourForValue gives.
class ColourScaleWalker {
 public:
  explicit ColourScaleWalker(const ColourMap& map) : m_map(map) {}

  MapColour operator()(double value) {
    if (!(value >= m_from && value < m_to)) {  // also NaN, which has no pair
      if (std::isnan(value) || m_map.count < 2) return MapColour{0, 0, 0, 255};
      Find(value);
    }
    const double t = (value - m_lo) / m_span;
    if (!(t >= 0 && t <= 1))
      return ExtrapolatedMapColour(m_map.entries[m_pair - 1], m_map.entries[m_pair], t);
    // PairColour's arithmetic on the pair's channels, converted once.
    const double s = 1 - t;
    auto blend = [s, t](double from, double to) {
      return static_cast<uint8_t>(static_cast<int>(from * s + to * t));
    };
    return MapColour{blend(m_c0[0], m_c1[0]), blend(m_c0[1], m_c1[1]), blend(m_c0[2], m_c1[2]),
                     static_cast<uint8_t>(static_cast<int>(m_c1[3] * t + m_c0[3] * s))};
  }

  // The overlay texel of a value: 255 minus red, green, blue and
  // transparency of the colour above. With SSE2 the four blends run two by
  // two, each lane doing the scalar code's operations (the transparency's
  // sum taken in the other order, which changes nothing), so the bytes are
  // the same.
  void InvertedTexel(double value, uint8_t* texel) {
#if defined(__SSE2__)
    if (value >= m_from && value < m_to) {
      const double t = (value - m_lo) / m_span;
      if (t >= 0 && t <= 1) {
        const __m128d vs = _mm_set1_pd(1 - t), vt = _mm_set1_pd(t);
        const __m128d rg =
            _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(m_c0), vs), _mm_mul_pd(_mm_loadu_pd(m_c1), vt));
        const __m128d ba = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(m_c0 + 2), vs),
                                      _mm_mul_pd(_mm_loadu_pd(m_c1 + 2), vt));
        __m128i channels = _mm_unpacklo_epi64(_mm_cvttpd_epi32(rg), _mm_cvttpd_epi32(ba));
        channels = _mm_sub_epi32(_mm_set1_epi32(255), channels);
        channels = _mm_packs_epi32(channels, channels);
        channels = _mm_packus_epi16(channels, channels);
        const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(channels));
        std::memcpy(texel, &word, sizeof(word));
        return;
      }
    }
#endif
    const MapColour c = (*this)(value);
    texel[0] = static_cast<uint8_t>(255 - c.red);
    texel[1] = static_cast<uint8_t>(255 - c.green);
    texel[2] = static_cast<uint8_t>(255 - c.blue);
    texel[3] = static_cast<uint8_t>(255 - c.transparency);
  }

 private:
  // The first entry above the value closes the pair; a value at or past the
  // last entry falls into the last pair, one below the second entry into the
  // first. [m_from, m_to) is the range of values that pick this pair.
  void Find(double value) {
    const int last = m_map.count - 1;
    int i = 1;
    while (i < last && !(value < m_map.entries[i].value)) ++i;
    m_pair = i;
    m_from = i == 1 ? -HUGE_VAL : m_map.entries[i - 1].value;
    m_to = i == last ? HUGE_VAL : m_map.entries[i].value;
    const ColourMapEntry& lo = m_map.entries[i - 1];
    const ColourMapEntry& hi = m_map.entries[i];
    m_lo = lo.value;
    m_span = hi.value - lo.value;
    for (int k = 0; k < 3; ++k) {
      m_c0[k] = (lo.rgb >> (16 - 8 * k)) & 0xff;
      m_c1[k] = (hi.rgb >> (16 - 8 * k)) & 0xff;
    }
    m_c0[3] = lo.transparency;
    m_c1[3] = hi.transparency;
  }

  const ColourMap& m_map;
  int m_pair = 1;
  double m_from = 0, m_to = 0;  // empty: the first value searches
  double m_lo = 0, m_span = 1;
  double m_c0[4] = {}, m_c1[4] = {};  // red, green, blue, transparency
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_COLOUR_MAP_TABLES_H
